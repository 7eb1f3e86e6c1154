// Which archive entries a command line's patterns name. A pattern is a
// shell wildcard matched against the entry's path with "/" separators; a
// pattern that names a folder also takes everything below it ("docs" takes
// "docs/a.txt" but not "docs2/a.txt").
#pragma once

#include <string>
#include <vector>

namespace zindora::terminal {

class TEntryPatterns {
 public:
  explicit TEntryPatterns(std::vector<std::string> Patterns);

  // True when no pattern was given or one of them names Path.
  [[nodiscard]] bool Matches(const std::string& Path);
  // The patterns that named nothing so far.
  [[nodiscard]] std::vector<std::string> Unmatched() const;

 private:
  std::vector<std::string> FPatterns;
  std::vector<bool> FUsed;
};

// The path of a decoded stored name with "/" separators and without the
// trailing "\." of an empty-folder entry.
[[nodiscard]] std::string EntryPath(const std::string& DecodedName);

}  // namespace zindora::terminal
