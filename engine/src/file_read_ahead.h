// Read-ahead of the small files an add is about to store. Workers of the
// block pipeline open, read and encode the files of one block ahead of their
// turn, so that the calling thread, which writes the records in order, no
// longer waits for the codec file by file.
//
// Nothing here can fail an add: a file is used only when it is still the
// file the worker read (same inode, size and times), and anything else
// (a file that grew, vanished, is locked or cannot be read) leaves it to the
// calling thread's own read, which reports errors under the usual policy.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "block_pipeline.h"

namespace zindora::detail {

class TFileReadAhead {
 public:
  // Encodes with Settings (no key schedule) into payload buffers of
  // BufferSize bytes on Pipeline's workers.
  TFileReadAhead(std::shared_ptr<TBlockPipeline> Pipeline, const TCodecSettings& Settings, std::size_t BufferSize);
  // Waits for the files still in the workers' hands.
  ~TFileReadAhead();
  TFileReadAhead(const TFileReadAhead&) = delete;
  TFileReadAhead& operator=(const TFileReadAhead&) = delete;

  // Whether this read-ahead encodes as a new one made of these would.
  [[nodiscard]] bool Matches(const TBlockPipeline& Pipeline, const TCodecSettings& Settings,
                             std::size_t BufferSize) const;
  // Starts reading Paths, in the order their files will be taken;
  // LockSources takes the shared lock the add's own reads take.
  void Start(const std::vector<std::string>& Paths, bool LockSources);
  // The encoded block of the file Path when the read-ahead holds it and the
  // file is still as it was read (Now: what stat says of it at its turn);
  // null otherwise. Valid until the next call. Files started before Path
  // and not taken are dropped.
  [[nodiscard]] const TEncodeSlot* Take(const std::string& Path, const struct stat& Now);
  // Drops what was not taken, once the workers are done with it; the
  // buffers stay for the next Start.
  void Stop();

 private:
  struct TJob {
    std::string Path;
    TEncodeSlot Slot;
    // The file as read: kept only when it was read whole and unchanged.
    struct stat Read {};
    bool Ready = false;
    // Whoever claims the job reads it: a worker, or the calling thread when
    // it comes to the file before any worker did.
    std::atomic<bool> Claimed = false;
    std::future<void> Done;
  };

  // Hands planned files to the workers until the window is full.
  void Refill();
  // The worker's part: reads the file of Job whole, then encodes it.
  void ReadAndEncode(TJob& Job, TBlockCompressor& Compressor) const;
  // Keeps Job's buffers once no worker will touch it again.
  void Retire(std::unique_ptr<TJob> Job);

  std::shared_ptr<TBlockPipeline> FPipeline;
  TBlockCompressor FCallerCompressor;
  TCodecSettings FSettings;
  std::size_t FBufferSize;
  std::size_t FWindow;
  bool FLockSources = false;
  std::deque<std::string> FPlanned;
  // Jobs in file order; the front one is the next to be taken.
  std::deque<std::unique_ptr<TJob>> FJobs;
  std::unique_ptr<TJob> FTaken;
  // Finished jobs kept with their buffers, so that no file or folder pays
  // for fresh ones.
  std::vector<std::unique_ptr<TJob>> FSpare;
};

}  // namespace zindora::detail
