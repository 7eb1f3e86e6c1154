#include "extracted_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <random>
#include <string_view>
#include <utility>

#include "engine/file_attributes.h"
#include "support/native_path.h"
#include "support/temp_files.h"

namespace zindora::detail {

namespace {

constexpr int kTempNameAttempts = 100;
constexpr char kTempPrefix[] = ".zindora-";
constexpr char kTempSuffix[] = ".part";
constexpr std::size_t kTempRandomDigits = 8;

std::atomic<long> GProcessId = 0;

// The process id, asked of the system once per process rather than once per
// file; a forked child asks again.
long OwnProcessId() {
  static const bool ForgottenOnFork =
      ::pthread_atfork(nullptr, nullptr, [] { GProcessId.store(0, std::memory_order_relaxed); }) == 0;
  long Id = GProcessId.load(std::memory_order_relaxed);
  if (Id == 0 || !ForgottenOnFork) {
    Id = ::getpid();
    GProcessId.store(Id, std::memory_order_relaxed);
  }
  return Id;
}

std::string TempName() {
  thread_local std::mt19937 Generator{std::random_device{}()};
  char Name[64];
  std::snprintf(Name, sizeof Name, "%s%ld-%08x%s", kTempPrefix, OwnProcessId(), static_cast<unsigned>(Generator()),
                kTempSuffix);
  return Name;
}

// Calls Make with fresh temporary names until one is not taken; the name
// Make succeeded with, or empty (errno set) when it failed otherwise.
std::string UnderFreshTempName(const std::function<bool(const std::string&)>& Make) {
  for (int Attempt = 0; Attempt < kTempNameAttempts; ++Attempt) {
    std::string Name = TempName();
    if (Make(Name)) return Name;
    if (errno != EEXIST) break;
  }
  return "";
}

// How this process gives an unnamed file a name: by its descriptor
// (AT_EMPTY_PATH, which older kernels allow only to privileged processes)
// or through /proc; learned in the first folder whose file system has
// unnamed files.
enum class TLinkWay { Unknown, ByDescriptor, ThroughProc, Impossible };

std::atomic<TLinkWay> GLinkWay = TLinkWay::Unknown;

int LinkUnnamed(int Handle, TLinkWay Way, int FolderHandle, const std::string& Name) {
  if (Way == TLinkWay::ByDescriptor) return ::linkat(Handle, "", FolderHandle, Name.c_str(), AT_EMPTY_PATH);
  char Path[32];
  std::snprintf(Path, sizeof Path, "/proc/self/fd/%d", Handle);
  return ::linkat(AT_FDCWD, Path, FolderHandle, Name.c_str(), AT_SYMLINK_FOLLOW);
}

// Tried on an unnamed file of its own, as a file once linked and unlinked
// again can never be linked anew: linked under a temporary name, which is
// removed again.
TLinkWay LearnLinkWay(int FolderHandle) {
  const int Probe = ::openat(FolderHandle, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (Probe < 0) return TLinkWay::Unknown;
  TLinkWay Learned = TLinkWay::Impossible;
  for (const TLinkWay Way : {TLinkWay::ByDescriptor, TLinkWay::ThroughProc}) {
    const std::string Name = TempName();
    if (LinkUnnamed(Probe, Way, FolderHandle, Name) == 0) {
      (void)::unlinkat(FolderHandle, Name.c_str(), 0);
      Learned = Way;
      break;
    }
  }
  ::close(Probe);
  return Learned;
}

// A new unnamed file in the folder, or -1 where the file system has none or
// this process cannot give one a name.
int CreateUnnamed(int FolderHandle, std::uint32_t Mode) {
  TLinkWay Way = GLinkWay.load(std::memory_order_relaxed);
  if (Way == TLinkWay::Unknown) {
    Way = LearnLinkWay(FolderHandle);
    GLinkWay.store(Way, std::memory_order_relaxed);
  }
  if (Way == TLinkWay::Unknown || Way == TLinkWay::Impossible) return -1;
  return ::openat(FolderHandle, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(Mode));
}

bool SetLastWrite(int Handle, std::time_t LastWrite) {
  const timespec Times[2] = {{0, UTIME_OMIT}, {LastWrite, 0}};
  return LastWrite == -1 || ::futimens(Handle, Times) == 0;
}

// The process id in a name TempName made, or 0 for any other name.
long TempNameOwner(std::string_view Name) {
  constexpr std::string_view Prefix = kTempPrefix;
  constexpr std::string_view Suffix = kTempSuffix;
  if (!Name.starts_with(Prefix) || !Name.ends_with(Suffix)) return 0;
  Name = Name.substr(Prefix.size(), Name.size() - Prefix.size() - Suffix.size());
  const std::size_t Dash = Name.find('-');
  if (Dash == 0 || Dash == std::string_view::npos || Name.size() - Dash - 1 != kTempRandomDigits) return 0;
  const auto IsDigit = [](char Character) { return Character >= '0' && Character <= '9'; };
  const auto IsHexDigit = [&](char Character) { return IsDigit(Character) || (Character >= 'a' && Character <= 'f'); };
  const std::string_view Digits = Name.substr(0, Dash);
  if (Digits.size() > 9 || !std::all_of(Digits.begin(), Digits.end(), IsDigit) ||
      !std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(Dash) + 1, Name.end(), IsHexDigit))
    return 0;
  return std::stol(std::string(Digits));
}

bool IsRegularFile(int Handle) {
  struct stat Info {};
  return ::fstat(Handle, &Info) == 0 && S_ISREG(Info.st_mode);
}

}  // namespace

TExtractedFile::TExtractedFile(int FolderHandle, std::string DestName, std::string TempName, int Handle)
    : FFolderHandle(FolderHandle), FDestName(std::move(DestName)), FTempName(std::move(TempName)), FHandle(Handle) {}

std::unique_ptr<TExtractedFile> TExtractedFile::CreateIn(int FolderHandle, const std::string& DestName,
                                                         std::uint32_t Mode) {
  std::unique_ptr<TExtractedFile> File;
  if (const int Unnamed = CreateUnnamed(FolderHandle, Mode); Unnamed >= 0) {
    File.reset(new TExtractedFile(FolderHandle, DestName, "", Unnamed));
    File->FUnnamed = true;
  } else {
    int Handle = -1;
    std::string Name = UnderFreshTempName([&](const std::string& Candidate) {
      Handle = ::openat(FolderHandle, Candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(Mode));
      return Handle >= 0;
    });
    if (Name.empty()) ThrowSystemError<EFOpenError>("Cannot create a file beside \"" + DestName + "\"");
    File.reset(new TExtractedFile(FolderHandle, DestName, std::move(Name), Handle));
  }
  File->FMode = Mode;
  return File;
}

std::unique_ptr<TExtractedFile> TExtractedFile::AdoptWritten(int FolderHandle, const std::string& DestName, int Handle,
                                                             std::uint32_t Mode) {
  auto File = std::unique_ptr<TExtractedFile>(new TExtractedFile(FolderHandle, DestName, "", Handle));
  File->FUnnamed = true;
  File->FDated = true;
  File->FMode = Mode;
  return File;
}

std::unique_ptr<TExtractedFile> TExtractedFile::OpenExisting(int FolderHandle, const std::string& DestName) {
  // Never blocks on a FIFO planted there.
  const int Handle =
      ::openat(FolderHandle, ExtractFileName(DestName).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) ThrowSystemError<EFOpenError>("Cannot open file \"" + DestName + "\"");
  auto File = std::unique_ptr<TExtractedFile>(new TExtractedFile(FolderHandle, DestName, "", Handle));
  if (!IsRegularFile(Handle)) throw EFOpenError("Cannot open file \"" + DestName + "\": not a regular file");
  return File;
}

TExtractedFile::~TExtractedFile() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FTempName.empty()) ::unlinkat(FFolderHandle, FTempName.c_str(), 0);
}

