// Reading the directory: what enumeration reports and lists, how damaged
// records end a walk (never a hang, never a read past the data), and the
// unpacking of solid archives into a private inner archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/archiver.h"
#include "engine_test_support.h"
#include "reader_test_support.h"
#include "support/temp_files.h"

namespace zindora {
namespace {

using testing::TFixtureFile;
using testing::TTempFolder;

// Builds a fixture entry that carries Content under the stored Name. Only the name and the content
// are set, so every other field keeps the TFixtureFile default.
TFixtureFile File(std::string Name, std::string Content) {
  TFixtureFile Result;
  Result.Name = std::move(Name);
  Result.Content = std::move(Content);
  return Result;
}

// A folder entry with no content. The tests in this file give it a name ending in "\\.", and the
// listing keeps that name as written.
TFixtureFile EmptyFolder(std::string Name) {
  TFixtureFile Result;
  Result.Name = std::move(Name);
  Result.EmptyFolder = true;
  return Result;
}

// Builds deterministic text with no long runs. Character Index is 'a' + (Index * 31) % 26, so the
// letters step by 5: index 0 gives 'a', index 1 gives 'f' (31 % 26 = 5), index 2 gives 'k' (62 %
// 26 = 10). Extracted content can then be compared byte for byte against a fresh call with the
// same Count.
std::string Repeated(std::size_t Count) {
  std::string Text;
  for (std::size_t Index = 0; Index < Count; ++Index) Text.push_back(static_cast<char>('a' + Index * 31 % 26));
  return Text;
}

// Lists the regular files below the engine's private temporary folder. Comparing a snapshot taken
// before Open with one taken after shows whether an inner archive or a partial unpacking was left
// behind.
std::set<std::string> PrivateTempFiles() { return testing::RegularFilesBelow(PrivateTempFolder()); }

class DirectoryReader : public testing::TFixtureArchiveTest {
 protected:
  // The fixture archive is written first and the enumeration handler installed afterwards. The
  // handler appends each reported name to Enumerated in walk order, and Enumerated lives as long
  // as the fixture.
  void Write(const std::vector<TFixtureFile>& Files) {
    WriteArchive(Files);
    Archive.OnEnumeration = [&](TArchiverRoot&, const TFileEntry& Entry) { Enumerated.push_back(Entry.Name); };
  }

