// TArchiveRepair: salvages what can be saved from a damaged archive into a
// new one.
//
// Repair walks every segment of the damaged archive (found by its name and
// ArchiveID beside the file given, whichever segment that is) and copies
// each file whose block records all verify (decoded, checksum correct) into
// a new, unsegmented archive, block record by block record: nothing is
// recompressed, and a file keeps its stored name, date and attributes.
// Empty-folder entries are kept. A file whose blocks are encrypted is copied
// still encrypted, without being verified, when no key was given or the key
// fails its first block, provided its block records are sound in length and
// place. Everything else is lost, with its cause: a block that fails, a
// record that cannot be what a writer produced, data cut off, a missing
// segment. After damage the walk scans forward for the next entry record it
// can trust (one that names its own position and whose fields and first
// block record are sound), so one damaged area costs only what lies in it.
// Bytes inserted into or cut out of the middle of an archive shift every
// later record away from the position it names, so those records are lost
// too. A solid archive is kept whole when its single entry (the inner
// archive) verifies, and lost otherwise. An encrypted file whose first
// block fails under the key given goes along unverified: a key that does
// not fit and a damaged first block look the same.
//
// A header of the file given that fails its checks (signature, version,
// block size, data end, flags) is not used at all: the file is taken as a
// whole, unsegmented, non-solid archive whose entry records follow the
// fixed header fields (after the comment when its length still points at a
// record, else found by the scan), and the new archive gets a fresh
// ArchiveID, no comment, and the block size learnt from the blocks copied.
//
// The damaged archive is only read. The new archive is built under a
// temporary name beside Out and renamed to Out only when complete; Out must
// not exist, and a failed repair leaves nothing behind.
//
// The repair borrows the configuration and the reading events of a
// component (language, catalogue, options, threads, OnRequestCryptKey,
// OnFileProgress, OnDisplayMessage ...): they fire with the repair's own
// reader as Sender. The key is asked for once, at the first encrypted file;
// a cancelled prompt (EAbort from the key event) means "no key". A
// RequestAbort from OnFileProgress stops the repair with EAbort. One thread
// drives a TArchiveRepair; besides the report, memory stays bounded whatever
// the archive holds.
//
//   TArchiver Settings;               // configured as for extraction
//   TArchiveRepair Repair(Settings);
//   Repair.OnItem = [](const TRepairItem& Item) { ... };
//   const TRepairReport Report = Repair.Repair("damaged.diz", "repaired.diz");
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zindora {

class TArchiver;
namespace detail {
class TRepairReader;
}

enum class TRepairOutcome : std::uint8_t {
  Kept,            // verified and copied
  KeptUnverified,  // encrypted, copied as stored without being verified
  Lost,
};

enum class TRepairCause : std::uint8_t {
  None,                // kept and verified
  NoKey,               // kept unverified: no key was given
  KeyDoesNotFit,       // kept unverified: the key fails the file's first block
  BadChecksum,         // a block fails its checksum
  DoesNotUncompress,   // a block's compressed data does not inflate
  DamagedBlockRecord,  // a block record's length out of range or beyond its part
  SizeMismatch,        // the blocks add up to another size than the entry's
  DamagedEntryRecord,  // an entry record with impossible fields
  Truncated,           // the file's data runs past the end of the archive file
  MissingSegment,      // a segment holding (part of) it is missing or unreadable
  BrokenContinuation,  // the next segment does not continue the file
  DamagedArea,         // bytes in which no entry record can be trusted
  TooLarge,            // the new archive would pass the format's 2 GiB positions
};

// One file, empty folder, damaged area or missing segment of the walk.
struct TRepairItem {
  TRepairOutcome Outcome = TRepairOutcome::Kept;
  TRepairCause Cause = TRepairCause::None;
  // The stored name bytes; empty when unknown (a damaged area, a missing
  // segment).
  std::string Name;
  bool EmptyFolder = false;
  // Where it lies in the damaged archive: the segment, and the relative
  // position and length of a damaged area.
  std::uint16_t Segment = 0;
  std::int64_t Offset = 0;
  std::int64_t Length = 0;
};

struct TRepairReport {
  std::vector<TRepairItem> Items;
  // The archive was solid: its one item is the inner archive, kept whole.
  bool Solid = false;
  // The header failed its checks and the walk went on without it.
  bool HeaderDamaged = false;
  // The block size of the new archive: the damaged one's, or learnt.
  std::int32_t BlockSize = 0;

  [[nodiscard]] std::size_t Count(TRepairOutcome Outcome) const;
};

// Removes the unfinished outputs that killed repairs into Out left beside
// it (their process no longer runs). A repair does so itself first.
void RemoveStaleRepairOutputs(const std::string& Out);

class TArchiveRepair {
 public:
  // Copies Settings' configuration and reading events; Settings itself is
  // not touched and may go before the repair runs.
  explicit TArchiveRepair(const TArchiver& Settings);
  ~TArchiveRepair();
  TArchiveRepair(const TArchiveRepair&) = delete;
  TArchiveRepair& operator=(const TArchiveRepair&) = delete;

  // Fired for every item as soon as it is decided, in archive order.
  std::function<void(const TRepairItem& Item)> OnItem;

  // Repairs the archive Damaged (any of its segment files) into the new
  // archive Out. Raises EArchiver when Out exists or cannot be created or
  // when Damaged cannot be opened; stream errors of
  // writing Out pass on; EAbort when stopped. Every such failure leaves no
  // Out and no temporary file.
  [[nodiscard]] TRepairReport Repair(const std::string& Damaged, const std::string& Out);

 private:
  std::unique_ptr<detail::TRepairReader> FReader;
};

}  // namespace zindora
