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

constexpr auto kTableImage = MakeTableImage();

// W(i): the little-endian word starting at byte offset i of the table image.
constexpr std::array<std::uint32_t, 256> MakeOffsetWords() {
  std::array<std::uint32_t, 256> Words{};
  for (std::size_t Offset = 0; Offset < 256; ++Offset)
    for (std::size_t Byte = 0; Byte < 4; ++Byte)
      Words[Offset] |= std::uint32_t{kTableImage[Offset + Byte]} << (8 * Byte);
  return Words;
}

constexpr auto kOffsetWords = MakeOffsetWords();

std::uint32_t ByteSteps(std::uint32_t Crc, const std::uint8_t* Bytes, std::size_t Length) {
  for (std::size_t Index = 0; Index < Length; ++Index) Crc = (Crc >> 8) ^ kOffsetWords[(Crc ^ Bytes[Index]) & 0xFFu];
  return Crc;
}

// Two bytes per dependent lookup.
//
// Byte by byte, every table index waits for the previous lookup. Written
// over the indexes alone, with Wj(i) for byte j of W(i) and d for data:
//   i[k+1] = W0(i[k]) ^ W1(i[k-1]) ^ W2(i[k-2]) ^ W3(i[k-3]) ^ d[k+1]
// W is not linear, but W0(4q + r) is byte r of table entry q, and the table
// is linear in q. So W0(x) is one of four candidates that are linear in x,
// selected by x % 4, which is linear too. A "step word" carries for a byte x
// the candidates (high half), 8 * (x % 4) (the shift that selects among
// them) and x itself (bits 16..23). XOR-ing the step words of the terms of
// i[k+1] yields i[k+1] in bits 16..23 and, after that shift, W0(i[k+1]);
// the other terms of i[k+2] ride along in every candidate byte. One XOR of
// table words thus gives both following indexes.
using TStepWord = std::uint64_t;

constexpr int kNextIndexShift = 16;
constexpr int kCandidatesShift = 32;
// Part of the index-k term only, so it appears once in every sum: it moves
// the selected candidate down to bit 0.
constexpr TStepWord kSelectBias = kCandidatesShift;
// Enough for two pairs, so that the four indexes the result is built from
// all belong to data bytes.
constexpr std::size_t kMinPairedLength = 7;

constexpr TStepWord StepWordOf(std::uint32_t Byte) {
  TStepWord Candidates = 0;
  for (std::uint32_t Candidate = 0; Candidate < 4; ++Candidate)
    Candidates |= TStepWord{kTableImage[(Byte & ~3u) + Candidate]} << (8 * Candidate);
  return Candidates << kCandidatesShift | TStepWord{Byte} << kNextIndexShift | (Byte & 3u) * 8;
}

// A byte that enters the index after next: added to every candidate alike.
constexpr TStepWord InEveryCandidate(std::uint32_t Byte) { return TStepWord{Byte * 0x01010101u} << kCandidatesShift; }

constexpr std::uint32_t OffsetWordByte(std::size_t Index, std::size_t Byte) {
  return (kOffsetWords[Index] >> (8 * Byte)) & 0xFFu;
}

struct TStepTables {
  // ByAge[a][i]: what index i, used a bytes before byte k, adds to the sum.
  std::array<std::array<TStepWord, 256>, 4> ByAge;
  std::array<TStepWord, 256> NextData;       // data byte k + 1
  std::array<TStepWord, 256> AfterNextData;  // data byte k + 2
};

constexpr TStepTables MakeStepTables() {
  TStepTables Tables{};
  for (std::uint32_t Value = 0; Value < 256; ++Value) {
    for (std::size_t Age = 0; Age < 4; ++Age) {
      TStepWord Word = StepWordOf(OffsetWordByte(Value, Age));
      if (Age < 3) Word ^= InEveryCandidate(OffsetWordByte(Value, Age + 1));
      Tables.ByAge[Age][Value] = Word;
    }
    Tables.ByAge[0][Value] ^= kSelectBias;
    Tables.NextData[Value] = StepWordOf(Value);
    Tables.AfterNextData[Value] = InEveryCandidate(Value);
  }
  return Tables;
}

constexpr TStepTables kStepTables = MakeStepTables();

std::uint32_t PairedSteps(std::uint32_t Seed, const std::uint8_t* Bytes, std::size_t Length) {
  const auto& ByAge = kStepTables.ByAge;
  const auto& NextData = kStepTables.NextData;
  const auto& AfterNextData = kStepTables.AfterNextData;
  // The seed's bytes enter the indexes of bytes 0..3 like data. Before byte 0
  // there is no index; index 0 stands in for it, as W(0) is 0.
  std::size_t Current = (Seed ^ Bytes[0]) & 0xFFu;
  std::size_t OneBack = 0;
  std::size_t TwoBack = 0;
  std::size_t ThreeBack = 0;
  // Terms that do not wait for the last two indexes, summed a pair ahead.
  TStepWord Older = NextData[(Bytes[1] ^ Seed >> 8) & 0xFFu] ^ AfterNextData[(Bytes[2] ^ Seed >> 16) & 0xFFu];
  const auto Advance = [&](std::uint32_t NextByte, std::uint32_t AfterNextByte) {
    const TStepWord Sum = ByAge[0][Current] ^ ByAge[1][OneBack] ^ Older;
    Older = ByAge[2][Current] ^ ByAge[3][OneBack] ^ NextData[NextByte] ^ AfterNextData[AfterNextByte];
    ThreeBack = OneBack;
    TwoBack = Current;
    OneBack = (Sum >> kNextIndexShift) & 0xFFu;
    Current = (Sum >> (Sum & 63u)) & 0xFFu;
  };
  Advance((Bytes[3] ^ Seed >> 24) & 0xFFu, Bytes[4]);
  std::size_t Position = 2;  // the byte Current indexes
  for (; Position + 4 < Length; Position += 2) Advance(Bytes[Position + 3], Bytes[Position + 4]);
  // The running value after byte Position is made of the last four lookups
  // alone: the seed has been shifted out.
  const std::uint32_t Crc =
      kOffsetWords[Current] ^ kOffsetWords[OneBack] >> 8 ^ kOffsetWords[TwoBack] >> 16 ^ kOffsetWords[ThreeBack] >> 24;
  return ByteSteps(Crc, Bytes + Position + 1, Length - Position - 1);
}

}  // namespace

std::uint32_t BlockCRC(std::uint32_t Seed, const void* Data, std::size_t Length) {
  if (Data == nullptr || Length == 0) return Seed;
  const auto* Bytes = static_cast<const std::uint8_t*>(Data);
  return Length < kMinPairedLength ? ByteSteps(Seed, Bytes, Length) : PairedSteps(Seed, Bytes, Length);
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
  const double Percent =
      std::nearbyint(static_cast<double>(StoredSize) * 100.0 / static_cast<double>(UncompressedSize));
  const auto Ratio = static_cast<std::int64_t>(100 - Percent);
  return Ratio < 0 ? 0 : static_cast<std::int32_t>(Ratio);
}

}  // namespace zindora
