// A preloaded library (LD_PRELOAD) that records, in order, every change a
// process makes to one file, so that a test can rebuild the file as any
// moment of the run - or a power cut that lost the unpushed writes - would
// have left it.
//
//   WRITE_JOURNAL_TARGET  the file to watch (it need not exist yet)
//   WRITE_JOURNAL_FILE    the journal to write (replaced)
//   WRITE_JOURNAL_DELAY_US  optional pause after each write to the file, so
//                         that a short run spans time-driven pushes
//   WRITE_JOURNAL_CLOCK_SHIFT_MS  optional: moves the monotonic clock forward,
//                         to run as on a machine that has been up that long
//
// Journal: records of a one-byte kind, two little-endian 64-bit values A and
// B, and for 'I' and 'W' B bytes of data:
//   'I' A = 1 when the file existed, B bytes: its content before the run
//   'O' A = open flags: the file was opened (created, emptied with O_TRUNC)
//   'W' A = offset, B bytes written there
//   'T' A = new length (ftruncate)
//   'F' the file was pushed to the device (fsync, fdatasync)
//   'D' the folder holding the file was pushed (its entry is durable)
//
// The write offset is asked from the system at each write instead of
// following lseek and read. Not covered, because the archiver does not use
// them on its archive: dup, writev, mmap, O_APPEND, renaming onto the file;
// the test compares the replayed journal with the final file, which catches
// any change made behind the journal's back.
//
// Every call runs under one lock, so the journal keeps the order in which
// the calls returned even with several threads. The library is built without
// sanitizers: it only forwards to the functions it wraps.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using TOpen = int (*)(const char*, int, ...);
using TOpenAt = int (*)(int, const char*, int, ...);
using TWrite = ssize_t (*)(int, const void*, size_t);
using TPWrite = ssize_t (*)(int, const void*, size_t, off_t);
using TRead = ssize_t (*)(int, void*, size_t);
using TTruncate = int (*)(int, off_t);
using TSync = int (*)(int);
using TClose = int (*)(int);
using TClock = int (*)(clockid_t, struct timespec*);

// What a descriptor refers to.
enum TKind : unsigned char { kOther, kTarget, kFolder };
constexpr int kMaxDescriptors = 65536;

struct TJournal {
  pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
  bool Started = false;
  bool Enabled = false;
  int Handle = -1;
  useconds_t Delay = 0;
  char Target[4096] = {};
  struct stat Folder = {};
  // Read without the lock by every write and close of the process.
  std::atomic<TKind> Kinds[kMaxDescriptors] = {};
};

TJournal Journal;

template <typename TFunction>
TFunction Real(const char* Name) {
  return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, Name));
}

// Looked up once, before the first call that needs them.
struct TReal {
  TOpen Open = Real<TOpen>("open");
  TOpenAt OpenAt = Real<TOpenAt>("openat");
  TWrite Write = Real<TWrite>("write");
  TPWrite PWrite = Real<TPWrite>("pwrite");
  TRead Read = Real<TRead>("read");
  TTruncate Truncate = Real<TTruncate>("ftruncate");
  TSync FSync = Real<TSync>("fsync");
  TSync FDataSync = Real<TSync>("fdatasync");
  TClose Close = Real<TClose>("close");
  TClock Clock = Real<TClock>("clock_gettime");
};

const TReal& Calls() {
  static const TReal Functions;
  return Functions;
}

class TLocked {
 public:
  TLocked() { pthread_mutex_lock(&Journal.Lock); }
  ~TLocked() { pthread_mutex_unlock(&Journal.Lock); }
  TLocked(const TLocked&) = delete;
  TLocked& operator=(const TLocked&) = delete;
};

// The journal is useless once a record is missing: stop the process loudly.
void Put(const void* Data, std::size_t Length) {
  const auto* Bytes = static_cast<const char*>(Data);
  while (Length > 0) {
    const ssize_t Put = Calls().Write(Journal.Handle, Bytes, Length);
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0) std::abort();
    Bytes += Put;
    Length -= static_cast<std::size_t>(Put);
  }
}

void Record(char Kind, std::uint64_t A, std::uint64_t B = 0, const void* Data = nullptr) {
  unsigned char Head[17];
  Head[0] = static_cast<unsigned char>(Kind);
  for (int Index = 0; Index < 8; ++Index) {
    Head[1 + Index] = static_cast<unsigned char>(A >> (8 * Index));
    Head[9 + Index] = static_cast<unsigned char>(B >> (8 * Index));
  }
  Put(Head, sizeof Head);
  if (Data != nullptr) Put(Data, static_cast<std::size_t>(B));
}

