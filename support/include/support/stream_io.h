// Little-endian primitives in which every header and entry field is written.
// They pass the stream's EReadError/EWriteError on unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "support/file_stream.h"

namespace zindora {

[[nodiscard]] std::int32_t ReadInt32(TStream& Stream);
void WriteInt32(TStream& Stream, std::int32_t Value);
[[nodiscard]] std::uint16_t ReadInt16(TStream& Stream);
void WriteInt16(TStream& Stream, std::uint16_t Value);
[[nodiscard]] std::uint8_t ReadByte(TStream& Stream);
void WriteByte(TStream& Stream, std::uint8_t Value);
// 10-byte x87 extended real, narrowed to / widened from a double.
[[nodiscard]] double ReadExtended(TStream& Stream);
void WriteExtended(TStream& Stream, double Value);

// An Int32 byte count, then the bytes. A negative count, or one larger than
// MaxLength, raises EReadError: a damaged record must not make us allocate
// gigabytes.
inline constexpr std::int32_t kMaxCountedStringLength = 64 * 1024 * 1024;
[[nodiscard]] std::string ReadCountedString(TStream& Stream, std::int32_t MaxLength = kMaxCountedStringLength);
void WriteCountedString(TStream& Stream, const std::string& Value);

// Little-endian loads and stores on raw buffers, for records parsed in memory.
[[nodiscard]] inline std::uint32_t LoadUInt32(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
         static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}
[[nodiscard]] inline std::uint16_t LoadUInt16(const std::uint8_t* Bytes) {
  return static_cast<std::uint16_t>(Bytes[0] | Bytes[1] << 8);
}
inline void StoreUInt32(std::uint8_t* Bytes, std::uint32_t Value) {
  for (int Index = 0; Index < 4; ++Index) Bytes[Index] = static_cast<std::uint8_t>(Value >> (8 * Index));
}
inline void StoreUInt16(std::uint8_t* Bytes, std::uint16_t Value) {
  Bytes[0] = static_cast<std::uint8_t>(Value);
  Bytes[1] = static_cast<std::uint8_t>(Value >> 8);
}

}  // namespace zindora
