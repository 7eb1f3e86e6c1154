// Decode-ahead for the walks that extract or check every file. While the
// calling thread writes one file, the workers of the block pipeline already
// check and inflate the blocks of the files after it: the calling thread
// reads the entry records ahead through a handle of its own, hands the
// files stored in a single block to the workers half a window at a time
// (one wake-up for many files), and later takes the decoded block when
// the walk reaches that record, decoding it itself when no worker has yet.
//
// An extraction may also have the workers write the files of one block
// and one part ahead (WriteAheadInto): each into a new file without a name,
// dated and with its mode, which the walk then only has to name in its
// folder (TakeWrittenFile). What a worker could not write is written by the
// walk as usual.
//
// Nothing here can fail a walk: a block is only used when it decoded
// soundly, and anything else (a damaged record, a block that fails its
// checksum, an encrypted file) is left to the walk's own reading, which
// reports it as it always does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "block_pipeline.h"

namespace zindora::detail {

class TBlockDecodeAhead {
 public:
  // Decodes blocks of BlockSize bytes at most from payload buffers of
  // BufferSize bytes on Pipeline's workers.
  TBlockDecodeAhead(std::shared_ptr<TBlockPipeline> Pipeline, std::int32_t BlockSize, std::size_t BufferSize);
  ~TBlockDecodeAhead();
  TBlockDecodeAhead(const TBlockDecodeAhead&) = delete;
  TBlockDecodeAhead& operator=(const TBlockDecodeAhead&) = delete;

  [[nodiscard]] bool Matches(const TBlockPipeline& Pipeline, std::int32_t BlockSize, std::size_t BufferSize) const;
  // Where the walk is: the archive file open on Handle (segment Segment),
  // whose next entry record starts at NextEntry and whose trusted data ends
  // where DataEnd says. Reading ahead (re)starts there unless it already
  // follows this file.
  void Follow(int Handle, std::uint16_t Segment, std::int64_t NextEntry, const std::function<std::int64_t()>& DataEnd);
  // The decoded block whose record of RecordLength bytes starts at Position
  // of the followed file, when it decoded soundly; null otherwise. Valid
  // until the next call. Blocks read ahead before Position are dropped.
  [[nodiscard]] const TDecodeSlot* Take(std::int64_t Position, std::int64_t RecordLength);
  // Drops what was not taken, ends writing ahead and closes the handle;
  // the buffers stay.
  void Stop();

  // Asked once until Stop: from the next files read ahead on, files of one
  // block and one part are written ahead into unnamed files in the folder
  // FolderHandle (a handle of our own is kept), which lies on the mount
  // Mount (0: unknown), with the mode Mask leaves of their stored
  // permissions; unless the folder's file system has no unnamed files.
  void WriteAheadInto(int FolderHandle, std::uint64_t Mount, mode_t Mask);
  [[nodiscard]] bool AskedToWriteAhead() const { return FWriteAheadAsked; }
  // The mount files are written ahead on; 0 while they are not.
  [[nodiscard]] std::uint64_t WriteAheadMount() const { return FWriteMount; }
  // The unnamed file the block last taken was written into, now the
  // caller's to name and close; -1 when it was not written.
  [[nodiscard]] int TakeWrittenFile();

 private:
  struct TJob {
    std::int64_t Position = 0;
    TDecodeSlot Slot;
    // Whoever claims the job decodes it: a worker, or the calling thread
    // when it comes to the block before any worker did. The state carries
    // the round of the job's use above its two low bits, so that a worker
    // still going through an earlier round never claims it again.
    std::atomic<std::uint32_t> State = 0;
    std::uint32_t Round = 0;
    // Writing ahead: the folder (-1: not written), the file's mode, date
    // and size as stored; the unnamed file once it is written.
    int WriteFolder = -1;
    std::uint32_t Mode = 0;
    std::time_t LastWrite = -1;
    std::int64_t Size = 0;
    int Written = -1;
  };
  // A round's job as a worker is given it.
  using THandedJob = std::pair<TJob*, std::uint32_t>;

  // Claims Job for decoding in Round; false when someone else has it.
  [[nodiscard]] static bool Claim(TJob& Job, std::uint32_t Round);
  // Decodes a claimed job, writes it when asked, and tells whoever waits
  // for it.
  void Decode(TBlockDecompressor& Decompressor, TJob& Job, std::uint32_t Round) const;
  // Waits until the current round of Job is decoded (or dropped).
  static void AwaitDecoded(const TJob& Job);
  // Hands Jobs to the workers, spread over as many tasks as there are
  // workers, with one wake-up for all.
  void Hand(std::vector<THandedJob> Jobs);

  // Drops the jobs and closes the handle.
  void DropJobs();
  // Reads entry records from the cursor and hands single-block files to the
  // workers until the window is full or the data ends.
  void Refill();
  // Reads the block record of a single-block file into Job; false when the
  // file is not one or the record cannot be read.
  [[nodiscard]] bool ReadSingleBlock(std::int64_t DataStart, std::int64_t DataLength, TJob& Job);
  // Exactly Count bytes at Position of the followed file; false otherwise.
  [[nodiscard]] bool ReadAt(std::int64_t Position, void* Dest, std::size_t Count);
  [[nodiscard]] std::unique_ptr<TJob> SpareJob();
  void Retire(std::unique_ptr<TJob> Job);

  std::shared_ptr<TBlockPipeline> FPipeline;
  TCodecSettings FSettings;
  std::size_t FBufferSize;
  std::size_t FWindow;
  TBlockDecompressor FCallerDecompressor;
  // The followed file: a handle of our own, so that the walk's position
  // and closing never disturb reading ahead.
  int FHandle = -1;
  int FFollowedHandle = -1;
  std::uint16_t FSegment = 0;
  std::int64_t FCursor = 0;
  std::int64_t FDataEnd = 0;
  // Bytes of the file read in one go from FChunkStart.
  std::vector<std::uint8_t> FChunk;
  std::int64_t FChunkStart = 0;
  std::size_t FChunkLength = 0;
  // Tasks handed to the workers and not finished; the jobs must outlive
  // them. Shared with the tasks, which tell of their end after the last
  // moment they may touch this object.
  std::shared_ptr<std::atomic<int>> FTasksRunning = std::make_shared<std::atomic<int>>(0);
  std::deque<std::unique_ptr<TJob>> FJobs;
  std::unique_ptr<TJob> FTaken;
  std::vector<std::unique_ptr<TJob>> FSpare;
  bool FWriteAheadAsked = false;
  int FWriteFolder = -1;
  std::uint64_t FWriteMount = 0;
  mode_t FWriteMask = 0;
};

}  // namespace zindora::detail
