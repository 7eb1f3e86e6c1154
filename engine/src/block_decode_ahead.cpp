#include "block_decode_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/archive_format.h"
#include "extracted_file.h"
#include "support/block_crc.h"
#include "support/file_stream.h"
#include "support/ole_time.h"
#include "support/stream_io.h"

namespace zindora::detail {

namespace {

// Entry records and small blocks lie close together: one read takes many.
constexpr std::size_t kChunkSize = 256 * 1024;

// Reads up to Count bytes at Position; fewer only at the end of the file
// or on an error.
std::size_t ReadUpTo(int Handle, std::int64_t Position, std::uint8_t* Dest, std::size_t Count) {
  std::size_t Done = 0;
  while (Done < Count) {
    const ssize_t Got = ::pread(Handle, Dest + Done, Count - Done, static_cast<off_t>(Position) + Done);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    Done += static_cast<std::size_t>(Got);
  }
  return Done;
}

enum : std::uint32_t { kQueued = 0, kClaimed = 1, kDecoded = 2 };

std::uint32_t StateOf(std::uint32_t Round, std::uint32_t Step) { return Round << 2 | Step; }

}  // namespace

TBlockDecodeAhead::TBlockDecodeAhead(std::shared_ptr<TBlockPipeline> Pipeline, std::int32_t BlockSize,
                                     std::size_t BufferSize)
    : FPipeline(std::move(Pipeline)), FBufferSize(BufferSize), FWindow(FPipeline->ReadAheadFor(BufferSize)) {
  FSettings.BlockSize = BlockSize;
}

TBlockDecodeAhead::~TBlockDecodeAhead() {
  Stop();
  std::atomic<int>& Running = *FTasksRunning;
  for (int Count = Running.load(std::memory_order_acquire); Count != 0; Count = Running.load(std::memory_order_acquire))
    Running.wait(Count, std::memory_order_acquire);
}

bool TBlockDecodeAhead::Claim(TJob& Job, std::uint32_t Round) {
  std::uint32_t Expected = StateOf(Round, kQueued);
  return Job.State.compare_exchange_strong(Expected, StateOf(Round, kClaimed), std::memory_order_acquire);
}

void TBlockDecodeAhead::Decode(TBlockDecompressor& Decompressor, TJob& Job, std::uint32_t Round) const {
  TDecodeSlot& Slot = Job.Slot;
  DecodeSlot(Decompressor, FSettings, Slot);
  if (Job.WriteFolder >= 0 && Slot.Outcome == TBlockOutcome::Done && Slot.PlainLength == Job.Size)
    Job.Written = WriteUnnamedFile(Job.WriteFolder, Job.Mode, Job.LastWrite, Slot.PlainData(),
                                   static_cast<std::size_t>(Slot.PlainLength));
  Job.State.store(StateOf(Round, kDecoded), std::memory_order_release);
  Job.State.notify_all();
}

void TBlockDecodeAhead::AwaitDecoded(const TJob& Job) {
  const std::uint32_t Decoded = StateOf(Job.Round, kDecoded);
  for (std::uint32_t State = Job.State.load(std::memory_order_acquire); State != Decoded;
       State = Job.State.load(std::memory_order_acquire))
    Job.State.wait(State, std::memory_order_acquire);
}

void TBlockDecodeAhead::Hand(std::vector<THandedJob> Jobs) {
  const auto Tasks = std::min<std::size_t>(static_cast<std::size_t>(FPipeline->Threads()), Jobs.size());
  for (std::size_t Task = 0; Task < Tasks; ++Task) {
    // Every Tasks-th job, so that all workers go through the next files first.
    std::vector<THandedJob> Share;
    for (std::size_t Index = Task; Index < Jobs.size(); Index += Tasks) Share.push_back(Jobs[Index]);
    // Whether it ran is told by FTasksRunning, counted once it is queued;
    // the future would cost a wake-up of its own.
    (void)FPipeline->QueueDecoding(
        [this, Running = FTasksRunning, Share = std::move(Share)](TBlockDecompressor& Decompressor) {
          for (const auto& [Job, Round] : Share)
            if (Claim(*Job, Round)) Decode(Decompressor, *Job, Round);
          Running->fetch_sub(1, std::memory_order_release);
          Running->notify_all();
        });
    FTasksRunning->fetch_add(1, std::memory_order_relaxed);
  }
  if (Tasks > 0) FPipeline->WakeWorkers();
}

bool TBlockDecodeAhead::Matches(const TBlockPipeline& Pipeline, std::int32_t BlockSize, std::size_t BufferSize) const {
  return &Pipeline == FPipeline.get() && BlockSize == FSettings.BlockSize && BufferSize == FBufferSize;
}

void TBlockDecodeAhead::Follow(int Handle, std::uint16_t Segment, std::int64_t NextEntry,
                               const std::function<std::int64_t()>& DataEnd) {
  // Already reading this file, and not behind the walk.
  if (FHandle >= 0 && Handle == FFollowedHandle && Segment == FSegment && NextEntry <= FCursor) return;
  DropJobs();
  FHandle = ::fcntl(Handle, F_DUPFD_CLOEXEC, 0);
  if (FHandle < 0) return;
  FFollowedHandle = Handle;
  FSegment = Segment;
  FCursor = NextEntry;
  FDataEnd = DataEnd();
  Refill();
}

void TBlockDecodeAhead::Stop() {
  DropJobs();
  // No job is left to use it.
  if (FWriteFolder >= 0) ::close(FWriteFolder);
  FWriteFolder = -1;
  FWriteMount = 0;
  FWriteAheadAsked = false;
}

void TBlockDecodeAhead::DropJobs() {
  if (FTaken) Retire(std::move(FTaken));
  while (!FJobs.empty()) {
    Retire(std::move(FJobs.front()));
    FJobs.pop_front();
  }
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  FFollowedHandle = -1;
  FChunkLength = 0;
}

void TBlockDecodeAhead::WriteAheadInto(int FolderHandle, std::uint64_t Mount, mode_t Mask) {
  FWriteAheadAsked = true;
  if (FWriteFolder >= 0 || Mount == 0 || !HasUnnamedFiles(FolderHandle)) return;
  FWriteFolder = ::fcntl(FolderHandle, F_DUPFD_CLOEXEC, 0);
  if (FWriteFolder >= 0) FWriteMount = Mount;
  FWriteMask = Mask;
}

int TBlockDecodeAhead::TakeWrittenFile() { return FTaken ? std::exchange(FTaken->Written, -1) : -1; }

bool TBlockDecodeAhead::ReadAt(std::int64_t Position, void* Dest, std::size_t Count) {
  const bool InChunk =
      FChunkLength > 0 && Position >= FChunkStart &&
      Position + static_cast<std::int64_t>(Count) <= FChunkStart + static_cast<std::int64_t>(FChunkLength);
  if (!InChunk) {
    if (Count > kChunkSize) return ReadUpTo(FHandle, Position, static_cast<std::uint8_t*>(Dest), Count) == Count;
    FChunk.resize(kChunkSize);
    FChunkStart = Position;
    FChunkLength = ReadUpTo(FHandle, Position, FChunk.data(), kChunkSize);
    if (FChunkLength < Count) return false;
  }
  std::memcpy(Dest, FChunk.data() + (Position - FChunkStart), Count);
  return true;
}

void TBlockDecodeAhead::Refill() {
  // Topped up half a window at a time: the workers wake once for many
  // small files, and still have half a window in hand meanwhile.
  if (!FJobs.empty() && FJobs.size() > FWindow / 2) return;
  std::vector<THandedJob> Handed;
  while (FHandle >= 0 && FJobs.size() < FWindow && FCursor < FDataEnd) {
    std::uint8_t LengthBytes[4];
    if (!ReadAt(FCursor, LengthBytes, sizeof LengthBytes)) break;
    const auto NameLength = static_cast<std::int32_t>(LoadUInt32(LengthBytes));
    if (NameLength < 0 || NameLength > kMaxStoredNameLength) break;
    std::vector<std::uint8_t> Record(static_cast<std::size_t>(NameLength + kEntrySizeWithoutName));
    if (!ReadAt(FCursor, Record.data(), Record.size())) break;
    TFileEntry Entry;
    try {
      TMemoryStream Stream(std::move(Record));
      Entry = ReadEntryRecord(Stream);
    } catch (const EStreamError&) {
      break;
    }
    const std::int64_t DataStart = FCursor + NameLength + kEntrySizeWithoutName;
    const std::int64_t DataLength = Entry.PartCompressedSize;
    // Damage ends reading ahead; the walk will report it.
    if (DataLength < 0 || DataStart + DataLength > FDataEnd) break;
    FCursor = DataStart + DataLength;
    if (Entry.Flags.Contains(efEncrypted) || Entry.Flags.Contains(efEmptyFolder)) continue;
    std::unique_ptr<TJob> Job = SpareJob();
    if (!ReadSingleBlock(DataStart, DataLength, *Job)) {
      FSpare.push_back(std::move(Job));
      continue;
    }
    // A file of several parts is written where its parts meet.
    const bool WholeFile = Entry.PartStart == 0 && Entry.Flags.Contains(efLastPart) && Entry.Size > 0;
    Job->WriteFolder = WholeFile ? FWriteFolder : -1;
    if (Job->WriteFolder >= 0) {
      Job->Mode = ExtractedFileMode(Entry.Attr, FWriteMask);
      Job->LastWrite = DateTimeToUnixTime(Entry.Date);
      Job->Size = Entry.Size;
    }
    Job->State.store(StateOf(Job->Round, kQueued), std::memory_order_release);
    Handed.emplace_back(Job.get(), Job->Round);
    FJobs.push_back(std::move(Job));
  }
  Hand(std::move(Handed));
  // Stopped short of a full window: damage or the end, so nothing more to
  // read ahead in this file.
  if (FJobs.size() < FWindow) FCursor = FDataEnd;
}

bool TBlockDecodeAhead::ReadSingleBlock(std::int64_t DataStart, std::int64_t DataLength, TJob& Job) {
  if (DataLength <= kBlockRecordHeadSize || DataLength > static_cast<std::int64_t>(FBufferSize) + kBlockRecordHeadSize)
    return false;
  std::uint8_t Head[kBlockRecordHeadSize];
  if (!ReadAt(DataStart, Head, sizeof Head)) return false;
  const TBlockLength Length = UnpackBlockLength(static_cast<std::int32_t>(LoadUInt32(Head)));
  if (Length.Length <= 0 || Length.Length + kBlockRecordHeadSize != DataLength) return false;
  TDecodeSlot& Slot = Job.Slot;
  if (!ReadAt(DataStart + kBlockRecordHeadSize, Slot.Payload.data(), static_cast<std::size_t>(Length.Length)))
    return false;
  Job.Position = DataStart;
  Slot.PayloadLength = Length.Length;
  Slot.IsCompressed = Length.IsCompressed;
  Slot.StoredChecksum = LoadUInt32(Head + 4);
  Slot.RecordLength = DataLength;
  Slot.Outcome = TBlockOutcome::Corrupted;
  return true;
}

const TDecodeSlot* TBlockDecodeAhead::Take(std::int64_t Position, std::int64_t RecordLength) {
  const auto Usable = [&](const TDecodeSlot& Slot) {
    return Slot.Outcome == TBlockOutcome::Done && Slot.RecordLength == RecordLength ? &Slot : nullptr;
  };
  // Asked again for the same block.
  if (FTaken && FTaken->Position == Position) return Usable(FTaken->Slot);
  if (FTaken) Retire(std::move(FTaken));
  while (!FJobs.empty() && FJobs.front()->Position < Position) {
    Retire(std::move(FJobs.front()));
    FJobs.pop_front();
  }
  if (FJobs.empty() || FJobs.front()->Position != Position) {
    Refill();
    return nullptr;
  }
  FTaken = std::move(FJobs.front());
  FJobs.pop_front();
  // Rather than wait for a worker to get to it, decode it here.
  if (Claim(*FTaken, FTaken->Round))
    Decode(FCallerDecompressor, *FTaken, FTaken->Round);
  else
    AwaitDecoded(*FTaken);
  Refill();
  return Usable(FTaken->Slot);
}

std::unique_ptr<TBlockDecodeAhead::TJob> TBlockDecodeAhead::SpareJob() {
  if (FSpare.empty()) {
    auto Job = std::make_unique<TJob>();
    Job->Slot.Payload.resize(FBufferSize);
    Job->Slot.Plain.resize(static_cast<std::size_t>(FSettings.BlockSize));
    return Job;
  }
  std::unique_ptr<TJob> Job = std::move(FSpare.back());
  FSpare.pop_back();
  // A new round, not yet to be claimed while it is filled.
  ++Job->Round;
  Job->State.store(StateOf(Job->Round, kClaimed), std::memory_order_relaxed);
  return Job;
}

void TBlockDecodeAhead::Retire(std::unique_ptr<TJob> Job) {
  // Dropped unless a worker is on it already; then it is waited for.
  if (Claim(*Job, Job->Round))
    Job->State.store(StateOf(Job->Round, kDecoded), std::memory_order_relaxed);
  else
    AwaitDecoded(*Job);
  // An unnamed file nobody took goes with its handle.
  if (Job->Written >= 0) ::close(std::exchange(Job->Written, -1));
  FSpare.push_back(std::move(Job));
}

}  // namespace zindora::detail
