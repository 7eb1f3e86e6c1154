// Wildcard patterns as the box's find and delete commands take them: "*"
// stands for any run of bytes, "?" for one byte; the other characters are
// compared without regard to ASCII letter case once a wildcard is present
// (a pattern without one must equal the name exactly). A pattern is
// anchored at the start of the name but not at its end, and each literal
// part is matched at its first occurrence, never tried again later:
//
//   MatchWildcard("*.TXT", "a.txt")           // true
//   MatchWildcard("A*.TXT", "A1.TXT.BAK")     // true: the end is open
//   MatchWildcard("B*", "AB")                 // false: anchored at the start
//
// Names and patterns are bytes in the box's name encoding (GB18030), so a
// "?" steps over one byte, as the stored names count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zindora::desktop {

// The pattern cut into literals and single "*" or "?" tokens:
// "A*B?C" gives A, *, B, ?, C; "**" gives *, *.
[[nodiscard]] std::vector<std::string> TokenizePattern(std::string_view Pattern);

[[nodiscard]] bool MatchWildcard(std::string_view Pattern, std::string_view Name);

}  // namespace zindora::desktop
