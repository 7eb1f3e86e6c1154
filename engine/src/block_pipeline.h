// The parallel block pipeline: a small pool of worker threads and an ordered
// window of block slots. The calling thread fills slots (reads blocks ahead),
// workers run the pure block transforms, and the calling thread takes the
// results back strictly in the order the slots were filled, so records are
// written, progress fired and errors raised exactly as a sequential run does.
//
// Owned by one component and used by its calling thread only; the workers
// touch nothing but the slot handed to them, their own codec state and the
// const key schedule.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/block_codec.h"

namespace zindora::detail {

class TWorkerPool {
 public:
  explicit TWorkerPool(int Threads);
  // Finishes the queued jobs, then joins the workers.
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  [[nodiscard]] int Size() const { return static_cast<int>(FWorkers.size()); }
  // Runs Job(WorkerIndex) on a worker; the future carries its exception.
  [[nodiscard]] std::future<void> Submit(std::function<void(int)> Job);
  // Submit without waking a worker: jobs queued together are handed out
  // with one WakeAll, so that a run of small jobs costs the workers one
  // wake-up instead of one each. A worker already awake takes them anyway.
  [[nodiscard]] std::future<void> Queue(std::function<void(int)> Job);
  void WakeAll();

 private:
  void Work(int Index);

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::packaged_task<void(int)>> FJobs;
  bool FStopping = false;
  std::vector<std::thread> FWorkers;
};

// What a worker makes of a block.
enum class TBlockOutcome { Done, CompressFailed, Corrupted, UncompressFailed };

// A block being added: the source bytes read by the calling thread, the
// record payload made by a worker.
struct TEncodeSlot {
  std::vector<std::uint8_t> Source;
  std::vector<std::uint8_t> Payload;
  std::int32_t Length = 0;
  std::int64_t SourcePosition = 0;
  TBlockOutcome Outcome = TBlockOutcome::Done;
  bool IsCompressed = false;
  std::uint32_t Checksum = 0;
  std::int32_t PayloadLength = 0;
};

// A block being extracted: the record read by the calling thread, the
// plain bytes made by a worker.
struct TDecodeSlot {
  std::vector<std::uint8_t> Payload;
  std::vector<std::uint8_t> Plain;
  std::int32_t PayloadLength = 0;
  bool IsCompressed = false;
  std::uint32_t StoredChecksum = 0;
  std::int64_t RecordLength = 0;
  TBlockOutcome Outcome = TBlockOutcome::Done;
  std::int32_t PlainLength = 0;

  // The decoded bytes: a stored block stays in Payload.
  [[nodiscard]] const std::uint8_t* PlainData() const { return IsCompressed ? Plain.data() : Payload.data(); }
};

// How the blocks of one file are transformed.
struct TCodecSettings {
  int ZlibLevel = -1;
  // Compressed blocks are kept (when shorter than the data).
  bool KeepCompressed = true;
  std::int32_t BlockSize = 0;
  // The key schedule of an encrypted file; null otherwise.
  const TBlowfishSchedule* Schedule = nullptr;
};

// The built-in transforms of one block, run by a worker.
// Compresses, checksums and encrypts Slot.Source into Slot.Payload.
void EncodeSlot(TBlockCompressor& Compressor, const TCodecSettings& Settings, TEncodeSlot& Slot);
// Decrypts, checks and inflates Slot.Payload into Slot.Plain.
void DecodeSlot(TBlockDecompressor& Decompressor, const TCodecSettings& Settings, TDecodeSlot& Slot);

class TBlockPipeline {
 public:
  explicit TBlockPipeline(int Threads);

  [[nodiscard]] int Threads() const { return FPool.Size(); }
  // Whether two blocks of BufferSize bytes fit the slots' memory budget;
  // larger blocks are better transformed one at a time.
  [[nodiscard]] static bool Affords(std::size_t BufferSize);
  // Blocks in flight for buffers of BufferSize bytes: twice the workers and
  // two more, fewer for large blocks so that the slots stay within the
  // budget (at least two).
  [[nodiscard]] std::size_t WindowFor(std::size_t BufferSize) const;
  // Whole files of one block read ahead for buffers of BufferSize bytes:
  // sixteen per worker and four more (enough that a run of small files
  // never starves the workers), within a quarter of the budget; 0 when not
  // even two fit.
  [[nodiscard]] std::size_t ReadAheadFor(std::size_t BufferSize) const;
  // Run Job on a worker with that worker's compressor or decompressor,
  // beside any ordered run; the future carries its exception.
  [[nodiscard]] std::future<void> SubmitEncoding(std::function<void(TBlockCompressor&)> Job);
  // Queues Job for the workers without waking them (WakeWorkers).
  [[nodiscard]] std::future<void> QueueDecoding(std::function<void(TBlockDecompressor&)> Job);
  void WakeWorkers() { FPool.WakeAll(); }

  // Encodes the blocks Produce fills (false: no more) and hands them to
  // Consume in order. An exception of Produce is raised after the blocks
  // before it are consumed; one of Consume stops everything at once.
  void Encode(const TCodecSettings& Settings, std::size_t BufferSize, const std::function<bool(TEncodeSlot&)>& Produce,
              const std::function<void(TEncodeSlot&)>& Consume);
  void Decode(const TCodecSettings& Settings, std::size_t BufferSize, const std::function<bool(TDecodeSlot&)>& Produce,
              const std::function<void(TDecodeSlot&)>& Consume);

 private:
  template <typename TSlot>
  void RunOrdered(std::vector<TSlot>& Slots, std::size_t BufferSize, const std::function<bool(TSlot&)>& Produce,
                  const std::function<void(TSlot&, int)>& Transform, const std::function<void(TSlot&)>& Consume);

  TWorkerPool FPool;
  std::vector<std::unique_ptr<TBlockCompressor>> FCompressors;
  std::vector<std::unique_ptr<TBlockDecompressor>> FDecompressors;
  std::vector<TEncodeSlot> FEncodeSlots;
  std::vector<TDecodeSlot> FDecodeSlots;
};

}  // namespace zindora::detail
