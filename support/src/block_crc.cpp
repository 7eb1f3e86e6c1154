#include "support/block_crc.h"

#include <array>
#include <cmath>
#include <limits>

namespace zindora {

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

// The CRC-32 table laid out as its 1024-byte little-endian image, with three
// spare bytes so that a word can be read at every byte offset 0..255.
constexpr std::array<std::uint8_t, 1024 + 3> MakeTableImage() {
  std::array<std::uint8_t, 1024 + 3> Image{};
  for (std::uint32_t Index = 0; Index < 256; ++Index) {
    std::uint32_t Entry = Index;
    for (int Round = 0; Round < 8; ++Round) Entry = (Entry & 1u) ? (Entry >> 1) ^ kReflectedPolynomial : Entry >> 1;
    for (int Byte = 0; Byte < 4; ++Byte) Image[Index * 4 + Byte] = static_cast<std::uint8_t>(Entry >> (8 * Byte));
  }
  return Image;
}

// W(i): the little-endian word starting at byte offset i of the table image.
constexpr std::array<std::uint32_t, 256> MakeOffsetWords() {
  constexpr auto Image = MakeTableImage();
  std::array<std::uint32_t, 256> Words{};
  for (std::size_t Offset = 0; Offset < 256; ++Offset)
    Words[Offset] = static_cast<std::uint32_t>(Image[Offset]) | static_cast<std::uint32_t>(Image[Offset + 1]) << 8 |
                    static_cast<std::uint32_t>(Image[Offset + 2]) << 16 |
                    static_cast<std::uint32_t>(Image[Offset + 3]) << 24;
  return Words;
}

constexpr auto kOffsetWords = MakeOffsetWords();

}  // namespace

std::uint32_t BlockCRC(std::uint32_t Seed, const void* Data, std::size_t Length) {
  if (Data == nullptr || Length == 0) return Seed;
  const auto* Bytes = static_cast<const std::uint8_t*>(Data);
  std::uint32_t Crc = Seed;
  for (std::size_t Index = 0; Index < Length; ++Index) Crc = (Crc >> 8) ^ kOffsetWords[(Crc ^ Bytes[Index]) & 0xFFu];
  return Crc;
}

std::int32_t PackBlockLength(bool IsCompressed, std::int32_t Length) { return IsCompressed ? Length : -Length; }

TBlockLength UnpackBlockLength(std::int32_t Value) {
  // -2^31 has no positive counterpart; saturating keeps it an over-long block
  // that readers reject instead of a negative length.
  if (Value == std::numeric_limits<std::int32_t>::min()) return {false, std::numeric_limits<std::int32_t>::max()};
  return {Value >= 0, Value >= 0 ? Value : -Value};
}

std::int32_t CompressionRatio(std::int64_t UncompressedSize, std::int64_t StoredSize) {
  if (UncompressedSize <= 0) return 0;
  // Halves round to even, as the rest of the engine's percentages do.
  const double Percent = std::nearbyint(static_cast<double>(StoredSize) * 100.0 / static_cast<double>(UncompressedSize));
  const auto Ratio = static_cast<std::int64_t>(100 - Percent);
  return Ratio < 0 ? 0 : static_cast<std::int32_t>(Ratio);
}

}  // namespace zindora
