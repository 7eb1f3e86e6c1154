/*
 * Tests the little-endian field readers and writers over TMemoryStream and TFileStream: each Write
 * has a Read that must return the same value, and short or implausible input raises EReadError.
 * The TFileStream tests cover its read-ahead buffer once AssumeUnchanged has been called, later
 * reads seeing the stream's own writes, open errors that name the file, and CopyFrom and SetSize.
 */
#include "support/stream_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/temp_folder.h"

namespace zindora {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> Values) {
  std::vector<std::uint8_t> Result;
  for (const int Value : Values) Result.push_back(static_cast<std::uint8_t>(Value));
  return Result;
}

TEST(StreamIO, WritesLittleEndianFieldsByteForByte) {
  TMemoryStream Stream;
  WriteInt32(Stream, 4664);
  WriteInt16(Stream, 0xBEEF);
  WriteByte(Stream, 0x16);
  WriteCountedString(Stream, "ab");
  WriteCountedString(Stream, "");
  WriteExtended(Stream, 1.0);
  // 4664 is 0x1238, so it is written as 0x38 0x12 0 0. A counted string is a 4-byte length
  // followed by its bytes. Extended 1.0 is a mantissa with only its top bit set, followed by
  // exponent 0x3FFF, low byte first.
  EXPECT_EQ(Stream.Data(), Bytes({0x38, 0x12, 0, 0, 0xEF, 0xBE, 0x16, 2,    0,    0,   0, 'a', 'b', 0, 0, 0, 0,  //
                                  0,    0,    0, 0, 0,    0,    0,    0x80, 0xFF, 0x3F}));

  Stream.SetPosition(0);
  EXPECT_EQ(ReadInt32(Stream), 4664);
  EXPECT_EQ(ReadInt16(Stream), 0xBEEF);
  EXPECT_EQ(ReadByte(Stream), 0x16);
  EXPECT_EQ(ReadCountedString(Stream), "ab");
  EXPECT_EQ(ReadCountedString(Stream), "");
  EXPECT_EQ(ReadExtended(Stream), 1.0);
}

TEST(StreamIO, NegativeInt32RoundTrips) {
  TMemoryStream Stream;
  WriteInt32(Stream, -65536);
  Stream.SetPosition(0);
  EXPECT_EQ(ReadInt32(Stream), -65536);
}

TEST(StreamIO, ShortReadsRaiseReadErrors) {
  TMemoryStream Stream(Bytes({1, 2, 3}));
  EXPECT_THROW((void)ReadInt32(Stream), EReadError);

  TMemoryStream TruncatedString(Bytes({5, 0, 0, 0, 'a', 'b'}));
  EXPECT_THROW((void)ReadCountedString(TruncatedString), EReadError);
}

