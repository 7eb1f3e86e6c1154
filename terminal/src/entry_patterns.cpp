/*
 * Patterns are normalised once, at construction, into entry paths without trailing slashes;
 * Matches then tests an entry's path against every pattern and marks each one that named it, so
 * that Unmatched can later list the patterns that took nothing.
 */
#include "terminal/entry_patterns.h"

#include <fnmatch.h>

#include <algorithm>

namespace zindora::terminal {

namespace {

std::string WithoutTrailingSlashes(std::string Pattern) {
  while (Pattern.size() > 1 && Pattern.back() == '/') Pattern.pop_back();
  return Pattern;
}

bool Names(const std::string& Pattern, const std::string& Path) {
  return ::fnmatch(Pattern.c_str(), Path.c_str(), 0) == 0 || ::fnmatch((Pattern + "/*").c_str(), Path.c_str(), 0) == 0;
}

}  // namespace

TEntryPatterns::TEntryPatterns(std::vector<std::string> Patterns) : FUsed(Patterns.size(), false) {
  for (std::string& Pattern : Patterns) FPatterns.push_back(WithoutTrailingSlashes(EntryPath(Pattern)));
}

bool TEntryPatterns::Matches(const std::string& Path) {
  if (FPatterns.empty()) return true;
  bool Matched = false;
  // Every pattern is tried rather than stopping at the first hit, so each one that names Path is
  // marked used.
  for (std::size_t Index = 0; Index < FPatterns.size(); ++Index) {
    if (Names(FPatterns[Index], Path)) {
      FUsed[Index] = true;
      Matched = true;
    }
  }
  return Matched;
}

std::vector<std::string> TEntryPatterns::Unmatched() const {
  std::vector<std::string> Result;
  for (std::size_t Index = 0; Index < FPatterns.size(); ++Index)
    if (!FUsed[Index]) Result.push_back(FPatterns[Index]);
  return Result;
}

std::string EntryPath(const std::string& DecodedName) {
  std::string Path = DecodedName;
  // For example "docs\\." loses its last two characters and becomes "docs"; the remaining
  // backslashes are then turned into "/".
  if (Path.size() >= 2 && Path.compare(Path.size() - 2, 2, "\\.") == 0) Path.resize(Path.size() - 2);
  std::replace(Path.begin(), Path.end(), '\\', '/');
  return Path;
}

}  // namespace zindora::terminal
