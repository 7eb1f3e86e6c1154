/*
 * Pins the on-disk archive layout. A newly created archive is only its 273-byte header, with fixed
 * field values and byte positions. A stored golden empty archive opens with the same values.
 * Header and entry records written to a memory stream read back equal and rewrite to identical
 * bytes. Further cases check that a foreign signature or a damaged entry is refused, and how
 * segment file names are built from a split archive name.
 */
#include "engine/archive_format.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "common/temp_folder.h"
#include "engine/archive_name.h"
#include "engine/archiver.h"
#include "engine/custom_extractor.h"
#include "engine_test_support.h"

namespace zindora {
namespace {

using testing::TTempFolder;

// Loads a whole file as raw bytes, so the test can check the exact layout the archiver left on
// disk.
std::vector<std::uint8_t> ReadAll(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

TEST(ArchiveFormat, NewEmptyArchiveIsA273ByteHeader) {
  TTempFolder Folder;
  const std::string Name = Folder / "new.diz";
  {
    // The archiver lives in an inner scope, so it is gone before the file is read back below.
    TArchiver Archive;
    Archive.SetFileName(Name);
    Archive.Open();
    EXPECT_TRUE(Archive.Active());
    const TArchiveHeader& Header = Archive.Header();
    EXPECT_EQ(Header.Signature, 4664);
    EXPECT_EQ(Header.Version, 1);
    EXPECT_EQ(Header.BlockSize, 65536);
    EXPECT_EQ(Header.EndOfData, 273);
    EXPECT_EQ(Header.Segment, 1);
    EXPECT_EQ(Header.ArchiveFlags, (TArchiveFlags{afFinalSegment, afCompressed}));
    EXPECT_TRUE(Archive.IsEmpty());
    EXPECT_FALSE(Archive.IsSegmented());
  }
  // The file is read only after the archiver's scope has ended, so the bytes checked are what
  // remains on disk.
  const std::vector<std::uint8_t> Bytes = ReadAll(Name);
  ASSERT_EQ(Bytes.size(), 273u);
  // The signature 4664 is stored little-endian, so its low byte 0x38 comes first.
  EXPECT_EQ(std::vector<std::uint8_t>(Bytes.begin(), Bytes.begin() + 4), (std::vector<std::uint8_t>{0x38, 0x12, 0, 0}));
  EXPECT_EQ(Bytes[16], 0x11);  // EndOfData 273 = 0x111
  EXPECT_EQ(Bytes[17], 0x01);
  EXPECT_EQ(Bytes[24], 0x12);  // afCompressed + afFinalSegment
  // Every byte after the flags, up to the end of the 273-byte header, must be zero.
  for (std::size_t Index = 25; Index < 273; ++Index) EXPECT_EQ(Bytes[Index], 0) << "byte " << Index;
}

TEST(ArchiveFormat, ReadsTheGoldenEmptyArchive) {
  TArchiver Archive;
  Archive.SetFileName(testing::GoldenPath("empty.diz"));
  Archive.Open();
  EXPECT_EQ(Archive.Header().EndOfData, 273);
  EXPECT_TRUE(Archive.IsEmpty());
  EXPECT_TRUE(Archive.Header().ArchiveFlags.Contains(afFinalSegment));
}

TEST(ArchiveFormat, HeaderFieldsRoundTripByteForByte) {
  TArchiveHeader Header;
  Header.ArchiveID = -123456;
  Header.BlockSize = 4096;
  Header.EndOfData = 99999;
  Header.Segment = 65535;
  Header.ArchiveFlags = TArchiveFlags{afCrypted, afSolid, afReadOnly};
  Header.ArchiveInfo = {7, 1234567.0, 89.0};
  Header.SegmentInfo = {3, 0.5, 1e12};
  // Reserved bytes get distinct non-zero values, so any reserved byte that is skipped or shifted
  // shows up as a difference.
  for (std::size_t Index = 0; Index < Header.Reserved.size(); ++Index)
    Header.Reserved[Index] = static_cast<std::uint8_t>(Index * 3);
  // The explicit length of 16 keeps the embedded NUL and the text after it, so a writer or reader
  // that stops at NUL fails the comparison.
  Header.Comment = std::string("comment\0with nul", 16);
  TUserData UserData{};
  UserData[0] = 0xAB;
  UserData[131] = 0xCD;
  Header.UserData = UserData;

  TMemoryStream Stream;
  WriteHeaderRecord(Stream, Header, kDefaultSignature, Header.SegmentInfo.FileCount, UserData);
  EXPECT_EQ(Stream.Size(), HeaderSizeOf(Header));
  Stream.SetPosition(0);
  TArchiveHeader Read;
  ASSERT_TRUE(ReadHeaderRecord(Stream, Read, kDefaultSignature));
  EXPECT_EQ(Read, Header);

  // Rewriting the record that was read back must give exactly the first bytes, not merely an equal
  // header.
  TMemoryStream Again;
  WriteHeaderRecord(Again, Read, kDefaultSignature, Read.SegmentInfo.FileCount, Read.UserData);
  EXPECT_EQ(Again.Data(), Stream.Data());
}

TEST(ArchiveFormat, HeaderReaderStopsAtAForeignSignature) {
  TMemoryStream Stream;
  WriteHeaderRecord(Stream, TArchiveHeader{}, 1111, 0, TUserData{});
  Stream.SetPosition(0);
  TArchiveHeader Read;
  EXPECT_FALSE(ReadHeaderRecord(Stream, Read, kDefaultSignature));
  // Only the 4-byte signature is consumed before the reader gives up.
  EXPECT_EQ(Stream.Position(), 4);
}

TEST(ArchiveFormat, EntryFieldsRoundTripByteForByte) {
  TFileEntry Entry;
  // The name mixes backslash separators with bytes above 0x7F, which must survive unchanged.
  Entry.Name = "sub\\docs\\\xD6\xD0\xCE\xC4.txt";
  Entry.Date = 45000.52083333333;
  // A value with the top bit set becomes a negative int32, so the attribute field is tested with
  // its sign bit in use.
  Entry.Attr = static_cast<std::int32_t>(0x81A40020);
  Entry.Segment = 3;
  Entry.Offset = 273;
  Entry.PartStart = 65536;
  Entry.Flags = TFileEntryFlags{efFile, efLastPart, efEncrypted};
  Entry.Size = 131073;
  Entry.CompressedSize = 5000;
  Entry.PartSize = 65537;
  Entry.PartCompressedSize = 2500;
  TMemoryStream Stream;
  WriteEntryRecord(Stream, Entry);
  EXPECT_EQ(Stream.Size(), EntrySizeOf(Entry));
  // The flags byte lies 24 bytes past the name, which follows a 4-byte field.
  EXPECT_EQ(Stream.Data()[4 + Entry.Name.size() + 24], 0x0D);  // flags byte
  Stream.SetPosition(0);
  EXPECT_EQ(ReadEntryRecord(Stream), Entry);
}

TEST(ArchiveFormat, DamagedEntryNamesAreRefused) {
  // Only four bytes are available, with nothing after them. ReadEntryRecord must throw EReadError
  // rather than return an entry.
  TMemoryStream Stream(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_THROW((void)ReadEntryRecord(Stream), EReadError);
}

TEST(SegmentNames, FollowTheNumberingRules) {
  TArchiveNameParts Parts{"", "/bak/", "data", ".diz"};
  const struct {
    std::uint32_t Segment;
    const char* Name;
  } Rows[] = {{1, "/bak/data.diz"}, {2, "/bak/data-002.diz"}, {12, "/bak/data-012.diz"}, {1000, "/bak/data-1000.diz"}};
  for (const auto& Row : Rows) EXPECT_EQ(SegmentFileName(Parts, Row.Segment), Row.Name);

  // A trailing "-digits" is dropped from the base name, but digits without a dash stay. A bare
  // trailing "-" is also dropped, and for segment 3 the ".exe" extension becomes ".diz".
  EXPECT_EQ(SegmentFileName(SplitArchiveName("/bak/data-7.diz"), 1), "/bak/data.diz");
  EXPECT_EQ(SegmentFileName(SplitArchiveName("/bak/data12.diz"), 1), "/bak/data12.diz");
  EXPECT_EQ(SegmentFileName(SplitArchiveName("/bak/data-.diz"), 2), "/bak/data-002.diz");
  EXPECT_EQ(SegmentFileName(SplitArchiveName("box.exe"), 3), "box-003.diz");
}

TEST(SegmentNames, SplitOffTheMountPointAsTheDrive) {
  const TArchiveNameParts Parts = SplitArchiveName("/proc/self/box.dat");
  EXPECT_EQ(Parts.Drive, "/proc");
  EXPECT_EQ(Parts.Folder, "/self/");
  EXPECT_EQ(Parts.BaseName, "box");
  EXPECT_EQ(Parts.Extension, ".dat");
  const TArchiveNameParts Root = SplitArchiveName("/var/box.dat");
  EXPECT_EQ(Root.Drive + Root.Folder, "/var/");
}

}  // namespace
}  // namespace zindora