void TExtractedFile::Commit(TDateTime Date, std::optional<std::uint32_t> Mode) {
  if (!FDated && !SetLastWrite(FHandle, DateTimeToUnixTime(Date))) FailWrite("Cannot set the date of");
  if (Mode && Mode != FMode && ::fchmod(FHandle, static_cast<mode_t>(*Mode)) != 0) FailWrite("Cannot set the mode of");
  FPlacing = true;
  // No flush before the file gets its name: ext4 orders a rename over an
  // existing file after its data, and flushing each file made extracting
  // over existing files many times slower. The archive, not the extracted
  // copy, is what must stay whole.
  if (!FUnnamed) Close();
  if (FUnnamed || !FTempName.empty()) MoveTo(ExtractFileName(FDestName));
}

void TExtractedFile::MoveTo(const std::string& FileName) {
  if (FUnnamed)
    PlaceUnnamed(FileName);
  else
    RenameInto(FileName);
  // An unnamed file stays open until it has a name: closing it would drop it.
  if (FHandle >= 0) Close();
}

void TExtractedFile::PlaceUnnamed(const std::string& FileName) {
  const TLinkWay Way = GLinkWay.load(std::memory_order_relaxed);
  if (LinkUnnamed(FHandle, Way, FFolderHandle, FileName) == 0) {
    FUnnamed = false;
    return;
  }
  if (errno != EEXIST) FailWrite("Cannot move the extracted data to");
  // What is there is replaced as a named file replaces it, a link included.
  std::string Name = UnderFreshTempName(
      [&](const std::string& Candidate) { return LinkUnnamed(FHandle, Way, FFolderHandle, Candidate) == 0; });
  if (Name.empty()) FailWrite("Cannot move the extracted data to");
  FUnnamed = false;
  FTempName = std::move(Name);
  RenameInto(FileName);
}

