// The archive's block checksum and the small numeric helpers of block records.
//
// BlockCRC is built on the CRC-32 table but looks the table up at byte
// offsets instead of word indexes, so it is not interchangeable with CRC-32;
// archives depend on this exact definition. Callers seed with 0xFFFFFFFF and
// store the complement:  Stored = ~BlockCRC(0xFFFFFFFF, Data, Length);
#pragma once

#include <cstddef>
#include <cstdint>

namespace zindora {

inline constexpr std::uint32_t kBlockCRCSeed = 0xFFFFFFFFu;

// Running checksum of Length bytes; a null Data or zero Length returns Seed.
[[nodiscard]] std::uint32_t BlockCRC(std::uint32_t Seed, const void* Data, std::size_t Length);

// Signed length at the head of a block record: +N compressed, -N raw.
[[nodiscard]] std::int32_t PackBlockLength(bool IsCompressed, std::int32_t Length);

struct TBlockLength {
  bool IsCompressed;  // a zero length reads back as compressed
  std::int32_t Length;
};
[[nodiscard]] TBlockLength UnpackBlockLength(std::int32_t Value);

// Percent saved: 100 - Stored*100/Uncompressed, rounded; 0 when
// Uncompressed <= 0 or when storing made the data larger.
[[nodiscard]] std::int32_t CompressionRatio(std::int64_t UncompressedSize, std::int64_t StoredSize);

}  // namespace zindora
