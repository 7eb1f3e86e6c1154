/*
 * Tests BlockCRC against fixed check values and against a slow byte-at-a-time reference. It also
 * tests the helpers that pack a block's length with its compressed flag and compute the
 * compression ratio. Only StoredChecksum inverts the running value. The other tests compare raw
 * values, so seeds and chaining can be checked without the final inversion.
 */
#include "support/block_crc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zindora {
namespace {

std::uint32_t StoredChecksum(const std::string& Data) { return ~BlockCRC(kBlockCRCSeed, Data.data(), Data.size()); }

// The checksum exactly as defined, one byte at a time: the word at byte
// offset (c ^ d) & 0xFF of the CRC-32 table's little-endian image.
std::uint32_t ReferenceBlockCRC(std::uint32_t Crc, const std::vector<std::uint8_t>& Data, std::size_t Length) {
  // The table is built bit by bit from the reflected CRC-32 polynomial 0xEDB88320 and stored as
  // 256 little-endian four-byte words. The three extra zero bytes let offset 255 read bytes 255 to
  // 258.
  static const auto kImage = [] {
    std::array<std::uint8_t, 1024 + 3> Image{};
    for (std::uint32_t Index = 0; Index < 256; ++Index) {
      std::uint32_t Entry = Index;
      for (int Round = 0; Round < 8; ++Round) Entry = (Entry >> 1) ^ ((Entry & 1u) ? 0xEDB88320u : 0u);
      for (std::size_t Byte = 0; Byte < 4; ++Byte)
        Image[Index * 4 + Byte] = static_cast<std::uint8_t>(Entry >> (8 * Byte));
    }
    return Image;
  }();
  for (std::size_t Index = 0; Index < Length; ++Index) {
    // This is a byte offset, not a table index, so most words straddle two entries. Offset 5 takes
    // the three high bytes of entry 1 and the low byte of entry 2, where plain CRC-32 would use
    // entry 5.
    const std::size_t Offset = (Crc ^ Data[Index]) & 0xFFu;
    std::uint32_t Word = 0;
    for (std::size_t Byte = 0; Byte < 4; ++Byte) Word |= std::uint32_t{kImage[Offset + Byte]} << (8 * Byte);
    Crc = (Crc >> 8) ^ Word;
  }
  return Crc;
}

TEST(BlockCRC, GivesTheFormatsCheckValues) {
  EXPECT_EQ(StoredChecksum(""), 0x00000000u);
  EXPECT_EQ(StoredChecksum("abc"), 0x932BC606u);
  EXPECT_EQ(StoredChecksum("123456789"), 0x1B948A57u);
}

TEST(BlockCRC, IsNotPlainCrc32) {
  // CRC-32 of "123456789" is 0xCBF43926; the offset lookup must differ.
  EXPECT_NE(StoredChecksum("123456789"), 0xCBF43926u);
}

TEST(BlockCRC, MatchesTheByteWiseDefinitionAtEveryLength) {
  std::mt19937 Random(20261213);
  std::vector<std::uint8_t> Data(4096);
  for (auto& Byte : Data) Byte = static_cast<std::uint8_t>(Random());
  for (std::size_t Length = 0; Length <= Data.size(); ++Length) {
    // Even lengths use the format seed and odd lengths a fresh random seed. Because every length
    // from 0 to 4096 runs, every tail length is met.
    const std::uint32_t Seed = Length % 2 == 0 ? kBlockCRCSeed : static_cast<std::uint32_t>(Random());
    ASSERT_EQ(BlockCRC(Seed, Data.data(), Length), ReferenceBlockCRC(Seed, Data, Length))
        << "length " << Length << " seed " << Seed;
  }
}

TEST(BlockCRC, MatchesTheByteWiseDefinitionOnSkewedData) {
  // Runs of one value and every seed byte set drive the indexes through
  // the same few table words over and over.
  const std::vector<std::vector<std::uint8_t>> Inputs = {std::vector<std::uint8_t>(1000, 0x00),
                                                         std::vector<std::uint8_t>(1000, 0xFF),
                                                         std::vector<std::uint8_t>(1000, 0x5C)};
  for (const std::uint32_t Seed : {0x00000000u, 0xFFFFFFFFu, 0x80000001u, 0x01020304u})
    for (const auto& Input : Inputs)
      for (const std::size_t Length : {std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{1000}})
        EXPECT_EQ(BlockCRC(Seed, Input.data(), Length), ReferenceBlockCRC(Seed, Input, Length))
            << "seed " << Seed << " byte " << int{Input[0]} << " length " << Length;
}

TEST(BlockCRC, ReturnsTheSeedForNoData) {
  // A null pointer returns the seed unchanged even with a nonzero length, and so does a zero
  // length.
  EXPECT_EQ(BlockCRC(0x12345678u, nullptr, 10), 0x12345678u);
  EXPECT_EQ(BlockCRC(0x12345678u, "abc", 0), 0x12345678u);
}

TEST(BlockCRC, RunsAcrossPieces) {
  const std::string Data = "The quick brown fox jumps over the lazy dog";
  const std::uint32_t Whole = BlockCRC(kBlockCRCSeed, Data.data(), Data.size());
  const std::uint32_t Head = BlockCRC(kBlockCRCSeed, Data.data(), 10);
  // The raw result over the first 10 bytes, used as the seed for the other 33, must equal one call
  // over all 43 bytes.
  EXPECT_EQ(BlockCRC(Head, Data.data() + 10, Data.size() - 10), Whole);
}

TEST(BlockLength, PacksTheSignAsTheCompressedFlag) {
  EXPECT_EQ(PackBlockLength(true, 100), 100);
  EXPECT_EQ(PackBlockLength(false, 100), -100);
  const struct {
    std::int32_t Stored;
    bool IsCompressed;
    std::int32_t Length;
  } Rows[] = {{100, true, 100}, {-100, false, 100}, {0, true, 0}, {INT32_MIN, false, INT32_MAX}};
  for (const auto& Row : Rows) {
    const TBlockLength Unpacked = UnpackBlockLength(Row.Stored);
    EXPECT_EQ(Unpacked.IsCompressed, Row.IsCompressed) << Row.Stored;
    EXPECT_EQ(Unpacked.Length, Row.Length) << Row.Stored;
  }
}

TEST(CompressionRatio, IsThePercentSavedRounded) {
  // Stored as a percent of uncompressed is subtracted from 100 and rounded, and the result is 0
  // when nothing is saved. For example, 3/1 gives 100 - 33.33 = 66.67, which rounds to 67.
  const struct {
    std::int64_t Uncompressed, Stored;
    std::int32_t Ratio;
  } Rows[] = {
      {1000, 250, 75}, {1000, 1000, 0}, {1000, 1500, 0},  // larger when stored
      {0, 10, 0},      {-5, 1, 0},      {3, 1, 67},       // 33.33 saved rounds
      {200, 1, 100},                                      // 0.5 % stored: halves round to even
      {200, 3, 98},                                       // 1.5 % stored rounds to 2
  };
  for (const auto& Row : Rows)
    EXPECT_EQ(CompressionRatio(Row.Uncompressed, Row.Stored), Row.Ratio) << Row.Uncompressed << "/" << Row.Stored;
}

}  // namespace
}  // namespace zindora
