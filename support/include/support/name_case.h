// Names compared as a file system that ignores letter case compares them
// (exFAT, FAT): "Case.txt" and "case.txt" are one file there.
//
//   FoldedCase("Case.txt") == FoldedCase("CASE.TXT")   // true
//   SpelledOnDisk("/stick/case.txt")                   // "/stick/Case.txt"
#pragma once

#include <string>

namespace zindora {

// Name with every letter in one case (Unicode's simple mapping, as the
// upcase table of exFAT has it), whatever the user's locale. Bytes that are
// no UTF-8 stay as they are.
[[nodiscard]] std::string FoldedCase(const std::string& Name);

// Path with its file name as its folder lists it: the same path where the
// folder holds that very name (or cannot be read), else the path of the
// first name the folder holds that differs from it in letter case only.
[[nodiscard]] std::string SpelledOnDisk(const std::string& Path);

}  // namespace zindora
