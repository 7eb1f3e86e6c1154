/*
 * Prefetches and encodes small files on the block pipeline's workers ahead of the calling thread.
 * Start queues the paths in FPlanned, and Refill turns up to FWindow of them into TJob objects
 * submitted to the pipeline. Each job's atomic Claimed flag lets exactly one party, a worker or
 * the caller, read the file. Take finds the job for a path, drops the earlier ones, reads the file
 * itself if no worker has claimed it, waits for the job and tops the window up again. Dropped jobs
 * keep their buffers in FSpare, and Stop, which the destructor calls, waits for every submitted
 * task so that none still refers to a job or to this object.
 */
#include "file_read_ahead.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zindora::detail {

namespace {

// Owns a descriptor opened read-only with O_CLOEXEC. A failed open stores -1, which Handle returns
// as it is and the destructor skips. Copying is deleted so the descriptor is closed exactly once.
class TReadOnlyFile {
 public:
  explicit TReadOnlyFile(const std::string& Path) : FHandle(::open(Path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TReadOnlyFile() {
    if (FHandle >= 0) ::close(FHandle);
  }
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  [[nodiscard]] int Handle() const { return FHandle; }

 private:
  int FHandle;
};

// Identity is device plus inode, and version is size plus mtime and ctime to the nanosecond. A
// write that restores the old mtime still changes ctime, so it still counts as a change.
bool SameFileAndVersion(const struct stat& Left, const struct stat& Right) {
  return Left.st_dev == Right.st_dev && Left.st_ino == Right.st_ino && Left.st_size == Right.st_size &&
         Left.st_mtim.tv_sec == Right.st_mtim.tv_sec && Left.st_mtim.tv_nsec == Right.st_mtim.tv_nsec &&
         Left.st_ctim.tv_sec == Right.st_ctim.tv_sec && Left.st_ctim.tv_nsec == Right.st_ctim.tv_nsec;
}

// Reads exactly Count bytes; false on an error or an early end.
bool ReadFully(int Handle, std::uint8_t* Buffer, std::size_t Count) {
  while (Count > 0) {
    const ssize_t Got = ::read(Handle, Buffer, Count);
    // An interrupted read consumed nothing, so it is retried with the same Count.
    if (Got < 0 && errno == EINTR) continue;
    // Got == 0 is end of file before Count bytes, that is, the file shrank.
    if (Got <= 0) return false;
    Buffer += Got;
    Count -= static_cast<std::size_t>(Got);
  }
  return true;
}

}  // namespace

// FWindow is initialized from FPipeline, which works because FPipeline is declared first and so is
// already moved in. FCallerCompressor is default-constructed and serves Take's reads on the
// calling thread.
TFileReadAhead::TFileReadAhead(std::shared_ptr<TBlockPipeline> Pipeline, const TCodecSettings& Settings,
                               std::size_t BufferSize)
    : FPipeline(std::move(Pipeline)),
      FSettings(Settings),
      FBufferSize(BufferSize),
      FWindow(FPipeline->ReadAheadFor(BufferSize)) {}

// The submitted lambdas hold this and a reference to their job, so both must outlive every task.
TFileReadAhead::~TFileReadAhead() { Stop(); }

// The pipeline is compared by address, and of the settings only the four listed fields are
// compared.
bool TFileReadAhead::Matches(const TBlockPipeline& Pipeline, const TCodecSettings& Settings,
                             std::size_t BufferSize) const {
  return &Pipeline == FPipeline.get() && BufferSize == FBufferSize && Settings.ZlibLevel == FSettings.ZlibLevel &&
         Settings.KeepCompressed == FSettings.KeepCompressed && Settings.BlockSize == FSettings.BlockSize &&
         Settings.Schedule == FSettings.Schedule;
}

void TFileReadAhead::Start(const std::vector<std::string>& Paths, bool LockSources) {
  // Jobs from a previous run are waited for and recycled before new ones are submitted.
  Stop();
  FLockSources = LockSources;
  FPlanned.assign(Paths.begin(), Paths.end());
  Refill();
}

void TFileReadAhead::Stop() {
  FPlanned.clear();
  // This invalidates the slot pointer returned by the last Take.
  if (FTaken) Retire(std::move(FTaken));
  for (std::unique_ptr<TJob>& Job : FJobs) Retire(std::move(Job));
  FJobs.clear();
}

// Setting Claimed first makes a task that has not started yet skip the read, so the wait is short.
// The job can be reused only after Done, because the task references it until it runs.
void TFileReadAhead::Retire(std::unique_ptr<TJob> Job) {
  Job->Claimed = true;
  if (Job->Done.valid()) Job->Done.wait();
  FSpare.push_back(std::move(Job));
}

void TFileReadAhead::Refill() {
  // With a window of 4 and 10 paths, 4 jobs are submitted, and each Take refills one.
  while (FJobs.size() < FWindow && !FPlanned.empty()) {
    std::unique_ptr<TJob> Job;
    if (FSpare.empty()) {
      Job = std::make_unique<TJob>();
      // Source is sized to BlockSize because ReadAndEncode refuses larger files.
      Job->Slot.Source.resize(static_cast<std::size_t>(FSettings.BlockSize));
      Job->Slot.Payload.resize(FBufferSize);
    } else {
      Job = std::move(FSpare.back());
      FSpare.pop_back();
      // Ready is reset so that a failed read cannot hand out the slot of the job's previous file.
      Job->Ready = false;
      Job->Claimed = false;
    }
    Job->Path = std::move(FPlanned.front());
    FPlanned.pop_front();
    // The job lives on the heap, so this reference stays valid when the unique_ptr moves into
    // FJobs.
    TJob& Handed = *Job;
    Job->Done = FPipeline->SubmitEncoding([this, &Handed](TBlockCompressor& Compressor) {
      if (!Handed.Claimed.exchange(true)) ReadAndEncode(Handed, Compressor);
    });
    FJobs.push_back(std::move(Job));
  }
}

// Every early return leaves Ready false, and Take then returns null so the caller reads the file
// itself.
void TFileReadAhead::ReadAndEncode(TJob& Job, TBlockCompressor& Compressor) const {
  const TReadOnlyFile File(Job.Path);
  if (File.Handle() < 0) return;
  // LOCK_NB skips a file that is locked exclusively instead of blocking a worker. The lock goes
  // away when File closes.
  if (FLockSources && ::flock(File.Handle(), LOCK_SH | LOCK_NB) != 0) return;
  struct stat Before {};
  // Only non-empty regular files of at most BlockSize bytes are read: with a BlockSize of 65536, a
  // 70000-byte file is left to the caller.
  if (::fstat(File.Handle(), &Before) != 0 || !S_ISREG(Before.st_mode) || Before.st_size <= 0 ||
      Before.st_size > FSettings.BlockSize)
    return;
  TEncodeSlot& Slot = Job.Slot;
  Slot.Length = static_cast<std::int32_t>(Before.st_size);
  if (!ReadFully(File.Handle(), Slot.Source.data(), static_cast<std::size_t>(Slot.Length))) return;
  // A file that grew or was rewritten meanwhile is read again at its turn.
  std::uint8_t Beyond = 0;
  // A further read must hit end of file. The fstat after the read must then equal Before, and it
  // is kept in Job.Read for Take's comparison.
  if (::read(File.Handle(), &Beyond, 1) != 0 || ::fstat(File.Handle(), &Job.Read) != 0 ||
      !SameFileAndVersion(Before, Job.Read))
    return;
  EncodeSlot(Compressor, FSettings, Slot);
  Job.Ready = Slot.Outcome == TBlockOutcome::Done;
}

// The returned slot stays valid until the next Take or Stop.
const TEncodeSlot* TFileReadAhead::Take(const std::string& Path, const struct stat& Now) {
  if (FTaken) Retire(std::move(FTaken));
  const auto Found =
      std::find_if(FJobs.begin(), FJobs.end(), [&](const std::unique_ptr<TJob>& Job) { return Job->Path == Path; });
  if (Found == FJobs.end()) return nullptr;
  // Files planned before Path were not added after all (skipped or failed early).
  for (auto Job = FJobs.begin(); Job != Found; ++Job) Retire(std::move(*Job));
  FTaken = std::move(*Found);
  FJobs.erase(FJobs.begin(), Found + 1);
  // Rather than wait for a worker to get to it, read it here.
  if (!FTaken->Claimed.exchange(true)) ReadAndEncode(*FTaken, FCallerCompressor);
  // The wait is needed even after the caller's own read, because the submitted task references the
  // job until it runs, if only as a no-op.
  FTaken->Done.wait();
  // Erasing up to Found freed window space, so further planned files are submitted.
  Refill();
  // Now is the caller's stat at the file's turn; any change since the worker's read yields null.
  return FTaken->Ready && SameFileAndVersion(FTaken->Read, Now) ? &FTaken->Slot : nullptr;
}

}  // namespace zindora::detail
