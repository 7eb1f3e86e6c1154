/*
 * Runs block compression and decompression on a fixed pool of worker threads, each with its own
 * compressor and decompressor picked by worker index. Encode and Decode feed RunOrdered, which
 * fills a ring of reusable slots on the calling thread, transforms them on workers, and hands them
 * back to Consume strictly in the order they were produced. EncodeSlot checksums the kept payload
 * before encrypting it and DecodeSlot decrypts before checking, so the stored checksum covers the
 * unencrypted payload. Slot and read-ahead counts are capped by one shared memory budget.
 */
#include "block_pipeline.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>

#include "engine/archive_format.h"
#include "support/block_crc.h"

namespace zindora::detail {

namespace {

// Memory the slots of one pipeline may take (two buffers each); a read-ahead
// of whole files takes up to a quarter more, so that with the component's
// own two buffers a process stays below 64 MiB.
constexpr std::size_t kWindowBudget = 32u * 1024u * 1024u;

}  // namespace

TWorkerPool::TWorkerPool(int Threads) {
  // At least one worker, so queued work still runs when Threads is zero or negative.
  const int Count = std::max(Threads, 1);
  FWorkers.reserve(static_cast<std::size_t>(Count));
  for (int Index = 0; Index < Count; ++Index) FWorkers.emplace_back([this, Index] { Work(Index); });
}

TWorkerPool::~TWorkerPool() {
  {
    const std::lock_guard<std::mutex> Guard(FLock);
    // Set under the lock so a worker between its predicate check and its wait cannot miss the
    // wake-up below.
    FStopping = true;
  }
  FWake.notify_all();
  for (std::thread& Worker : FWorkers) Worker.join();
}

std::future<void> TWorkerPool::Submit(std::function<void(int)> Job) {
  std::future<void> Result = Queue(std::move(Job));
  FWake.notify_one();
  return Result;
}

// Enqueues without notifying: a batch can be queued task by task and woken once with WakeAll;
// until then only a worker already awake takes it.
std::future<void> TWorkerPool::Queue(std::function<void(int)> Job) {
  std::packaged_task<void(int)> Task(std::move(Job));
  std::future<void> Result = Task.get_future();
  const std::lock_guard<std::mutex> Guard(FLock);
  FJobs.push_back(std::move(Task));
  return Result;
}

void TWorkerPool::WakeAll() { FWake.notify_all(); }

void TWorkerPool::Work(int Index) {
  // A worker woken for new work does not push the calling thread off its
  // core: with as many workers as cores, the calling thread, which takes
  // the results in order, is the one everybody waits for. Without this it
  // lost a worker's whole task now and then while extracting small files.
  const sched_param Normal{};
  (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &Normal);
  for (;;) {
    std::packaged_task<void(int)> Task;
    {
      std::unique_lock<std::mutex> Guard(FLock);
      FWake.wait(Guard, [this] { return FStopping || !FJobs.empty(); });
      // Returns only once the queue is empty, so tasks queued before the destructor still run and
      // their futures are satisfied.
      if (FJobs.empty()) return;
      Task = std::move(FJobs.front());
      FJobs.pop_front();
    }
    // Runs outside the lock; an exception from the job is stored in the task's future rather than
    // ending the thread.
    Task(Index);
  }
}

void EncodeSlot(TBlockCompressor& Compressor, const TCodecSettings& Settings, TEncodeSlot& Slot) {
  std::uint8_t* Payload = Slot.Payload.data();
  std::int32_t Produced = 0;
  // The compressor runs for every block, also when only raw bytes are kept.
  if (!Compressor.Compress(Payload, static_cast<std::int32_t>(Slot.Payload.size()), Produced, Slot.Source.data(),
                           Slot.Length, Settings.ZlibLevel)) {
    Slot.Outcome = TBlockOutcome::CompressFailed;
    return;
  }
  // Raw bytes are kept when compression is off or did not shrink the block; a compressor short of
  // room reports SrcSize, which never counts as smaller.
  Slot.IsCompressed = Settings.KeepCompressed && Produced < Slot.Length;
  if (!Slot.IsCompressed) {
    std::memcpy(Payload, Slot.Source.data(), static_cast<std::size_t>(Slot.Length));
    Produced = Slot.Length;
  }
  // Taken before encryption, over exactly the bytes DecodeSlot sees after decrypting.
  Slot.Checksum = ~BlockCRC(kBlockCRCSeed, Payload, static_cast<std::size_t>(Produced));
  // Pads to whole groups of 8 and appends one pad-count byte: 13 bytes become 16 encrypted plus 1,
  // so 17.
  if (Settings.Schedule != nullptr) Produced = EncryptPayload(Payload, Produced, *Settings.Schedule);
  Slot.PayloadLength = Produced;
  Slot.Outcome = TBlockOutcome::Done;
}

void DecodeSlot(TBlockDecompressor& Decompressor, const TCodecSettings& Settings, TDecodeSlot& Slot) {
  std::uint8_t* Payload = Slot.Payload.data();
  std::int32_t PlainLength = Slot.PayloadLength;
  if (Settings.Schedule != nullptr) PlainLength = DecryptPayload(Payload, Slot.PayloadLength, *Settings.Schedule);
  // Set first so every early return below reports Corrupted; a negative length or one above
  // PayloadLength means an impossible pad byte.
  Slot.Outcome = TBlockOutcome::Corrupted;
  if (PlainLength < 0 || PlainLength > Slot.PayloadLength ||
      ~BlockCRC(kBlockCRCSeed, Payload, static_cast<std::size_t>(PlainLength)) != Slot.StoredChecksum)
    return;
  if (Slot.IsCompressed) {
    std::int32_t Produced = 0;
    // Inflation is bounded by BlockSize, so a block that would inflate to more fails instead of
    // overrunning Plain.
    if (!Decompressor.Decompress(Slot.Plain.data(), Settings.BlockSize, Produced, Payload, PlainLength)) {
      Slot.Outcome = TBlockOutcome::UncompressFailed;
      return;
    }
    PlainLength = Produced;
  } else if (PlainLength > Settings.BlockSize) {
    return;
  }
  Slot.PlainLength = PlainLength;
  Slot.Outcome = TBlockOutcome::Done;
}

TBlockPipeline::TBlockPipeline(int Threads) : FPool(Threads) {
  for (int Index = 0; Index < FPool.Size(); ++Index) {
    FCompressors.push_back(std::make_unique<TBlockCompressor>());
    FDecompressors.push_back(std::make_unique<TBlockDecompressor>());
  }
}

// Two slots of two buffers each must fit the budget: 1 MiB buffers need 4 MiB and pass, 16 MiB
// buffers need 64 MiB and do not.
bool TBlockPipeline::Affords(std::size_t BufferSize) { return 2 * 2 * BufferSize <= kWindowBudget; }

std::size_t TBlockPipeline::WindowFor(std::size_t BufferSize) const {
  // Two slots per worker plus two, capped by the budget: 8 workers with 64 KiB buffers want 18 and
  // afford 256, so 18; with 4 MiB buffers only 4.
  const std::size_t Wanted = 2 * static_cast<std::size_t>(Threads()) + 2;
  const std::size_t Affordable = kWindowBudget / std::max<std::size_t>(2 * BufferSize, 1);
  return std::max<std::size_t>(2, std::min(Wanted, Affordable));
}

std::size_t TBlockPipeline::ReadAheadFor(std::size_t BufferSize) const {
  // A quarter of the budget: 8 workers with 64 KiB buffers want 132 but afford 64; with 4 MiB
  // buffers only 1 would fit, so read-ahead is off (0).
  const std::size_t Wanted = 16 * static_cast<std::size_t>(Threads()) + 4;
  const std::size_t Affordable = kWindowBudget / 4 / std::max<std::size_t>(2 * BufferSize, 1);
  return Affordable < 2 ? 0 : std::min(Wanted, Affordable);
}

std::future<void> TBlockPipeline::SubmitEncoding(std::function<void(TBlockCompressor&)> Job) {
  // The worker index selects that worker's own compressor, so no two threads use one at once.
  return FPool.Submit(
      [this, Job = std::move(Job)](int Worker) { Job(*FCompressors[static_cast<std::size_t>(Worker)]); });
}

std::future<void> TBlockPipeline::QueueDecoding(std::function<void(TBlockDecompressor&)> Job) {
  return FPool.Queue(
      [this, Job = std::move(Job)](int Worker) { Job(*FDecompressors[static_cast<std::size_t>(Worker)]); });
}

template <typename TSlot>
void TBlockPipeline::RunOrdered(std::vector<TSlot>& Slots, std::size_t BufferSize,
                                const std::function<bool(TSlot&)>& Produce,
                                const std::function<void(TSlot&, int)>& Transform,
                                const std::function<void(TSlot&)>& Consume) {
  // The slots and their buffers live as long as the pipeline: small files
  // must not pay for fresh buffers each.
  Slots.resize(WindowFor(BufferSize));
  struct TInFlight {
    TSlot* Slot;
    std::future<void> Done;
  };
  std::deque<TInFlight> InFlight;
  // However this ends, no worker may still use a slot when the slots go.
  struct TDrain {
    std::deque<TInFlight>& Jobs;
    ~TDrain() {
      for (TInFlight& Job : Jobs)
        if (Job.Done.valid()) Job.Done.wait();
    }
  } const Drain{InFlight};
  std::size_t Next = 0;
  bool More = true;
  std::exception_ptr ProduceFailure;
  for (;;) {
    while (More && InFlight.size() < Slots.size()) {
      // Not in flight: at most Slots.size() consecutive slots are outstanding, and this one was
      // consumed when its turn came round.
      TSlot& Slot = Slots[Next++ % Slots.size()];
      try {
        More = Produce(Slot);
      } catch (...) {
        ProduceFailure = std::current_exception();
        More = false;
      }
      if (!More) break;
      InFlight.push_back({&Slot, FPool.Submit([&Transform, &Slot](int Worker) { Transform(Slot, Worker); })});
    }
    if (InFlight.empty()) break;
    TSlot& Slot = *InFlight.front().Slot;
    std::future<void> Done = std::move(InFlight.front().Done);
    InFlight.pop_front();
    // Rethrows a Transform failure; Drain then waits for the remaining futures before the slots
    // can go.
    Done.get();
    Consume(Slot);
  }
  if (ProduceFailure) std::rethrow_exception(ProduceFailure);
}

void TBlockPipeline::Encode(const TCodecSettings& Settings, std::size_t BufferSize,
                            const std::function<bool(TEncodeSlot&)>& Produce,
                            const std::function<void(TEncodeSlot&)>& Consume) {
  const auto Fill = [&](TEncodeSlot& Slot) {
    // Slots persist across calls, so these resizes do nothing after the first unless BlockSize or
    // BufferSize changed.
    Slot.Source.resize(static_cast<std::size_t>(Settings.BlockSize));
    Slot.Payload.resize(BufferSize);
    return Produce(Slot);
  };
  RunOrdered<TEncodeSlot>(
      FEncodeSlots, BufferSize, Fill,
      [&](TEncodeSlot& Slot, int Worker) {
        EncodeSlot(*FCompressors[static_cast<std::size_t>(Worker)], Settings, Slot);
      },
      Consume);
}

void TBlockPipeline::Decode(const TCodecSettings& Settings, std::size_t BufferSize,
                            const std::function<bool(TDecodeSlot&)>& Produce,
                            const std::function<void(TDecodeSlot&)>& Consume) {
  const auto Fill = [&](TDecodeSlot& Slot) {
    Slot.Payload.resize(BufferSize);
    Slot.Plain.resize(static_cast<std::size_t>(Settings.BlockSize));
    return Produce(Slot);
  };
  RunOrdered<TDecodeSlot>(
      FDecodeSlots, BufferSize, Fill,
      [&](TDecodeSlot& Slot, int Worker) {
        DecodeSlot(*FDecompressors[static_cast<std::size_t>(Worker)], Settings, Slot);
      },
      Consume);
}

}  // namespace zindora::detail
