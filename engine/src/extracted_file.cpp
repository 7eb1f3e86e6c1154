#include "extracted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "engine/file_attributes.h"
#include "support/native_path.h"

namespace zindora::detail {

namespace {

constexpr int kTempNameAttempts = 100;

std::string SystemReason() { return std::strerror(errno); }

std::string TempNameBeside(const std::string& DestName) {
  thread_local std::mt19937 Generator{std::random_device{}()};
  char Suffix[16];
  std::snprintf(Suffix, sizeof Suffix, "%08x", static_cast<unsigned>(Generator()));
  return ExtractFolder(DestName) + ".zindora-" + Suffix + ".part";
}

bool IsRegularFile(int Handle) {
  struct stat Info {};
  return ::fstat(Handle, &Info) == 0 && S_ISREG(Info.st_mode);
}

// Opens an existing file for writing without following a link and without
// blocking on a FIFO planted there; -1 with errno on failure.
int OpenForWriting(const std::string& Name) {
  return ::open(Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

void AddOwnerWriteBit(const std::string& Name) {
  const int Handle = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Handle < 0) return;  // the reopen below reports it
  struct stat Info {};
  if (::fstat(Handle, &Info) == 0 && S_ISREG(Info.st_mode)) (void)::fchmod(Handle, Info.st_mode | S_IWUSR);
  ::close(Handle);
}

// The mode new files get: 0666 less the umask. The umask can only be read by
// setting it; the short-lived value is the stricter one.
std::uint32_t DefaultFileMode() {
  const mode_t Mask = ::umask(077);
  ::umask(Mask);
  return 0666u & ~static_cast<std::uint32_t>(Mask);
}

}  // namespace

TExtractedFile::TExtractedFile(std::string DestName, std::string TempName, int Handle)
    : FDestName(std::move(DestName)), FTempName(std::move(TempName)), FHandle(Handle) {}

std::unique_ptr<TExtractedFile> TExtractedFile::CreateFor(const std::string& DestName) {
  for (int Attempt = 0; Attempt < kTempNameAttempts; ++Attempt) {
    std::string TempName = TempNameBeside(DestName);
    const int Handle = ::open(TempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Handle >= 0) return std::unique_ptr<TExtractedFile>(new TExtractedFile(DestName, std::move(TempName), Handle));
    if (errno != EEXIST) break;
  }
  throw EFOpenError("Cannot create a file beside \"" + DestName + "\". " + SystemReason());
}

std::unique_ptr<TExtractedFile> TExtractedFile::OpenExisting(const std::string& DestName) {
  int Handle = OpenForWriting(DestName);
  if (Handle < 0 && errno == EACCES) {
    AddOwnerWriteBit(DestName);
    Handle = OpenForWriting(DestName);
  }
  if (Handle < 0) throw EFOpenError("Cannot open file \"" + DestName + "\". " + SystemReason());
  auto File = std::unique_ptr<TExtractedFile>(new TExtractedFile(DestName, "", Handle));
  if (!IsRegularFile(Handle)) throw EFOpenError("Cannot open file \"" + DestName + "\": not a regular file");
  return File;
}

TExtractedFile::~TExtractedFile() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FTempName.empty()) ::unlink(FTempName.c_str());
}

void TExtractedFile::Commit(TDateTime Date, std::optional<std::uint32_t> Mode) {
  const std::time_t LastWrite = DateTimeToUnixTime(Date);
  if (LastWrite != -1) {
    const timespec Times[2] = {{0, UTIME_OMIT}, {LastWrite, 0}};
    if (::futimens(FHandle, Times) != 0) FailWrite("Cannot set the date of");
  }
  if (Mode && ::fchmod(FHandle, static_cast<mode_t>(*Mode)) != 0) FailWrite("Cannot set the mode of");
  if (FTempName.empty()) {
    if (::close(std::exchange(FHandle, -1)) != 0) FailWrite("Cannot close");
    return;
  }
  // No flush before the rename: ext4 orders a rename over an existing file
  // after its data, and flushing each file made extracting over existing
  // files many times slower. The archive, not the extracted copy, is what
  // must stay whole.
  if (::close(std::exchange(FHandle, -1)) != 0) FailWrite("Cannot close");
  if (::rename(FTempName.c_str(), FDestName.c_str()) != 0) FailWrite("Cannot move the extracted data to");
  FTempName.clear();
}

void TExtractedFile::FailWrite(const std::string& What) const {
  throw EWriteError(What + " \"" + FDestName + "\": " + SystemReason());
}

std::size_t TExtractedFile::Read(void* Buffer, std::size_t Count) {
  ssize_t Got = 0;
  while ((Got = ::read(FHandle, Buffer, Count)) < 0)
    if (errno != EINTR) throw EReadError("Read error on \"" + FDestName + "\": " + SystemReason());
  return static_cast<std::size_t>(Got);
}

std::size_t TExtractedFile::Write(const void* Buffer, std::size_t Count) {
  ssize_t Put = 0;
  while ((Put = ::write(FHandle, Buffer, Count)) < 0)
    if (errno != EINTR) FailWrite("Write error on");
  return static_cast<std::size_t>(Put);
}

std::int64_t TExtractedFile::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == TSeekOrigin::Beginning ? SEEK_SET : Origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t Result = ::lseek(FHandle, static_cast<off_t>(Offset), Whence);
  if (Result < 0) throw EStreamError("Seek error on \"" + FDestName + "\": " + SystemReason());
  return Result;
}

std::int64_t TExtractedFile::Size() {
  struct stat Info {};
  if (::fstat(FHandle, &Info) != 0) throw EStreamError("Cannot examine \"" + FDestName + "\": " + SystemReason());
  return Info.st_size;
}

void TExtractedFile::SetSize(std::int64_t NewSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) FailWrite("Cannot resize");
}

std::uint32_t ExtractedFileMode(std::int32_t Attr) {
  const std::uint32_t Stored = static_cast<std::uint32_t>(Attr) >> kPosixModeShift;
  // Only a stored mode of a regular file counts: Windows also sets bits above
  // the low 16 (recall-on-access, pinned ...), and they are no permissions.
  if ((Stored & S_IFMT) == S_IFREG) return Stored & 0777u;
  const std::uint32_t Mode = DefaultFileMode();
  return (Attr & faReadOnly) != 0 ? Mode & ~0222u : Mode;
}

}  // namespace zindora::detail