// The content before the run, read in one go: only small files are watched.
void RecordInitialContent() {
  const int Handle = Calls().Open(Journal.Target, O_RDONLY | O_CLOEXEC);
  if (Handle < 0) {
    Record('I', 0);
    return;
  }
  struct stat Info = {};
  if (fstat(Handle, &Info) != 0) std::abort();
  const auto Length = static_cast<std::size_t>(Info.st_size);
  auto* Content = static_cast<char*>(std::malloc(Length + 1));
  if (Content == nullptr) std::abort();
  std::size_t Got = 0;
  while (Got < Length) {
    const ssize_t Step = Calls().Read(Handle, Content + Got, Length - Got);
    if (Step < 0 && errno == EINTR) continue;
    if (Step <= 0) std::abort();
    Got += static_cast<std::size_t>(Step);
  }
  Calls().Close(Handle);
  Record('I', 1, Length, Content);
  std::free(Content);
}

// Called with the lock held.
void Start() {
  if (Journal.Started) return;
  Journal.Started = true;
  const char* Target = std::getenv("WRITE_JOURNAL_TARGET");
  const char* File = std::getenv("WRITE_JOURNAL_FILE");
  if (Target == nullptr || File == nullptr || std::strlen(Target) >= sizeof Journal.Target) return;
  std::strcpy(Journal.Target, Target);
  if (const char* Delay = std::getenv("WRITE_JOURNAL_DELAY_US"))
    Journal.Delay = static_cast<useconds_t>(std::atol(Delay));
  char Folder[sizeof Journal.Target];
  std::strcpy(Folder, Target);
  char* Slash = std::strrchr(Folder, '/');
  if (Slash == nullptr)
    std::strcpy(Folder, ".");
  else
    Slash[Slash == Folder ? 1 : 0] = '\0';
  if (stat(Folder, &Journal.Folder) != 0) std::abort();
  Journal.Handle = Calls().Open(File, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (Journal.Handle < 0) std::abort();
  Journal.Enabled = true;
  RecordInitialContent();
}

TKind KindOf(int Handle) {
  if (Handle < 0 || Handle >= kMaxDescriptors) return kOther;
  return Journal.Kinds[Handle].load(std::memory_order_relaxed);
}

// Called with the lock held, after an open that succeeded.
void Classify(int Handle, int Flags) {
  if (!Journal.Enabled || Handle < 0) return;
  if (Handle >= kMaxDescriptors) std::abort();
  struct stat Opened = {};
  struct stat Target = {};
  Journal.Kinds[Handle] = kOther;
  if (fstat(Handle, &Opened) != 0) return;
  if (S_ISDIR(Opened.st_mode)) {
    if (Opened.st_dev == Journal.Folder.st_dev && Opened.st_ino == Journal.Folder.st_ino)
      Journal.Kinds[Handle] = kFolder;
  } else if (stat(Journal.Target, &Target) == 0 && Opened.st_dev == Target.st_dev && Opened.st_ino == Target.st_ino) {
    if (Flags & O_APPEND) std::abort();  // offsets would not be where the journal puts them
    Journal.Kinds[Handle] = kTarget;
    Record('O', static_cast<std::uint64_t>(Flags));
  }
}

mode_t ModeOf(int Flags, va_list Arguments) {
  return (Flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(Arguments, int)) : 0;
}

int OpenWatched(int Folder, const char* Path, int Flags, mode_t Mode) {
  const TLocked Lock;
  Start();
  const int Handle = Folder == AT_FDCWD ? Calls().Open(Path, Flags, Mode) : Calls().OpenAt(Folder, Path, Flags, Mode);
  Classify(Handle, Flags);
  return Handle;
}

ssize_t WriteWatched(int Handle, const void* Buffer, size_t Count, off_t Offset, bool Positioned) {
  if (KindOf(Handle) != kTarget)
    return Positioned ? Calls().PWrite(Handle, Buffer, Count, Offset) : Calls().Write(Handle, Buffer, Count);
  ssize_t Written = 0;
  {
    const TLocked Lock;
    const off_t At = Positioned ? Offset : lseek(Handle, 0, SEEK_CUR);
    Written = Positioned ? Calls().PWrite(Handle, Buffer, Count, Offset) : Calls().Write(Handle, Buffer, Count);
    if (Written > 0) Record('W', static_cast<std::uint64_t>(At), static_cast<std::uint64_t>(Written), Buffer);
  }
  if (Journal.Delay > 0) usleep(Journal.Delay);
  return Written;
}

int SyncWatched(int Handle, TSync Sync) {
  const TLocked Lock;
  const int Result = Sync(Handle);
  const TKind Kind = KindOf(Handle);
  if (Result == 0 && Kind != kOther) Record(Kind == kTarget ? 'F' : 'D', 0);
  return Result;
}

std::int64_t ClockShift() {
  static const std::int64_t Shift = [] {
    const char* Text = std::getenv("WRITE_JOURNAL_CLOCK_SHIFT_MS");
    return Text == nullptr ? std::int64_t{0} : std::int64_t{std::atoll(Text)};
  }();
  return Shift;
}

}  // namespace

