/*
 * Groups the leading run of digits of a number string, after an optional minus sign, using the
 * current locale's thousands separator; any text after the digits is kept as it is.
 */
#include "support/number_format.h"

#include <clocale>

namespace zindora {

namespace {

std::string ThousandsSeparator() {
  const char* Separator = std::localeconv()->thousands_sep;
  // The "C" locale gives an empty separator, hence the "," fallback.
  return Separator != nullptr && *Separator != '\0' ? Separator : ",";
}

}  // namespace

std::string GroupDigits(std::string_view Number) {
  const std::size_t SignLength = !Number.empty() && Number.front() == '-' ? 1 : 0;
  const std::size_t DigitsEnd = Number.find_first_not_of("0123456789", SignLength);
  const std::size_t DigitCount = (DigitsEnd == std::string_view::npos ? Number.size() : DigitsEnd) - SignLength;
  const std::string Separator = ThousandsSeparator();
  std::string Grouped(Number.substr(0, SignLength));
  for (std::size_t Index = 0; Index < DigitCount; ++Index) {
    // A separator goes before each digit that has a multiple of three digits from it to the end of
    // the run: "-1234567" gives "-1,234,567".
    if (Index > 0 && (DigitCount - Index) % 3 == 0) Grouped += Separator;
    Grouped += Number[SignLength + Index];
  }
  Grouped += Number.substr(SignLength + DigitCount);
  return Grouped;
}

std::string FormatThousands(std::int64_t Value) { return GroupDigits(std::to_string(Value)); }

}  // namespace zindora
