/*
 * Implements byte streams over a file descriptor and over memory. TStream's ReadBuffer,
 * WriteBuffer and CopyFrom call the subclasses' Read and Write in a loop until every byte is
 * moved, and throw when one returns 0. TFileStream keeps its own position and uses pread and
 * pwrite at it, serving small reads from a read-ahead buffer and caching the size while FUnchanged
 * is set. Any write or resize drops both caches. TMemoryStream grows its vector as writes need.
 */
#include "support/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace zindora {

namespace {

// Create truncates an existing file; OpenOrCreate keeps its contents.
int OpenFlags(TFileMode Mode) {
  switch (Mode) {
    case TFileMode::Read:
      return O_RDONLY;
    case TFileMode::ReadWrite:
      return O_RDWR;
    case TFileMode::Create:
      return O_RDWR | O_CREAT | O_TRUNC;
    case TFileMode::OpenOrCreate:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

void TStream::ReadBuffer(void* Buffer, std::size_t Count) {
  auto* Target = static_cast<std::uint8_t*>(Buffer);
  while (Count > 0) {
    const std::size_t Got = Read(Target, Count);
    if (Got == 0) throw EReadError("Stream read error: " + Describe() + " ends early");
    Target += Got;
    Count -= Got;
  }
}

void TStream::WriteBuffer(const void* Buffer, std::size_t Count) {
  const auto* Source = static_cast<const std::uint8_t*>(Buffer);
  while (Count > 0) {
    const std::size_t Put = Write(Source, Count);
    if (Put == 0) throw EWriteError("Stream write error: " + Describe());
    Source += Put;
    Count -= Put;
  }
}

void TStream::CopyFrom(TStream& Source, std::int64_t Count) {
  // Copies in 64 KiB steps. A source that ends before Count bytes throws from ReadBuffer after
  // earlier steps are already written.
  std::array<std::uint8_t, 65536> Chunk{};
  while (Count > 0) {
    const auto Step = static_cast<std::size_t>(std::min<std::int64_t>(Count, Chunk.size()));
    Source.ReadBuffer(Chunk.data(), Step);
    WriteBuffer(Chunk.data(), Step);
    Count -= static_cast<std::int64_t>(Step);
  }
}

TFileStream::TFileStream(std::string FileName, TFileMode Mode) : FFileName(std::move(FileName)) {
  // 0644 applies only to a file this call creates, and the process umask still masks it.
  FHandle = ::open(FFileName.c_str(), OpenFlags(Mode) | O_CLOEXEC, 0644);
  if (FHandle < 0) ThrowSystemError<EFOpenError>("Cannot open file \"" + FFileName + "\"");
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// Reads and writes name their position, so that moving costs no system call.
std::size_t TFileStream::Read(void* Buffer, std::size_t Count) {
  // Reads of kReadAheadSize or more bypass the buffer and go straight to the file.
  const std::size_t Got =
      FUnchanged && Count < kReadAheadSize ? ReadAhead(Buffer, Count) : ReadAt(Buffer, Count, FPosition);
  FPosition += static_cast<std::int64_t>(Got);
  return Got;
}

// A position outside the buffered window refills the buffer from that position. At end of file the
// refill reads 0 bytes, so Offset and Got are 0 and the read reports end of file.
std::size_t TFileStream::ReadAhead(void* Buffer, std::size_t Count) {
  const bool InBuffer =
      FPosition >= FReadAheadStart && FPosition < FReadAheadStart + static_cast<std::int64_t>(FReadAheadLength);
  if (!InBuffer) {
    FReadAhead.resize(kReadAheadSize);
    FReadAheadLength = 0;  // a failed read leaves nothing stale behind
    FReadAheadStart = FPosition;
    FReadAheadLength = ReadAt(FReadAhead.data(), FReadAhead.size(), FPosition);
  }
  const auto Offset = static_cast<std::size_t>(FPosition - FReadAheadStart);
  const std::size_t Got = std::min(Count, FReadAheadLength - Offset);
  std::memcpy(Buffer, FReadAhead.data() + Offset, Got);
  return Got;
}

std::size_t TFileStream::ReadAt(void* Buffer, std::size_t Count, std::int64_t Position) {
  for (;;) {
    const ssize_t Got = ::pread(FHandle, Buffer, Count, static_cast<off_t>(Position));
    if (Got >= 0) return static_cast<std::size_t>(Got);
    // A read interrupted by a signal is retried; any other error throws.
    if (errno != EINTR) ThrowSystemError<EReadError>("Read error on \"" + FFileName + "\"");
  }
}

std::size_t TFileStream::Write(const void* Buffer, std::size_t Count) {
  ForgetReadAhead();
  for (;;) {
    const ssize_t Put = ::pwrite(FHandle, Buffer, Count, static_cast<off_t>(FPosition));
    if (Put >= 0) {
      FPosition += Put;
      return static_cast<std::size_t>(Put);
    }
    if (errno != EINTR) ThrowSystemError<EWriteError>("Write error on \"" + FFileName + "\"");
  }
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  // The position is only kept here: a directory walk asks for it and moves
  // it for every entry.
  const std::int64_t Base = Origin == TSeekOrigin::Beginning ? 0 : Origin == TSeekOrigin::Current ? FPosition : Size();
  // Rejects a result below 0 or past the int64 maximum before adding, so the sum cannot overflow:
  // from position 100, an offset of -150 throws.
  if (Offset < -Base || Offset > std::numeric_limits<std::int64_t>::max() - Base)
    throw EStreamError(WithSystemReason("Seek error on \"" + FFileName + "\"", EINVAL), EINVAL);
  FPosition = Base + Offset;
  return FPosition;
}

void TFileStream::ForgetReadAhead() {
  FReadAheadLength = 0;
  FKnownSize = -1;
}

std::int64_t TFileStream::Size() {
  if (FKnownSize >= 0) return FKnownSize;
  struct stat Info {};
  if (::fstat(FHandle, &Info) != 0) ThrowSystemError<EStreamError>("Cannot read the size of \"" + FFileName + "\"");
  // The size is cached only while FUnchanged holds; otherwise each call asks fstat.
  if (FUnchanged) FKnownSize = Info.st_size;
  return Info.st_size;
}

void TFileStream::SetSize(std::int64_t NewSize) {
  ForgetReadAhead();
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    ThrowSystemError<EWriteError>("Cannot resize \"" + FFileName + "\"");
}

void TFileStream::Flush() {
  if (::fdatasync(FHandle) != 0) ThrowSystemError<EWriteError>("Cannot flush \"" + FFileName + "\"");
}

std::size_t TMemoryStream::Read(void* Buffer, std::size_t Count) {
  if (FPosition >= FData.size()) return 0;
  const std::size_t Step = std::min(Count, FData.size() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, Step);
  FPosition += Step;
  return Step;
}

std::size_t TMemoryStream::Write(const void* Buffer, std::size_t Count) {
  // Writing past the end grows the vector, and resize zero-fills any gap left by an earlier seek
  // beyond the end.
  if (FPosition + Count > FData.size()) FData.resize(FPosition + Count);
  std::memcpy(FData.data() + FPosition, Buffer, Count);
  FPosition += Count;
  return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const std::int64_t Base = Origin == TSeekOrigin::Beginning ? 0
                            : Origin == TSeekOrigin::Current ? static_cast<std::int64_t>(FPosition)
                                                             : Size();
  const std::int64_t Target = Base + Offset;
  // Seeking past the end is allowed; Read then returns 0.
  if (Target < 0) throw EStreamError("Seek before the start of a memory stream");
  FPosition = static_cast<std::size_t>(Target);
  return Target;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
  FData.resize(static_cast<std::size_t>(NewSize));
  // Shrinking below the position moves the position to the new end.
  FPosition = std::min(FPosition, FData.size());
}

}  // namespace zindora