extern "C" {

int open(const char* Path, int Flags, ...) {
  va_list Arguments;
  va_start(Arguments, Flags);
  const mode_t Mode = ModeOf(Flags, Arguments);
  va_end(Arguments);
  return OpenWatched(AT_FDCWD, Path, Flags, Mode);
}

int openat(int Folder, const char* Path, int Flags, ...) {
  va_list Arguments;
  va_start(Arguments, Flags);
  const mode_t Mode = ModeOf(Flags, Arguments);
  va_end(Arguments);
  return OpenWatched(Folder, Path, Flags, Mode);
}

// What fortified callers reach instead of open and openat.
int __open_2(const char* Path, int Flags) { return OpenWatched(AT_FDCWD, Path, Flags, 0); }
int __openat_2(int Folder, const char* Path, int Flags) { return OpenWatched(Folder, Path, Flags, 0); }

int creat(const char* Path, mode_t Mode) { return OpenWatched(AT_FDCWD, Path, O_WRONLY | O_CREAT | O_TRUNC, Mode); }

ssize_t write(int Handle, const void* Buffer, size_t Count) { return WriteWatched(Handle, Buffer, Count, 0, false); }
ssize_t pwrite(int Handle, const void* Buffer, size_t Count, off_t Offset) {
  return WriteWatched(Handle, Buffer, Count, Offset, true);
}

int ftruncate(int Handle, off_t Length) {
  if (KindOf(Handle) != kTarget) return Calls().Truncate(Handle, Length);
  const TLocked Lock;
  const int Result = Calls().Truncate(Handle, Length);
  if (Result == 0) Record('T', static_cast<std::uint64_t>(Length));
  return Result;
}

int fsync(int Handle) { return SyncWatched(Handle, Calls().FSync); }
int fdatasync(int Handle) { return SyncWatched(Handle, Calls().FDataSync); }

int close(int Handle) {
  if (KindOf(Handle) == kOther) return Calls().Close(Handle);
  const TLocked Lock;
  Journal.Kinds[Handle] = kOther;
  return Calls().Close(Handle);
}

int clock_gettime(clockid_t Clock, struct timespec* Time) {
  const int Result = Calls().Clock(Clock, Time);
  const std::int64_t Shift = ClockShift();
  if (Result != 0 || Clock != CLOCK_MONOTONIC || Shift == 0) return Result;
  constexpr long kNanoseconds = 1000000000;
  const long Nanoseconds = Time->tv_nsec + static_cast<long>(Shift % 1000) * 1000000;
  Time->tv_sec += static_cast<time_t>(Shift / 1000 + Nanoseconds / kNanoseconds);
  Time->tv_nsec = Nanoseconds % kNanoseconds;
  return Result;
}

// The 64-bit names are the same calls where off_t has 64 bits.
static_assert(sizeof(off_t) == 8);
int open64(const char*, int, ...) __attribute__((alias("open")));
int openat64(int, const char*, int, ...) __attribute__((alias("openat")));
int __open64_2(const char*, int) __attribute__((alias("__open_2")));
int __openat64_2(int, const char*, int) __attribute__((alias("__openat_2")));
int creat64(const char*, mode_t) __attribute__((alias("creat")));
ssize_t pwrite64(int, const void*, size_t, off_t) __attribute__((alias("pwrite")));
int ftruncate64(int, off_t) __attribute__((alias("ftruncate")));

}  // extern "C"
