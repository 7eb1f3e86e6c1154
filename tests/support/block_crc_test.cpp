#include "support/block_crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zindora {
namespace {

std::uint32_t StoredChecksum(const std::string& Data) { return ~BlockCRC(kBlockCRCSeed, Data.data(), Data.size()); }

TEST(BlockCRC, GivesTheFormatsCheckValues) {
  EXPECT_EQ(StoredChecksum(""), 0x00000000u);
  EXPECT_EQ(StoredChecksum("abc"), 0x932BC606u);
  EXPECT_EQ(StoredChecksum("123456789"), 0x1B948A57u);
}

TEST(BlockCRC, IsNotPlainCrc32) {
  // CRC-32 of "123456789" is 0xCBF43926; the offset lookup must differ.
  EXPECT_NE(StoredChecksum("123456789"), 0xCBF43926u);
}

TEST(BlockCRC, ReturnsTheSeedForNoData) {
  EXPECT_EQ(BlockCRC(0x12345678u, nullptr, 10), 0x12345678u);
  EXPECT_EQ(BlockCRC(0x12345678u, "abc", 0), 0x12345678u);
}

TEST(BlockCRC, RunsAcrossPieces) {
  const std::string Data = "The quick brown fox jumps over the lazy dog";
  const std::uint32_t Whole = BlockCRC(kBlockCRCSeed, Data.data(), Data.size());
  const std::uint32_t Head = BlockCRC(kBlockCRCSeed, Data.data(), 10);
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