// 0xFFFFFFFF reads as -1 and 0x7FFFFFFF as the largest positive length, and both are refused. An
// explicit limit of 2 refuses a length of 3 even though the bytes are there.
TEST(StreamIO, ImplausibleStringLengthsAreRefusedBeforeAllocating) {
  TMemoryStream Negative(Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_THROW((void)ReadCountedString(Negative), EReadError);
  TMemoryStream Huge(Bytes({0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_THROW((void)ReadCountedString(Huge), EReadError);
  TMemoryStream OverLimit(Bytes({3, 0, 0, 0, 'a', 'b', 'c'}));
  EXPECT_THROW((void)ReadCountedString(OverLimit, 2), EReadError);
}

TEST(FileStream, ReadsBackWhatItWrote) {
  testing::TTempFolder Folder;
  const std::string Name = Folder / "data.bin";
  {
    TFileStream Out(Name, TFileMode::Create);
    WriteCountedString(Out, "hello");
    // 9 is the 4-byte length plus five characters. Leaving the scope closes Out before the file is
    // opened for reading.
    EXPECT_EQ(Out.Size(), 9);
  }
  TFileStream In(Name, TFileMode::Read);
  EXPECT_EQ(ReadCountedString(In), "hello");
  EXPECT_THROW((void)ReadByte(In), EReadError);
}

TEST(FileStream, MissingFileRaisesWithItsName) {
  testing::TTempFolder Folder;
  const std::string Name = Folder / "missing.diz";
  try {
    TFileStream In(Name, TFileMode::Read);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& Error) {
    EXPECT_NE(std::string(Error.what()).find(Name), std::string::npos) << Error.what();
  }
}

// Bytes that differ from one offset to the next, so that a read from the
// wrong place shows.
std::vector<std::uint8_t> Pattern(std::size_t Length) {
  std::vector<std::uint8_t> Data(Length);
  // With Index*7 alone the bytes would repeat every 256 offsets, because 7*256 is a multiple of
  // 256. The Index/251 term breaks that pattern, so offset 256 holds 1 where offset 0 holds 0.
  for (std::size_t Index = 0; Index < Length; ++Index) Data[Index] = static_cast<std::uint8_t>(Index * 7 + Index / 251);
  return Data;
}

TEST(FileStream, ReadingAheadGivesTheFileBytesWhereverTheReadsGo) {
  testing::TTempFolder Folder;
  const std::string Name = Folder / "records.bin";
  const std::vector<std::uint8_t> Data = Pattern(3 * TFileStream::kReadAheadSize + 1000);
  // The temporary stream is destroyed at the end of the statement, so the file is complete before
  // In opens it.
  TFileStream(Name, TFileMode::Create).WriteBuffer(Data.data(), Data.size());
  TFileStream In(Name, TFileMode::Read);
  In.AssumeUnchanged();
  constexpr std::int64_t Chunk = TFileStream::kReadAheadSize;
  // The reads cover a buffered hit, a seek backwards, a read larger than the buffer, and the last
  // 10 bytes of the file.
  const struct {
    std::int64_t Position;
    std::size_t Count;
  } Reads[] = {
      {0, 4},
      {4, 60},
      {Chunk - 3, 10},  // across the end of the buffer
      {10, 8},          // back before it
      {Chunk, Chunk},   // too large to go through it
      {2 * Chunk + 5, 1},
      {3 * Chunk + 990, 10},  // the last bytes
  };
  for (const auto& Read : Reads) {
    std::vector<std::uint8_t> Got(Read.Count);
    In.SetPosition(Read.Position);
    In.ReadBuffer(Got.data(), Got.size());
    EXPECT_TRUE(std::equal(Got.begin(), Got.end(), Data.begin() + Read.Position)) << "at " << Read.Position;
    EXPECT_EQ(In.Position(), Read.Position + static_cast<std::int64_t>(Read.Count));
  }
  EXPECT_EQ(In.Size(), static_cast<std::int64_t>(Data.size()));
  std::uint8_t Beyond[2];
  In.SetPosition(static_cast<std::int64_t>(Data.size()) - 1);
  // Starting at the last byte, a 2-byte read runs past the end and must throw.
  EXPECT_THROW(In.ReadBuffer(Beyond, sizeof Beyond), EReadError);
}

TEST(FileStream, ReadingAheadSeesWhatTheStreamItselfWrites) {
  testing::TTempFolder Folder;
  const std::string Name = Folder / "changed.bin";
  TFileStream Stream(Name, TFileMode::Create);
  Stream.WriteBuffer(Pattern(100).data(), 100);
  Stream.AssumeUnchanged();
  Stream.SetPosition(0);
  EXPECT_EQ(ReadInt32(Stream), static_cast<std::int32_t>(LoadUInt32(Pattern(4).data())));
  EXPECT_EQ(Stream.Size(), 100);
  Stream.SetPosition(0);
  // Overwriting offset 0 after it was read must replace the buffered bytes, and writing at offset
  // 100 grows the file to 104 bytes.
  WriteInt32(Stream, 4664);
  Stream.SetPosition(100);
  WriteInt32(Stream, 7);
  Stream.SetPosition(0);
  EXPECT_EQ(ReadInt32(Stream), 4664);
  EXPECT_EQ(Stream.Size(), 104);
}

TEST(FileStream, CopiesBetweenStreamsAndResizes) {
  testing::TTempFolder Folder;
  TMemoryStream Source(std::vector<std::uint8_t>(100000, 0x5A));
  TFileStream Target(Folder / "copy.bin", TFileMode::Create);
  Target.CopyFrom(Source, 70000);
  EXPECT_EQ(Target.Size(), 70000);
  Target.SetSize(10);
  EXPECT_EQ(Target.Size(), 10);
  // After 70000 bytes the source has 30000 left, so copying 40000 throws instead of copying less.
  EXPECT_THROW(Target.CopyFrom(Source, 40000), EReadError);  // only 30000 left
}

}  // namespace
}  // namespace zindora
