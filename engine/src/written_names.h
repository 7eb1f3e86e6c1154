// The names one extraction has written, per folder, so that two of its
// entries never land on one file.
//
// On a file system that ignores letter case (exFAT, FAT) "case.txt" is the
// "Case.txt" written a moment before, and overwriting it would lose one of
// them. Whether the destination ignores case is learned from it, not
// guessed: a name counts as meeting an earlier entry only when it exists
// there although this extraction wrote it under another spelling. Such a
// name gets a number: "case (2).txt", "case (3).txt" ...
//
//   TWrittenNames Written;
//   Written.Remember("/out/Case.txt", "/out/Case.txt");
//   Written.Unclashed("/out/case.txt", "/out/case.txt", Exists);  // "/out/case (2).txt" on exFAT
#pragma once

#include <functional>
#include <map>
#include <string>

namespace zindora::detail {

// Path with " (N)" before its extension: "docs/case.txt", 2 -> "docs/case (2).txt".
[[nodiscard]] std::string NumberedName(const std::string& Path, int Number);

class TWrittenNames {
 public:
  // Forgets everything: a new extraction starts.
  void Clear() { FFolders.clear(); }
  // This extraction wrote the entry meant for Wanted (a native path) to
  // Written, the same path or a stand-in.
  void Remember(const std::string& Wanted, const std::string& Written);
  // The name of this extraction's file that the entry meant for Wanted
  // meets at Placed (where it would go) although that file was written for
  // another entry name (another spelling, or a refused name's stand-in);
  // empty when it meets none. Exists tells whether a path is taken.
  [[nodiscard]] std::string MetName(const std::string& Wanted, const std::string& Placed,
                                    const std::function<bool(const std::string&)>& Exists) const;
  // Placed itself, or the first NumberedName of it that neither exists nor
  // is a name of this extraction, when MetName finds a file there.
  [[nodiscard]] std::string Unclashed(const std::string& Wanted, const std::string& Placed,
                                      const std::function<bool(const std::string&)>& Exists) const;

 private:
  struct TWritten {
    std::string Name;
    std::string Wanted;
  };
  // Folder (with its trailing "/") -> file name -> what was written; both
  // keys folded, as "Docs/" and "docs/" are one folder where case is not
  // told apart (Exists decides whether it is).
  std::map<std::string, std::map<std::string, TWritten>> FFolders;
};

}  // namespace zindora::detail