void TExtractedFile::RenameInto(const std::string& FileName) {
  if (::renameat(FFolderHandle, FTempName.c_str(), FFolderHandle, FileName.c_str()) != 0)
    FailWrite("Cannot move the extracted data to");
  FTempName.clear();
}

void TExtractedFile::Close() {
  if (::close(std::exchange(FHandle, -1)) != 0) FailWrite("Cannot close");
}

TFileIdentity TExtractedFile::Identity() const {
  struct stat Info {};
  if (::fstat(FHandle, &Info) != 0) ThrowSystemError<EStreamError>("Cannot examine \"" + FDestName + "\"");
  return {Info.st_dev, Info.st_ino};
}

void TExtractedFile::FailWrite(const std::string& What) const {
  ThrowSystemError<EWriteError>(What + " \"" + FDestName + "\"");
}

// Reads and writes name their position, so that placing a file's first
// block costs no system call.
std::size_t TExtractedFile::Read(void* Buffer, std::size_t Count) {
  ssize_t Got = 0;
  while ((Got = ::pread(FHandle, Buffer, Count, static_cast<off_t>(FPosition))) < 0)
    if (errno != EINTR) ThrowSystemError<EReadError>("Read error on \"" + FDestName + "\"");
  FPosition += Got;
  return static_cast<std::size_t>(Got);
}

std::size_t TExtractedFile::Write(const void* Buffer, std::size_t Count) {
  ssize_t Put = 0;
  while ((Put = ::pwrite(FHandle, Buffer, Count, static_cast<off_t>(FPosition))) < 0)
    if (errno != EINTR) FailWrite("Write error on");
  FPosition += Put;
  return static_cast<std::size_t>(Put);
}

std::int64_t TExtractedFile::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const std::int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? FPosition : Size();
  if (Offset < -Base || Offset > std::numeric_limits<std::int64_t>::max() - Base)
    throw EStreamError(WithSystemReason("Seek error on \"" + FDestName + "\"", EINVAL), EINVAL);
  FPosition = Base + Offset;
  return FPosition;
}

std::int64_t TExtractedFile::Size() {
  struct stat Info {};
  if (::fstat(FHandle, &Info) != 0) ThrowSystemError<EStreamError>("Cannot examine \"" + FDestName + "\"");
  return Info.st_size;
}

void TExtractedFile::SetSize(std::int64_t NewSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) FailWrite("Cannot resize");
}

bool HasUnnamedFiles(int FolderHandle) {
  const int Handle = CreateUnnamed(FolderHandle, 0600);
  if (Handle < 0) return false;
  ::close(Handle);
  return true;
}

int WriteUnnamedFile(int FolderHandle, std::uint32_t Mode, std::time_t LastWrite, const void* Data, std::size_t Size) {
  const int Handle = CreateUnnamed(FolderHandle, Mode);
  if (Handle < 0) return -1;
  const auto* Bytes = static_cast<const std::uint8_t*>(Data);
  for (std::size_t Done = 0; Done < Size;) {
    const ssize_t Put = ::pwrite(Handle, Bytes + Done, Size - Done, static_cast<off_t>(Done));
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0) {
      ::close(Handle);
      return -1;
    }
    Done += static_cast<std::size_t>(Put);
  }
  if (!SetLastWrite(Handle, LastWrite)) {
    ::close(Handle);
    return -1;
  }
  return Handle;
}

std::uint32_t ExtractedFileMode(std::int32_t Attr, mode_t Mask) {
  const std::uint32_t Stored = static_cast<std::uint32_t>(Attr) >> kPosixModeShift;
  // Only a stored mode of a regular file counts: Windows also sets bits above
  // the low 16 (recall-on-access, pinned ...), and they are no permissions.
  const std::uint32_t Mode = (Stored & S_IFMT) == S_IFREG ? Stored & 0777u : (Attr & faReadOnly) != 0 ? 0444u : 0666u;
  return Mode & ~static_cast<std::uint32_t>(Mask);
}

void RemoveStalePartFiles(int FolderHandle) {
  const int Listed = ::dup(FolderHandle);
  if (Listed < 0) return;
  DIR* Listing = ::fdopendir(Listed);
  if (Listing == nullptr) {
    ::close(Listed);
    return;
  }
  const long Self = OwnProcessId();
  while (const dirent* Entry = ::readdir(Listing)) {
    const long Owner = TempNameOwner(Entry->d_name);
    if (Owner == 0 || Owner == Self || IsProcessRunning(Owner)) continue;
    struct stat Info {};
    // Only what such a process made: a regular file of this user.
    if (::fstatat(FolderHandle, Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Info.st_mode) &&
        Info.st_uid == ::getuid())
      (void)::unlinkat(FolderHandle, Entry->d_name, 0);  // one that stays is tried again next time
  }
  ::closedir(Listing);
}

}  // namespace zindora::detail
