// Bounded random access to a program file and the little-endian field
// getters shared by the PE and ELF readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/file_stream.h"

namespace zindora::detail {

// Callers have checked that the field lies inside Data.
inline std::uint16_t Get16(std::span<const std::uint8_t> Data, std::size_t Offset) {
  return static_cast<std::uint16_t>(Data[Offset] | Data[Offset + 1] << 8);
}
inline std::uint32_t Get32(std::span<const std::uint8_t> Data, std::size_t Offset) {
  return static_cast<std::uint32_t>(Get16(Data, Offset)) | static_cast<std::uint32_t>(Get16(Data, Offset + 2)) << 16;
}
inline std::uint64_t Get64(std::span<const std::uint8_t> Data, std::size_t Offset) {
  return static_cast<std::uint64_t>(Get32(Data, Offset)) | static_cast<std::uint64_t>(Get32(Data, Offset + 4)) << 32;
}

// Refuses any range not wholly inside the file, so a hostile size can never
// drive an allocation past the file's own size. Raises EStreamError only
// when the file cannot be opened or read.
class TImageFile {
 public:
  explicit TImageFile(const std::string& FileName)
      : FStream(FileName, TFileMode::Read), FSize(static_cast<std::uint64_t>(FStream.Size())) {}

  [[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadAt(std::uint64_t Offset, std::size_t Count) {
    if (Offset > FSize || Count > FSize - Offset) return std::nullopt;
    std::vector<std::uint8_t> Bytes(Count);
    FStream.SetPosition(static_cast<std::int64_t>(Offset));
    FStream.ReadBuffer(Bytes.data(), Count);
    return Bytes;
  }

 private:
  TFileStream FStream;
  std::uint64_t FSize;
};

}  // namespace zindora::detail
