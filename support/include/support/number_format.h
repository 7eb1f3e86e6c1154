// Numbers as people read them: digits grouped in threes with the locale's
// thousands separator ("," when the locale has none).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zindora {

// Inserts separators into the run of digits after an optional "-"; text
// without digits ("inf", "nan") stays as it is.
[[nodiscard]] std::string GroupDigits(std::string_view Number);
// 1234567 -> "1,234,567".
[[nodiscard]] std::string FormatThousands(std::int64_t Value);

}  // namespace zindora
