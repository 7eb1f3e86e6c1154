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
#include <string>
#include <unordered_map>

namespace zindora::detail {

// Path with " (N)" before its extension: "docs/case.txt", 2 -> "docs/case (2).txt".
[[nodiscard]] std::string NumberedName(const std::string& Path, int Number);

class TWrittenNames {
 public:
  // Forgets everything: a new extraction starts.
  void Clear() { FWritten.clear(); }
  // This extraction wrote the entry meant for Wanted (a native path) to
  // Written, the same path or a stand-in.
  void Remember(const std::string& Wanted, const std::string& Written);
  // Placed (where the entry meant for Wanted would go) itself; or, when a
  // file this extraction wrote for another entry name (another spelling, or
  // a refused name's stand-in) is there, the first NumberedName of it that
  // neither exists nor is a name of this extraction. Exists tells whether a
  // path is taken.
  [[nodiscard]] std::string Unclashed(const std::string& Wanted, const std::string& Placed,
                                      const std::function<bool(const std::string&)>& Exists) const;

 private:
  // Hashes rather than the names: an extraction of a million files keeps a
  // few dozen bytes for each, and two 64-bit hashes that collide are out of
  // reach.
  struct TWritten {
    std::size_t Path;    // the path written
    std::size_t Wanted;  // the path its entry asked for
  };
  [[nodiscard]] static std::size_t Hash(const std::string& Text) { return std::hash<std::string>{}(Text); }
  // What tells Path's file apart where letter case and trailing dots and
  // spaces do not.
  [[nodiscard]] static std::size_t Key(const std::string& Path);
  [[nodiscard]] bool MeetsAnotherEntry(const std::string& Wanted, const std::string& Placed,
                                       const std::function<bool(const std::string&)>& Exists) const;

  // Keyed by Key of the written path, as "Docs/x.txt" and "docs/X.TXT" are
  // one file where case is not told apart (Exists decides whether it is).
  std::unordered_map<std::size_t, TWritten> FWritten;
};

}  // namespace zindora::detail