  std::vector<std::string> Enumerated;
  testing::TScriptedDialogs Dialogs;
};

// The list and the enumeration differ on purpose. With only oMaintainFileDirectory, the empty
// folder is kept in the list but not reported. With oShowEmptyFolders added, it is reported as
// well.
TEST_F(DirectoryReader, ListsEveryEntryAndReportsEmptyFoldersOnlyWhenAsked) {
  Write({File("a.txt", Repeated(3000)), EmptyFolder("void\\."), File("docs\\b.txt", "b")});
  // Only oMaintainFileDirectory is set here. The empty folder "void\\." is therefore listed at
  // index 1, yet OnEnumeration never sees it.
  Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
  int Clears = 0;
  Archive.OnClearFileList = [&](TArchiverRoot&) { ++Clears; };
  Archive.EnumerateFiles();
  EXPECT_EQ(Enumerated, (std::vector<std::string>{"a.txt", "docs\\b.txt"}));
  ASSERT_EQ(Archive.FileCount(), 3);
  for (std::int32_t Index = 0; Index < 3; ++Index) {
    // WriteArchive records one offset per entry, in write order. Each listed entry must point back
    // at its own record, and every record of this single-segment fixture sits in segment 1.
    EXPECT_EQ(Archive.Files(Index).Entry.Offset, Offsets[static_cast<std::size_t>(Index)]);
    EXPECT_EQ(Archive.Files(Index).Entry.Segment, 1);
  }
  EXPECT_EQ(Archive.Files(1).Entry.Name, "void\\.");
  EXPECT_EQ(Archive.Percent(), 100);

  Enumerated.clear();
  // The second walk must clear the list exactly once before refilling it. That is why FileCount
  // stays at 3 instead of growing to 6.
  const int ClearsBefore = Clears;
  Archive.SetOptions(Archive.Options().Include(oShowEmptyFolders));
  Archive.EnumerateFiles();
  EXPECT_EQ(Enumerated, (std::vector<std::string>{"a.txt", "void\\.", "docs\\b.txt"}));
  EXPECT_EQ(Archive.FileCount(), 3);  // emptied and filled again
  EXPECT_EQ(Clears, ClearsBefore + 1);
}

// The directory is read during Open because oEnumerateAfterOpen is set, so both files reach
// OnEnumeration without a separate EnumerateFiles call.
TEST_F(DirectoryReader, OpeningReadsTheDirectoryOnceInTheSecondHalfOfTheProgress) {
  Write({File("a.txt", Repeated(5000)), File("b.txt", Repeated(7000))});
  Archive.SetOptions(Archive.Options().Include(oEnumerateAfterOpen));
  std::vector<std::int32_t> Progress;
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) { Progress.push_back(Percent); };
  Archive.Open();
  EXPECT_EQ(Enumerated.size(), 2u);
  ASSERT_FALSE(Progress.empty());
  // The smallest reported value is exactly 50 and the last is 100. The directory walk therefore
  // reports only within the upper half of the scale.
  EXPECT_EQ(*std::min_element(Progress.begin(), Progress.end()), 50);
  EXPECT_EQ(Progress.back(), 100);
}

// Write is not used here, so the enumeration handler is installed by hand on the golden empty
// archive. Percent stays at 0 rather than reaching 100 when there is nothing to walk.
TEST_F(DirectoryReader, AnEmptyArchiveListsNothing) {
  Archive.SetFileName(testing::GoldenPath("empty.diz"));
  Archive.OnEnumeration = [&](TArchiverRoot&, const TFileEntry& Entry) { Enumerated.push_back(Entry.Name); };
  Archive.Open();
  Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
  Archive.EnumerateFiles();
  EXPECT_TRUE(Enumerated.empty());
  EXPECT_EQ(Archive.FileCount(), 0);
  EXPECT_EQ(Archive.Percent(), 0);
}

// The fixture stores the data uncompressed. A bare TCustomExtractor, never opened explicitly,
// extracts it through ExtractFiles alone.
TEST_F(DirectoryReader, APureReaderExtractsUncompressedArchives) {
  testing::TFixtureOptions Plain;
  Plain.Compress = false;
  testing::WriteFixtureArchive(ArchiveName, {File("raw.txt", Repeated(2500))}, Plain);
  TCustomExtractor Reader;
  Reader.SetFileName(ArchiveName);
  Reader.SetExtractPath(Scratch / "out");
  Reader.ExtractFiles();
  EXPECT_EQ(testing::ReadWholeFile(Scratch / "out/raw.txt"), Repeated(2500));
}

// One row of the damage table. Name becomes the suffix of the generated test name, and Apply edits
// the archive file in place after it is written.
struct TDamage {
  const char* Name;
  // Damages the second of three entries; Offset is its record's position.
  void (*Apply)(const std::string& Archive, std::int32_t Offset, std::int32_t FirstOffset);
};

// TEntryFieldOffsets places every field after the name from this length, so it must match the
// second entry's stored name exactly.
constexpr std::int32_t kSecondNameLength = 5;  // "b.bin"

const TDamage kDamages[] = {
    {"PartSizePastTheData",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t) {
       // Sets the part's compressed size to 1 << 30, about a gigabyte. That is far past the end of
       // this small fixture, so reading it as written would run past the data.
       testing::PatchInt32(Archive, Offset + testing::TEntryFieldOffsets(kSecondNameLength).PartCompressedSize(),
                           1 << 30);
     }},
    {"NegativePartSize",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t) {
       // A negative part size must end the walk instead of moving the read position backwards.
       testing::PatchInt32(Archive, Offset + testing::TEntryFieldOffsets(kSecondNameLength).PartCompressedSize(), -20);
     }},
    {"NegativeSize",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t) {
       // A negative total file size in the second entry's record.
       testing::PatchInt32(Archive, Offset + testing::TEntryFieldOffsets(kSecondNameLength).Size(), -1);
     }},
    {"RecordNamingAnEarlierPosition",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t FirstOffset) {
       // Points the second record's offset field at the first record's position. A walk that
       // followed it would return to a.txt and loop instead of ending.
       testing::PatchInt32(Archive, Offset + testing::TEntryFieldOffsets(kSecondNameLength).Offset(), FirstOffset);
     }},
    {"NameLongerThanTheFile", [](const std::string& Archive, std::int32_t Offset,
                                 std::int32_t) { testing::PatchInt32(Archive, Offset, 60000); }},
    {"DataInAnEmptyFolderEntry",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t) {
       testing::PatchByte(Archive, Offset + testing::TEntryFieldOffsets(kSecondNameLength).Flags(), 0x06);
     }},
    {"UnfinishedFileInTheFinalSegment",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t) {
       testing::PatchByte(Archive, Offset + testing::TEntryFieldOffsets(kSecondNameLength).Flags(), 0x01);
     }},
    {"RecordStillWaitingForItsRewrite",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t) {
       // As written before the file's blocks: no sizes yet, not the last part.
       const testing::TEntryFieldOffsets Fields(kSecondNameLength);
       testing::PatchByte(Archive, Offset + Fields.Flags(), 0x01);
       // Zeroes every int32 field from Size through PartCompressedSize inclusive, stepping 4 bytes
       // at a time.
       for (std::int32_t Field = Fields.Size(); Field <= Fields.PartCompressedSize(); Field += 4)
         testing::PatchInt32(Archive, Offset + Field, 0);
     }},
    {"FileCutShort",
     [](const std::string& Archive, std::int32_t Offset, std::int32_t) {
       // Inside the head of the file's first block.
       std::filesystem::resize_file(
           Archive, static_cast<std::uintmax_t>(Offset + kEntrySizeWithoutName + kSecondNameLength + 4));
     }},
};

