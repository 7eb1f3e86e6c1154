// Byte streams the archive code reads and writes through.
//
// TStream is the abstract stream (position, size, read, write); TFileStream
// is a file on disk, TMemoryStream a growable buffer (fuzzing, tests, solid
// work buffers). ReadBuffer/WriteBuffer raise EReadError/EWriteError on a
// short transfer, so the little-endian primitives in stream_io.h never
// return partial values.
//
// A stream is used by one thread at a time. TFileStream owns its descriptor
// and closes it on destruction.
//
//   zindora::TFileStream Out("box.diz", zindora::TFileMode::Create);
//   zindora::WriteInt32(Out, 4664);
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/system_error.h"

namespace zindora {

// Raised by streams; the message names the file and the cause. SystemError
// is the errno of the system call that failed, 0 when none did: callers
// that raise a message of their own add its reason (WithSystemReason).
class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const std::string& Message, int SystemError = 0)
      : std::runtime_error(Message), FSystemError(SystemError) {}
  [[nodiscard]] int SystemError() const { return FSystemError; }

 private:
  int FSystemError;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Raises E with Text and the reason of the system call that just failed.
template <typename E>
[[noreturn]] void ThrowSystemError(const std::string& Text) {
  const int Error = errno;
  throw E(WithSystemReason(Text, Error), Error);
}

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to Count bytes; returns how many were read (0 at the end).
  [[nodiscard]] virtual std::size_t Read(void* Buffer, std::size_t Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  [[nodiscard]] virtual std::size_t Write(const void* Buffer, std::size_t Count) = 0;
  // Moves the position and returns the new one.
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  [[nodiscard]] virtual std::int64_t Size() = 0;
  // Cuts or extends the stream to NewSize bytes.
  virtual void SetSize(std::int64_t NewSize) = 0;

  [[nodiscard]] std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(std::int64_t NewPosition) { Seek(NewPosition, TSeekOrigin::Beginning); }

  // Exactly Count bytes or EReadError.
  void ReadBuffer(void* Buffer, std::size_t Count);
  // Exactly Count bytes or EWriteError.
  void WriteBuffer(const void* Buffer, std::size_t Count);
  // Copies Count bytes from Source's position to this stream's position.
  void CopyFrom(TStream& Source, std::int64_t Count);

 protected:
  // Name used in error messages.
  [[nodiscard]] virtual std::string Describe() const = 0;
};

enum class TFileMode {
  Read,          // existing file, read only
  ReadWrite,     // existing file, read and write
  Create,        // created or truncated, read and write
  OpenOrCreate,  // created when missing, kept otherwise, read and write
};

class TFileStream final : public TStream {
 public:
  // Raises EFOpenError naming the file and the system's reason.
  TFileStream(std::string FileName, TFileMode Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  [[nodiscard]] std::size_t Read(void* Buffer, std::size_t Count) override;
  [[nodiscard]] std::size_t Write(const void* Buffer, std::size_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  [[nodiscard]] std::int64_t Size() override;
  void SetSize(std::int64_t NewSize) override;

  [[nodiscard]] const std::string& FileName() const { return FFileName; }
  [[nodiscard]] int Handle() const { return FHandle; }
  // Pushes written data to the device (fdatasync).
  void Flush();
  // Promises that nothing changes the file while this stream reads it (an
  // archive held under a shared lock): its size is then read once, and
  // small reads are served from a buffer filled kReadAheadSize bytes at a
  // time, so that walking many short records costs few system calls.
  void AssumeUnchanged() { FUnchanged = true; }

  static constexpr std::size_t kReadAheadSize = 64 * 1024;

 protected:
  [[nodiscard]] std::string Describe() const override { return FFileName; }

 private:
  std::string FFileName;
  // Reads at FPosition from the read-ahead buffer, refilled when needed.
  [[nodiscard]] std::size_t ReadAhead(void* Buffer, std::size_t Count);
  [[nodiscard]] std::size_t ReadAt(void* Buffer, std::size_t Count, std::int64_t Position);
  // A write through this stream itself breaks no promise, but what was
  // read ahead is out of date.
  void ForgetReadAhead();

  int FHandle = -1;
  std::int64_t FPosition = 0;  // where the next read or write goes; the handle's offset is unused
  bool FUnchanged = false;
  std::int64_t FKnownSize = -1;
  std::vector<std::uint8_t> FReadAhead;
  std::int64_t FReadAheadStart = 0;
  std::size_t FReadAheadLength = 0;
};

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> Data) : FData(std::move(Data)) {}

  [[nodiscard]] std::size_t Read(void* Buffer, std::size_t Count) override;
  [[nodiscard]] std::size_t Write(const void* Buffer, std::size_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  [[nodiscard]] std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t NewSize) override;

  [[nodiscard]] const std::vector<std::uint8_t>& Data() const { return FData; }

 protected:
  [[nodiscard]] std::string Describe() const override { return "memory stream"; }

 private:
  std::vector<std::uint8_t> FData;
  std::size_t FPosition = 0;
};

}  // namespace zindora
