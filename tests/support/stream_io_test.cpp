#include "support/stream_io.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(Stream.Data(), Bytes({0x38, 0x12, 0, 0, 0xEF, 0xBE, 0x16, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0,  //
                                  0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));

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

TEST(FileStream, CopiesBetweenStreamsAndResizes) {
  testing::TTempFolder Folder;
  TMemoryStream Source(std::vector<std::uint8_t>(100000, 0x5A));
  TFileStream Target(Folder / "copy.bin", TFileMode::Create);
  Target.CopyFrom(Source, 70000);
  EXPECT_EQ(Target.Size(), 70000);
  Target.SetSize(10);
  EXPECT_EQ(Target.Size(), 10);
  EXPECT_THROW(Target.CopyFrom(Source, 40000), EReadError);  // only 30000 left
}

}  // namespace
}  // namespace zindora