// Reuses DirectoryReader's archive writing and name capture, and runs once per row of kDamages.
class DamagedRecords : public DirectoryReader, public ::testing::WithParamInterface<TDamage> {};

TEST_P(DamagedRecords, EndEveryWalkWithAClearErrorAfterTheIntactEntries) {
  // Three entries, with the damage always in the middle one. The first entry shows what survives a
  // failed walk, and the third shows that nothing past the damage is reached.
  Write({File("a.txt", "first"), File("b.bin", Repeated(4000)), File("c.txt", "third")});
  // Offsets[1] is the record of b.bin. Offsets[0] is passed for the case that needs the first
  // record's position.
  GetParam().Apply(ArchiveName, Offsets[1], Offsets[0]);
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Archive, Errors);
  Archive.Open();  // opened without reading the directory, so the list outlives the failed walk
  Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
  Archive.SetExtractPath(Scratch / "out");
  const std::string Damaged = "The archive " + ArchiveName + " is damaged";
  // Runs one operation and requires it to throw EArchiver with exactly the "is damaged" text.
  // Whether it throws or not, the archive must not be left busy afterwards, so the next operation
  // can start.
  const auto ExpectDamaged = [&](const char* Operation, auto&& Walk) {
    try {
      Walk();
      ADD_FAILURE() << Operation << " went through";
    } catch (const EArchiver& Error) {
      EXPECT_EQ(std::string(Error.what()), Damaged) << Operation;
    }
    EXPECT_FALSE(Archive.IsBusy()) << Operation;
  };
  ExpectDamaged("EnumerateFiles", [&] { Archive.EnumerateFiles(); });
  ASSERT_GE(Archive.FileCount(), 1);  // the entries read before the damage stay listed
  EXPECT_EQ(Archive.Files(0).Entry.Name, "a.txt");
  ExpectDamaged("CheckIntegrity", [&] { Archive.CheckIntegrity(); });
  ExpectDamaged("ExtractFiles", [&] { Archive.ExtractFiles(); });
  // Extraction writes a.txt before it meets the damaged record. Neither b.bin nor c.txt ends up in
  // the destination.
  EXPECT_EQ(testing::RegularFilesBelow(Scratch / "out"), std::set<std::string>{"a.txt"});
}

// The generator uses each row's Name as the test name, so each table name must stay a valid gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(Table, DamagedRecords, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<TDamage>& Info) { return std::string(Info.param.Name); });

// Sets the afSolid bit in the header flags byte of an existing archive, in place. The byte is read
// first and OR-ed, so flags already set stay set.
void MarkSolid(const std::string& Name) {
  constexpr std::int64_t kFlagsPosition = 24;
  testing::PatchByte(Name, kFlagsPosition,
                     static_cast<std::uint8_t>(testing::ReadByteAt(Name, kFlagsPosition) | (1 << afSolid)));
}

