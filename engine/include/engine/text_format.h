// Formatting of catalogue texts: fills the placeholders of a message such as
// "Adding %s (%.0n)" with the given arguments.
//
// Placeholders: %s a string, %d a decimal integer, %.0n a number with
// thousands separators and no decimals, %% a percent sign. Arguments are used
// in order. Formatting never fails: an argument of another kind is shown as
// it best can be (an integer for %s prints its digits, a string prints as it
// is anywhere, a number for %d is rounded), a missing argument prints
// nothing, extra arguments are ignored and any other "%" sequence is copied
// as it stands.
//
// The thousands separator is the current C locale's (localeconv()) when it
// has one, else ","; the functions keep no state, but localeconv() must not
// race with setlocale() on another thread.
//
//   FormatText("Adding %s (%.0n)", {"a.txt", 1234567});  // "Adding a.txt (1,234,567)"
#pragma once

#include "support/number_format.h"  // FormatThousands, for callers of FormatText

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace zindora {

// One argument of FormatText: a string, an integer or a number.
class TFormatArg {
 public:
  TFormatArg(std::string_view Text) : FValue(std::string(Text)) {}
  TFormatArg(const char* Text) : FValue(std::string(Text != nullptr ? Text : "")) {}
  TFormatArg(const std::string& Text) : FValue(Text) {}
  template <std::integral TInteger>
  TFormatArg(TInteger Integer) : FValue(static_cast<std::int64_t>(Integer)) {}
  TFormatArg(double Number) : FValue(Number) {}

  [[nodiscard]] const std::variant<std::string, std::int64_t, double>& Value() const { return FValue; }

 private:
  std::variant<std::string, std::int64_t, double> FValue;
};

[[nodiscard]] std::string FormatText(std::string_view Pattern, std::initializer_list<TFormatArg> Args);

}  // namespace zindora
