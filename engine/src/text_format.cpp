/*
 * FormatText copies Pattern to the result and swaps each "%s", "%d" or "%.0n" for the next
 * argument, rendered by the matching entry of kPlaceholders. AsString writes text as it is,
 * integers in decimal and doubles in their shortest form. AsInteger rounds doubles first.
 * AsGroupedNumber passes text through and groups the digits of the rounded number.
 */
#include "engine/text_format.h"

#include "support/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace zindora {

namespace {

// Shortest text that reads back as Number; Precision rounds to that many
// decimals instead.
std::string NumberText(double Number, int Precision = -1) {
  std::array<char, 512> Buffer{};  // holds every double in fixed notation
  // Without a precision, to_chars writes the shortest digits that read back as the same double;
  // with one, it writes fixed notation with exactly that many decimals.
  const auto Result = Precision < 0 ? std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Number)
                                    : std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Number,
                                                    std::chars_format::fixed, Precision);
  return std::string(Buffer.data(), Result.ptr);
}

std::string AsString(const TFormatArg& Arg) {
  return std::visit(
      [](const auto& Value) -> std::string {
        using TValue = std::decay_t<decltype(Value)>;
        if constexpr (std::is_same_v<TValue, std::string>) {
          return Value;
        } else if constexpr (std::is_same_v<TValue, std::int64_t>) {
          return std::to_string(Value);
        } else {
          return NumberText(Value);
        }
      },
      Arg.Value());
}

// Text and integer arguments go through AsString unchanged. Doubles round half away from zero, so
// 2.5 gives "3" and -0.4 gives "0". Infinities and NaN keep their shortest text.
std::string AsInteger(const TFormatArg& Arg) {
  const double* Number = std::get_if<double>(&Arg.Value());
  if (Number == nullptr) return AsString(Arg);
  // + 0.0 turns a rounded -0 into 0
  return std::isfinite(*Number) ? NumberText(std::round(*Number) + 0.0, 0) : NumberText(*Number);
}

// For example, 1234.6 first becomes "1235" and is then grouped; text arguments are never grouped.
std::string AsGroupedNumber(const TFormatArg& Arg) {
  if (std::holds_alternative<std::string>(Arg.Value())) return AsString(Arg);
  return GroupDigits(AsInteger(Arg));
}

using TRenderer = std::string (*)(const TFormatArg&);

struct TPlaceholder {
  std::string_view Text;
  TRenderer Render;
};

constexpr std::array<TPlaceholder, 3> kPlaceholders{{
    {"%s", AsString},
    {"%d", AsInteger},
    {"%.0n", AsGroupedNumber},
}};

}  // namespace

// Arguments are used left to right, one for each known placeholder. A placeholder left without an
// argument adds nothing, and surplus arguments are ignored. For example, "%d of %s" with 2.6 and
// "x" gives "3 of x".
std::string FormatText(std::string_view Pattern, std::initializer_list<TFormatArg> Args) {
  std::string Text;
  const TFormatArg* NextArg = Args.begin();
  std::size_t Position = 0;
  while (Position < Pattern.size()) {
    const std::size_t Percent = Pattern.find('%', Position);
    // When no '%' is left, Percent is npos, so the count is large enough that substr takes the
    // rest of Pattern.
    Text += Pattern.substr(Position, Percent - Position);
    if (Percent == std::string_view::npos) break;
    const std::string_view Rest = Pattern.substr(Percent);
    const auto Found = std::ranges::find_if(
        kPlaceholders, [Rest](const TPlaceholder& Placeholder) { return Rest.starts_with(Placeholder.Text); });
    if (Found == kPlaceholders.end()) {
      Text += '%';  // "%%" and sequences we do not know
      // "50%%" gives "50%": both characters are skipped, so the second is not read as the start of
      // a placeholder.
      Position = Percent + (Rest.starts_with("%%") ? 2 : 1);
      continue;
    }
    if (NextArg != Args.end()) Text += Found->Render(*NextArg++);
    Position = Percent + Found->Text.size();
  }
  return Text;
}

}  // namespace zindora