// A solid archive whose one file holds InnerContent; returns the position
// of that file's first block payload.
std::int64_t WriteSolidArchive(const std::string& Name, const std::string& InnerContent) {
  const std::string InnerName = "inner.tmp";
  // front() is the record position of the only entry, inner.tmp.
  const std::int32_t Offset = testing::WriteFixtureArchive(Name, {File(InnerName, InnerContent)}).front();
  MarkSolid(Name);
  // The payload starts at record position + kEntrySizeWithoutName + 9 bytes for "inner.tmp" +
  // kBlockRecordHeadSize.
  return Offset + kEntrySizeWithoutName + static_cast<std::int64_t>(InnerName.size()) + kBlockRecordHeadSize;
}

// While the archive is open, FileName reports the unpacked inner archive in the private temporary
// folder. Close must restore the solid file's own name and delete the inner file.
TEST(SolidUnpacking, IsReadThroughAPrivateInnerArchiveThatCloseRemoves) {
  testing::TScriptedDialogs Dialogs;
  TArchiver Archive;
  const std::string SolidName = testing::GoldenPath("solid.diz");
  Archive.SetFileName(SolidName);
  Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
  std::vector<std::string> Comments;
  Archive.OnShowComment = [&](TArchiverRoot&, const std::string& Text) { Comments.push_back(Text); };
  std::vector<std::int32_t> Progress;
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) { Progress.push_back(Percent); };
  Archive.Open();
  EXPECT_TRUE(Archive.IsSolid());
  EXPECT_EQ(Comments, std::vector<std::string>{"solid box"});
  ASSERT_EQ(Archive.FileCount(), 2);
  EXPECT_EQ(Archive.Files(0).Entry.Name, "s\\one.txt");
  const std::string Inner = Archive.FileName();
  // The inner archive must live in the private temporary folder, not next to the solid file.
  EXPECT_TRUE(Inner.starts_with(PrivateTempFolder())) << Inner;
  EXPECT_TRUE(std::filesystem::exists(Inner));
  EXPECT_EQ(Progress.back(), 100);
  // Two phases, unpacking and then reading the inner directory, report through one progress scale.
  // No value may exceed 100.
  EXPECT_LE(*std::max_element(Progress.begin(), Progress.end()), 100);

  Archive.Close();
  EXPECT_FALSE(Archive.IsSolid());
  EXPECT_EQ(Archive.FileName(), SolidName);
  EXPECT_FALSE(std::filesystem::exists(Inner));

  // The inner block makes Destroyed's destructor run while the archive is still open. The inner
  // archive must be deleted then as well, just as Close deletes it.
  std::string LeftOpen;
  {
    TArchiver Destroyed;
    Destroyed.SetFileName(SolidName);
    Destroyed.Open();
    LeftOpen = Destroyed.FileName();
    ASSERT_TRUE(std::filesystem::exists(LeftOpen));
  }
  EXPECT_FALSE(std::filesystem::exists(LeftOpen)) << "destroying an open component keeps its inner archive";
}

// Each case makes Open fail at a different point of unpacking. The archive must then be inactive,
// report the solid file's name again, keep that file, and leave no new temporary file.
TEST(SolidUnpacking, AFailedUnpackingRemovesItsTemporaryFileAndKeepsTheArchive) {
  testing::TScriptedDialogs Dialogs;
  TTempFolder Scratch;
  const std::string InnerName = Scratch / "inner.diz";
  testing::WriteFixtureArchive(InnerName, {File("x.txt", Repeated(3000))});
  const std::string InnerArchive = testing::ReadWholeFile(InnerName);
  const struct {
    const char* Case;
    std::string InnerContent;
    bool DamageBlock;
  } Cases[] = {
      {"not an archive inside", "this is no archive at all", false},
      {"inner archive cut short", InnerArchive.substr(0, InnerArchive.size() - 10), false},
      {"bad block", InnerArchive, true},
  };
  for (const auto& Case : Cases) {
    const std::string SolidName = Scratch / "solid.diz";
    // Every case rewrites the same SolidName. The payload position it returns is used only by the
    // bad-block case.
    const std::int64_t Payload = WriteSolidArchive(SolidName, Case.InnerContent);
    if (Case.DamageBlock)
      testing::PatchByte(SolidName, Payload + 3,
                         static_cast<std::uint8_t>(testing::ReadByteAt(SolidName, Payload + 3) ^ 1));
    // The snapshot is taken after the solid archive is written, so only files that Open creates
    // can make the comparison fail.
    const std::set<std::string> TempsBefore = PrivateTempFiles();
    TArchiver Archive;
    Archive.SetFileName(SolidName);
    Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
    EXPECT_THROW(Archive.Open(), EArchiver) << Case.Case;
    EXPECT_FALSE(Archive.Active());
    EXPECT_EQ(Archive.FileName(), SolidName);
    EXPECT_TRUE(std::filesystem::exists(SolidName)) << Case.Case;
    EXPECT_EQ(PrivateTempFiles(), TempsBefore) << Case.Case;
  }
}

