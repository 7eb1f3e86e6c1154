// What is known of a copy of a box entry that was opened in another program,
// kept in a small file beside the copy. Another process can then tell, after
// the one that made the copy died, whether the copy holds edits that never
// went back into the box: such a copy must not be swept away unseen.
//
// Each copy lives in a folder of its own; the record names the copy, the box
// and the entry it came from, and the copy's size and time as written (or as
// last put back):
//
//   TOpenedCopyRecord Record{"notes.txt", "/media/stick/Tavelin.dat", Entry};
//   TakeCopyAsUnchanged(Folder, Record);   // notes the copy, writes the record
//   ...
//   if (HasCopyChanged(Folder, Record)) ...;
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/file_entry.h"

namespace zindora {

struct TOpenedCopyRecord {
  // The copy's file name in its folder.
  std::string CopyName;
  // The archive, and the entry the copy was extracted from (its first record).
  std::string BoxFile;
  TFileEntry Entry;
  // The copy as it was written, or as it was last put back.
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
};

// The name of the record file in a copy's folder.
inline constexpr char kOpenedCopyRecordName[] = ".zindora-opened-copy";

// Notes the copy as it stands now on disk as its unchanged state and writes
// Record into Folder, replacing the one there (never half written). False
// when the copy cannot be examined or the record cannot be written.
[[nodiscard]] bool TakeCopyAsUnchanged(const std::string& Folder, TOpenedCopyRecord& Record);

// The record in Folder; nothing when there is none or it cannot be read.
[[nodiscard]] std::optional<TOpenedCopyRecord> ReadOpenedCopyRecord(const std::string& Folder);

// True when the copy in Folder is no longer as Record noted it (a copy that
// is gone holds no edits).
[[nodiscard]] bool HasCopyChanged(const std::string& Folder, const TOpenedCopyRecord& Record);

// True when Folder holds an opened copy with edits that are not in its box.
[[nodiscard]] bool HoldsChangedCopy(const std::string& Folder);

}  // namespace zindora