TEST(SolidUnpacking, AnInnerFileThatIsNoArchiveStopsAfterItsFirstBlock) {
  testing::TScriptedDialogs Dialogs;
  TTempFolder Scratch;
  // A megabyte of zeros packs into a few kilobytes: unpacked whole, all of it
  // would land in the temporary folder before the inner header is read.
  const std::string SolidName = Scratch / "bomb.diz";
  {
    TArchiver Writer;
    // With 4096-byte blocks, one unpacked block holds at most 4096 bytes. This is the bound
    // checked below.
    Writer.SetBlockSize(4096);
    Writer.SetFileName(SolidName);
    ASSERT_TRUE(Writer.AddFiles({Scratch.WriteFile("zeros.bin", std::string(1 << 20, '\0'))}));
  }
  MarkSolid(SolidName);
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(SolidName);
  std::uintmax_t MostUnpacked = 0;
  // On every progress report, scans the private temporary folder and keeps the largest regular
  // file size seen. This samples how much of the zeros reached disk while Open was running.
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t) {
    for (const auto& Item : std::filesystem::recursive_directory_iterator(PrivateTempFolder()))
      if (Item.is_regular_file()) MostUnpacked = std::max(MostUnpacked, Item.file_size());
  };
  try {
    Archive.Open();
    ADD_FAILURE() << "opened a solid archive of zeros";
  } catch (const EArchiver& Error) {
    // The error names the outer solid file, not the temporary inner one, and says its content is
    // not an archive.
    EXPECT_EQ(std::string(Error.what()), "Bad signature: file \"" + SolidName + "\" is not a valid archive");
  }
  EXPECT_LE(MostUnpacked, 4096u);
  EXPECT_FALSE(Archive.Active());
}

// The first half shows that ExtractFiles opens and unpacks a solid archive by itself: no explicit
// Open is needed and both inner files arrive. The second half shows that a reader refuses a solid
// archive with no files.
TEST(SolidUnpacking, FixtureSolidArchivesUnpackAndAnEmptyOneNeedsAWriter) {
  testing::TScriptedDialogs Dialogs;
  TTempFolder Scratch;
  const std::string InnerName = Scratch / "inner.diz";
  testing::WriteFixtureArchive(InnerName, {File("x.txt", Repeated(3000)), File("y.txt", "y")});
  const std::string SolidName = Scratch / "solid.diz";
  (void)WriteSolidArchive(SolidName, testing::ReadWholeFile(InnerName));
  TArchiver Archive;
  Archive.SetFileName(SolidName);
  Archive.SetExtractPath(Scratch / "out");
  Archive.ExtractFiles();
  EXPECT_EQ(testing::RegularFilesBelow(Scratch / "out"), (std::set<std::string>{"x.txt", "y.txt"}));
  // Close removes the inner archive before the second half takes its snapshot of the temporary
  // folder.
  Archive.Close();

  const std::string EmptySolid = Scratch / "empty-solid.diz";
  testing::WriteFixtureArchive(EmptySolid, {});
  MarkSolid(EmptySolid);
  const std::set<std::string> TempsBefore = PrivateTempFiles();
  TCustomExtractor Reader;
  Reader.SetLanguage(lgEnglish);
  Reader.SetFileName(EmptySolid);
  try {
    Reader.Open();
    ADD_FAILURE() << "a reader opened an empty solid archive";
  } catch (const EArchiver& Error) {
    // The expected text comes from the reader's own message catalogue, so it follows whatever that
    // catalogue holds.
    EXPECT_STREQ(Error.what(), Reader.Messages().CanNotCreateArchive.c_str());
  }
  // The refused open leaves no temporary file, and the empty solid archive itself stays in place.
  EXPECT_EQ(PrivateTempFiles(), TempsBefore);
  EXPECT_TRUE(std::filesystem::exists(EmptySolid));
}

}  // namespace
}  // namespace zindora
