/*
 * Tests self-extracting archives: a stub program followed by a 315-byte tag record and then the
 * archive. The first tests cover the tag codec, its field layout, length limits, defaults, the
 * bar-split command line and the comment markers. Then TSFXGenerator is tested on its own: it
 * writes stub and tag, reads the code and tag sizes from a program's version information (falling
 * back to its defaults), and patches the tag's FileSize in place. The SelfExtracting fixture then
 * drives TArchiver through making, opening, growing, deleting from, repacking and segmenting
 * programs. It also covers the paths that return false and leave no program behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>

#include "archive_image.h"
#include "engine/archive_name.h"
#include "engine/archiver.h"
#include "engine/sfx_generator.h"
#include "engine_test_support.h"
#include "reader_test_support.h"
#include "sfx/stub_resource.h"
#include "support/file_info.h"
#include "support/name_encoding.h"
#include "support/pe_fixture.h"
#include "support/stream_io.h"

namespace zindora {
namespace {

using testing::ReadInt32At;
using testing::ReadWholeFile;
using testing::TTempFolder;
using TBytes = std::vector<std::uint8_t>;

// The Mersenne twister is seeded, so each seed always yields the same bytes; each byte is the low
// 8 bits of one draw.
std::string Noise(std::size_t Size, std::uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::string Bytes(Size, '\0');
  for (char& Byte : Bytes) Byte = static_cast<char>(Random());
  return Bytes;
}

std::string AsText(std::span<const std::uint8_t> Bytes) { return {Bytes.begin(), Bytes.end()}; }

// The stream is rewound and read whole; it is left positioned at its end.
std::string ContentsOf(TStream& Stream) {
  std::string Bytes(static_cast<std::size_t>(Stream.Size()), '\0');
  Stream.SetPosition(0);
  Stream.ReadBuffer(Bytes.data(), Bytes.size());
  return Bytes;
}

std::int64_t StubSize() { return static_cast<std::int64_t>(SFXStubResource().size()); }

// ---------------------------------------------------------------- the tag record

TEST(SFXTag, EveryFieldSitsAtItsOffset) {
  // Every field is set to a value different from its default, so a field encoded at the wrong
  // offset shows up.
  TSFXTagInfo Tag;
  Tag.ExecuteFile = false;
  Tag.UserChoosesFiles = true;
  Tag.UserChoosesOverwrite = false;
  Tag.UserMayNotRun = true;
  Tag.OverwriteMode = somExistingOnly;
  Tag.FileSize = 0x01020304;
  Tag.CommandLine = "run.sh|-x";
  Tag.Caption = "Cap";
  Tag.ExtractFolder = "<PF>a\\b";
  Tag.Notice = "N";
  Tag.LanguageCode = lgChinese;
  Tag.CommentFlags = kSFXCommentAfter;
  const auto Bytes = EncodeSFXTag(Tag);
  ASSERT_EQ(Bytes.size(), 315u);
  // Bytes 0 to 3 hold the four flags, byte 4 holds OverwriteMode, and bytes 5 to 8 hold FileSize
  // with its lowest byte first.
  EXPECT_EQ(TBytes(Bytes.begin(), Bytes.begin() + 9), (TBytes{0, 1, 0, 1, 4, 0x04, 0x03, 0x02, 0x01}));
  const struct {
    std::size_t Offset;
    std::string Text;
  } Texts[] = {{9, "run.sh|-x"}, {90, "Cap"}, {151, "<PF>a\\b"}, {232, "N"}};
  for (const auto& [Offset, Text] : Texts) {
    EXPECT_EQ(Bytes[Offset], Text.size()) << Offset;
    EXPECT_EQ(AsText(std::span(Bytes).subspan(Offset + 1, Text.size())), Text) << Offset;
  }
  // The last two bytes, 313 and 314, hold LanguageCode and CommentFlags, giving 315 bytes in all.
  EXPECT_EQ(Bytes[313], 3);
  EXPECT_EQ(Bytes[314], 2);
  EXPECT_EQ(DecodeSFXTag(Bytes), Tag);
}

TEST(SFXTag, TextsAreCutToTheirFieldsAndLengthBytesToTheirCapacity) {
  TSFXTagInfo Tag;
  Tag.CommandLine = Tag.Caption = Tag.ExtractFolder = Tag.Notice = std::string(100, 'x');
  const TSFXTagInfo Back = DecodeSFXTag(EncodeSFXTag(Tag));
  // Texts of 100 characters come back cut to the capacity of their fields: 80, 60, 80 and 80.
  EXPECT_EQ(Back.CommandLine.size(), 80u);
  EXPECT_EQ(Back.Caption.size(), 60u);
  EXPECT_EQ(Back.ExtractFolder.size(), 80u);
  EXPECT_EQ(Back.Notice.size(), 80u);

  auto Bytes = EncodeSFXTag(TSFXTagInfo{});
  // A length byte larger than its field is clamped to the field's 60 bytes rather than read past
  // it.
  Bytes[90] = 200;  // a caption longer than its field
  EXPECT_EQ(DecodeSFXTag(Bytes).Caption.size(), 60u);
  // A record cut short reads as zeros: flags off, texts empty.
  const TSFXTagInfo Short = DecodeSFXTag(std::span(Bytes).first(3));
  // The first three bytes of a default tag are its true flags, so they decode true. Byte 3 is
  // missing and reads as 0, so UserMayNotRun is false.
  EXPECT_TRUE(Short.ExecuteFile && Short.UserChoosesFiles && Short.UserChoosesOverwrite);
  EXPECT_FALSE(Short.UserMayNotRun);
  EXPECT_TRUE(Short.Caption.empty());
}

TEST(SFXTag, DefaultsRunTheFileLetTheUserChooseAndExtractToTheTemporaryFolder) {
  const TSFXTagInfo Tag;
  EXPECT_TRUE(Tag.ExecuteFile && Tag.UserChoosesFiles && Tag.UserChoosesOverwrite && Tag.UserMayNotRun);
  EXPECT_EQ(Tag.OverwriteMode, somAsk);
  EXPECT_EQ(Tag.FileSize, 0);
  EXPECT_TRUE(Tag.CommandLine.empty());
  // The caption is stored in the archive's name encoding and converted to native text for the
  // comparison.
  EXPECT_EQ(TNameEncoding().ToNative(Tag.Caption), "Diz自解压文件");
  EXPECT_EQ(Tag.ExtractFolder, "<TD>");
  EXPECT_FALSE(Tag.Notice.empty());
  EXPECT_EQ(Tag.CommentFlags, 0);
}

TEST(SFXTag, CommandLinesSplitAtTheFirstBar) {
  const struct {
    std::string Program, Arguments, CommandLine;
  } Rows[] = {{"setup.exe", "/s", "setup.exe|/s"},
              {"setup.exe", "", "setup.exe"},
              {"sh", "-c \"a|b\"", "sh|-c \"a|b\""},
              {"", "", ""}};
  // Splitting happens only at the first bar, so bars in the arguments survive. Joining with empty
  // arguments adds no bar, and a line without a bar is all program.
  for (const auto& Row : Rows) {
    EXPECT_EQ(JoinSFXCommandLine(Row.Program, Row.Arguments), Row.CommandLine);
    const TSFXCommand Split = SplitSFXCommandLine(Row.CommandLine);
    EXPECT_EQ(Split.Program, Row.Program) << Row.CommandLine;
    EXPECT_EQ(Split.Arguments, Row.Arguments) << Row.CommandLine;
  }
}

TEST(SFXTag, CommentsAreFoundBetweenTheirMarkers) {
  const struct {
    std::string Comment;
    bool Present;
    std::string Before, After;
    std::uint8_t Flags;
  } Rows[] = {
      {"<SFXStartComment>hi<SFXEndComment>bye<SFXCommentEnd>rest", true, "hi", "bye", 3},
      {"<SFXStartComment>hi<SFXEndComment><SFXCommentEnd>", true, "hi", "", 1},
      {"<SFXStartComment><SFXEndComment>bye<SFXCommentEnd>", true, "", "bye", 2},
      {"<SFXStartComment><SFXEndComment><SFXCommentEnd>", true, "", "", 0},
      {"plain comment", false, "", "", 0},
      {"<SFXStartComment>hi<SFXEndComment>bye", false, "", "", 0},
      {"<SFXEndComment>x<SFXStartComment>y<SFXCommentEnd>", false, "", "", 0},
  };
  // A comment counts as present only when all three markers occur in this order; text after the
  // end marker is ignored. The flags set 1 for a non-empty Before and 2 for a non-empty After.
  for (const auto& Row : Rows) {
    const TSFXComment Comment = ParseSFXComment(Row.Comment);
    EXPECT_EQ(Comment.Present, Row.Present) << Row.Comment;
    EXPECT_EQ(Comment.Before, Row.Before) << Row.Comment;
    EXPECT_EQ(Comment.After, Row.After) << Row.Comment;
    EXPECT_EQ(SFXCommentFlags(Comment), Row.Flags) << Row.Comment;
  }
}

// ---------------------------------------------------------------- the generator

TEST(SFXGenerator, TakesItsDefaultsFromTheStubAndTheLanguageIntoTheTag) {
  // With a stub, the default code size is the stub's size and the tag size is 315.
  TSFXGenerator Generator(SFXStubResource());
  EXPECT_EQ(Generator.StubSize(), StubSize());
  EXPECT_EQ(Generator.DefaultCodeSize(), StubSize());
  EXPECT_EQ(Generator.DefaultTagSize(), 315);
  EXPECT_EQ(Generator.TagInfo().LanguageCode, lgAutomatic);
  Generator.SetLanguage(lgGerman);
  // SetLanguage writes the language's code into the tag, here 5 for lgGerman.
  EXPECT_EQ(Generator.TagInfo().LanguageCode, 5);
  // A generator made without a stub has no code.
  EXPECT_EQ(TSFXGenerator().StubSize(), 0);
}

TEST(SFXGenerator, WritesTheStubAndItsTagWithoutASize) {
  TSFXGenerator Generator(SFXStubResource());
  Generator.TagInfo().CommandLine = "go";
  Generator.TagInfo().FileSize = 1234;
  TMemoryStream Stream;
  // The stub goes first, then the tag. FileSize is written as 0 whatever TagInfo holds, because
  // UpdateTag writes the real size.
  Generator.WriteCodeAndTag(Stream);
  TSFXTagInfo Expected = Generator.TagInfo();
  Expected.FileSize = 0;
  const auto Tag = EncodeSFXTag(Expected);
  EXPECT_TRUE(ContentsOf(Stream) == AsText(SFXStubResource()) + AsText(Tag));

  TMemoryStream Nothing;
  // Without a stub nothing is written, not even a tag.
  TSFXGenerator().WriteCodeAndTag(Nothing);
  EXPECT_EQ(Nothing.Size(), 0);
}

// A program file with a tag of unusual bytes behind a code of StubBytes.
std::string ProgramWithTag(std::size_t StubBytes, std::size_t ArchiveBytes) {
  std::string Tag(315, '\0');
  // Each tag byte is Index * 7 + 3, so no two neighbouring bytes are alike and any byte changed
  // outside FileSize shows up.
  for (std::size_t Index = 0; Index < Tag.size(); ++Index) Tag[Index] = static_cast<char>(Index * 7 + 3);
  return std::string(StubBytes, 'S') + Tag + std::string(ArchiveBytes, 'A');
}

// Program after Generator's UpdateTag, in memory.
std::string UpdatedProgram(TSFXGenerator& Generator, const std::string& Program) {
  // The whole program is written, the tag is updated, and the full stream is read back.
  TMemoryStream Stream;
  Stream.WriteBuffer(Program.data(), Program.size());
  Generator.UpdateTag(Stream);
  return ContentsOf(Stream);
}

TEST(SFXGenerator, UpdateTagChangesOnlyTheFileSize) {
  const TBytes FakeStub(100, 'S');
  TSFXGenerator Generator(FakeStub);
  // The missing file leaves the defaults in place: a code size of 100 (the fake stub's size) and a
  // tag size of 315.
  Generator.ReadSizes("/nonexistent/box.exe");  // the defaults: code 100, tag 315
  const std::string Before = ProgramWithTag(100, 50);
  std::string Expected = Before;
  // The tag starts at 100, so FileSize lies at 105; the program is 100 + 315 + 50 = 465 bytes, and
  // that number is what must land there.
  StoreUInt32(reinterpret_cast<std::uint8_t*>(Expected.data()) + 105, static_cast<std::uint32_t>(Before.size()));
  EXPECT_EQ(UpdatedProgram(Generator, Before), Expected);
}

TEST(SFXGenerator, UpdateTagWithoutACodeSizeLeavesTheStreamAlone) {
  // A code size of 0 means no tag position is known, so UpdateTag must leave every byte as it was.
  TSFXGenerator Generator;  // no stub: code size 0
  Generator.ReadSizes("/nonexistent/box.exe");
  const std::string Before = ProgramWithTag(0, 50);
  EXPECT_EQ(UpdatedProgram(Generator, Before), Before);
}

TEST(SFXGenerator, ReadSizesTakesTheStubsOwnNoteOrTheDefaults) {
  TTempFolder Folder;
  TSFXGenerator Generator(SFXStubResource());
  Generator.ReadSizes(Folder / "missing.exe");
  EXPECT_EQ(Generator.CodeSize(), StubSize());
  EXPECT_EQ(Generator.TagSize(), 315);

  // The embedded stub announces its own final size.
  TSFXGenerator Other;
  // Other has no stub, so its defaults are 0. The stub's size can only have come from the version
  // note read out of stub.exe.
  Other.ReadSizes(Folder.WriteFile("stub.exe", AsText(SFXStubResource())));
  EXPECT_EQ(Other.CodeSize(), StubSize());
  EXPECT_EQ(Other.TagSize(), 315);

  // A file without version information gives 0 for both sizes, not the previous file's values.
  Other.ReadSizes(Folder.WriteFile("plain.exe", "no version information here"));
  EXPECT_EQ(Other.CodeSize(), 0);
  EXPECT_EQ(Other.TagSize(), 0);
}

TEST(SFXGenerator, ReadSizesServesWindowsStubsAndRefusesMalformedValues) {
  const struct {
    std::u16string CodeSize, TagSize;
    std::int32_t Code, Tag;
  } Rows[] = {
      {u"40960", u"315", 40960, 315}, {u"12x", u"315", 0, 315}, {u"-5", u"abc", 0, 0}, {u"99999999999", u"", 0, 0}};
  TTempFolder Folder;
  for (const auto& Row : Rows) {
    const auto Version = test::SerialiseVersion(test::VersionInfo(
        {test::StringFileInfo({test::StringTable(u"040904e4", {test::TextValue(u"SFXCodeSize", Row.CodeSize),
                                                               test::TextValue(u"TagInfoSize", Row.TagSize)})}),
         test::VarFileInfo({{0x0409, 0x04E4}})}));
    // The version block goes into a resource of type 16, the version type, with id 1 and language
    // 0x0409.
    const auto Image = test::BuildPe(test::TPeKind::Pe32, {{16, 1, 0x0409, Version.Bytes}});
    TSFXGenerator Generator;
    Generator.ReadSizes(Folder.WriteFile("win.exe", std::string(Image.Bytes.begin(), Image.Bytes.end())));
    EXPECT_EQ(Generator.CodeSize(), Row.Code);
    EXPECT_EQ(Generator.TagSize(), Row.Tag);
  }
}

// Assign copies the generator pointer. Destroying the generator clears it in every archiver that
// holds it, so neither Archive nor Copy is left pointing at a destroyed object.
TEST(SFXGenerator, ADestroyedGeneratorDetachesItselfAndAssignCopiesTheAttachment) {
  TArchiver Archive, Copy;
  {
    TSFXGenerator Generator;
    Archive.SetSFXGenerator(&Generator);
    Copy.Assign(Archive);
    EXPECT_EQ(Copy.SFXGenerator(), &Generator);
  }
  EXPECT_EQ(Archive.SFXGenerator(), nullptr);
  EXPECT_EQ(Copy.SFXGenerator(), nullptr);
}

// ---------------------------------------------------------------- archives

// box.diz with a few files, a generator with the real stub, and a log.
class SelfExtracting : public ::testing::Test {
 protected:
  // Adding the folder "in" stores its files as "a.txt" and "sub\b.bin", with a backslash
  // separator, as KNames lists them.
  SelfExtracting() {
    Folder.WriteFile("in/a.txt", "hello");
    Folder.WriteFile("in/sub/b.bin", Noise(70000, 1));
    Configure(Archive);
    Archive.SetFileName(ArchiveName);
    EXPECT_TRUE(Archive.AddFiles({Folder / "in"}));
  }

  // Every component in these tests shares the one generator and one log, so Log.back() shows the
  // latest message from whichever component wrote last.
  void Configure(TArchiver& Component) {
    Component.SetLanguage(lgEnglish);
    Component.SetBlockSize(4096);
    Component.SetSFXGenerator(&Generator);
    Component.OnAddToLog = [this](TArchiverRoot&, const std::string& Text) { Log.push_back(Text); };
  }

  // The names of the files in FileName, read by a fresh component.
  std::vector<std::string> Names(const std::string& FileName) {
    TArchiver Reader;
    Configure(Reader);
    Reader.SetFileName(FileName);
    std::vector<std::string> Result;
    // Names are collected in the order the archive enumerates them.
    Reader.OnEnumeration = [&](TArchiverRoot&, const TFileEntry& Entry) { Result.push_back(Entry.Name); };
    Reader.EnumerateFiles();
    return Result;
  }

  // Extracts everything in FileName below Destination, stopping at the first failure.
  void ExtractAll(const std::string& FileName, const std::string& Destination) {
    TArchiver Reader;
    Configure(Reader);
    Reader.SetErrorAction(eaAbort);
    Reader.SetFileName(FileName);
    Reader.SetExtractPath(Destination);
    Reader.ExtractFiles();
  }

  [[nodiscard]] std::int32_t TagFileSize(const std::string& FileName) const {
    // The tag starts right after the stub, and its FileSize field sits 5 bytes into it.
    return ReadInt32At(FileName, StubSize() + 5);
  }

  TTempFolder Folder;
  const std::string ArchiveName = Folder / "box.diz";
  const std::string ProgramName = Folder / "box.exe";
  TSFXGenerator Generator{SFXStubResource()};
  std::vector<std::string> Log;
  TArchiver Archive;
  // This is the enumeration order of the fixture's archive, with stored separators.
  const std::vector<std::string> KNames = {"a.txt", "sub\\b.bin"};
};

TEST_F(SelfExtracting, MakeSFXArchiveWritesStubTagAndTheWholeArchive) {
  Generator.TagInfo().CommandLine = "sh|-c true";
  // A program already present under the name is overwritten, not added to.
  Folder.WriteFile("box.exe", "an older program");  // replaced
  ASSERT_TRUE(Archive.MakeSFXArchive());
  EXPECT_EQ(Archive.Operation(), opNone);

  const std::string Program = ReadWholeFile(ProgramName);
  const std::string Box = ReadWholeFile(ArchiveName);
  // The program is exactly the stub, the 315-byte tag and a byte-for-byte copy of box.diz.
  ASSERT_EQ(static_cast<std::int64_t>(Program.size()), StubSize() + 315 + static_cast<std::int64_t>(Box.size()));
  EXPECT_TRUE(Program.substr(0, SFXStubResource().size()) == AsText(SFXStubResource()));
  TSFXTagInfo Expected = Generator.TagInfo();
  // Only FileSize differs from TagInfo: it is set to the full program length.
  Expected.FileSize = static_cast<std::int32_t>(Program.size());
  const std::string Tag = Program.substr(SFXStubResource().size(), 315);
  EXPECT_EQ(DecodeSFXTag(std::span(reinterpret_cast<const std::uint8_t*>(Tag.data()), Tag.size())), Expected);
  EXPECT_TRUE(Program.substr(SFXStubResource().size() + 315) == Box);
  // 0100 is the owner's execute bit.
  EXPECT_NE(testing::PermissionsOf(ProgramName) & 0100, 0u);
  EXPECT_EQ(Log.back(), "Making a SFX archive...");

  // The archive itself stays usable: it has no prefix.
  EXPECT_EQ(Archive.StartOffset(), 0);
  EXPECT_NO_THROW(Archive.EnumerateFiles());
  Archive.Close();
  EXPECT_EQ(Names(ArchiveName), KNames);
}

// With the generator attached, the reader takes the code size from the program and opens the
// archive 315 bytes past it.
TEST_F(SelfExtracting, TheProgramOpensAsAnArchiveAtTheStubsAnnouncedOffset) {
  ASSERT_TRUE(Archive.MakeSFXArchive());
  Archive.Close();
  TArchiver Reader;
  Configure(Reader);
  Reader.SetFileName(ProgramName);
  Reader.Open();
  EXPECT_EQ(Reader.StartOffset(), StubSize() + 315);
  EXPECT_EQ(Generator.CodeSize(), StubSize());
  Reader.SetExtractPath(Folder / "out");
  Reader.SetRestoreAction(raOverwrite);
  Reader.ExtractFiles();
  EXPECT_TRUE(ReadWholeFile(Folder / "out/sub/b.bin") == ReadWholeFile(Folder / "in/sub/b.bin"));

  // Without a generator the prefix size is unknown, so Open fails instead of reading the stub as
  // an archive.
  TArchiver Blind;  // without a generator the prefix is not known
  Blind.SetFileName(ProgramName);
  EXPECT_THROW(Blind.Open(), EArchiver);
}

TEST_F(SelfExtracting, AProgramWithoutSizesHoldsItsArchiveAtItsStart) {
  ASSERT_TRUE(Archive.MakeSFXArchive());
  Archive.Close();
  // plain.exe is box.diz under a program's name: it has no stub, no tag and no version note.
  std::filesystem::copy_file(ArchiveName, Folder / "plain.exe");
  TArchiver Reader;
  Configure(Reader);
  // Opening a real program first sets a non-zero StartOffset; reopening plain.exe must reset it to
  // 0.
  Reader.SetFileName(ProgramName);  // a real program first: its offset must not stay
  Reader.Open();
  Reader.SetFileName(Folder / "plain.exe");
  Reader.Open();
  EXPECT_EQ(Reader.StartOffset(), 0);
  // Header writes find no tag to refresh and leave the archive whole.
  Folder.WriteFile("c.txt", "third");
  EXPECT_TRUE(Reader.AddFiles({Folder / "c.txt"}));
  Reader.Close();
  EXPECT_EQ(Names(Folder / "plain.exe").size(), 3u);
}

// Every header write during the second session must leave FileSize equal to the file's size at
// that moment, not only the last write.
TEST_F(SelfExtracting, EveryHeaderWriteRefreshesTheTagsFileSize) {
  ASSERT_TRUE(Archive.MakeSFXArchive());
  Archive.Close();
  TArchiver Writer;
  Configure(Writer);
  Writer.SetFileName(ProgramName);
  std::int32_t Updates = 0;
  Writer.OnAfterHeaderUpdate = [&](TArchiverRoot&) {
    ++Updates;
    EXPECT_EQ(TagFileSize(ProgramName), FileSizeOf(ProgramName));
  };
  Folder.WriteFile("more/c.txt", Noise(9000, 2));
  Folder.WriteFile("more/d.txt", "d");
  EXPECT_TRUE(Writer.AddFiles({Folder / "more"}));
  Writer.Close();
  // Adding files takes more than one header write, and each of them is checked in the callback.
  EXPECT_GE(Updates, 2);
  EXPECT_EQ(TagFileSize(ProgramName), FileSizeOf(ProgramName));
  EXPECT_EQ(Names(ProgramName).size(), 4u);
}

TEST_F(SelfExtracting, DeletingKeepsStubAndTagAndRefreshesTheSize) {
  Generator.TagInfo().Notice = "kept";
  ASSERT_TRUE(Archive.MakeSFXArchive());
  Archive.Close();
  TArchiver Writer;
  Configure(Writer);
  Writer.SetFileName(ProgramName);
  // Only a.txt is accepted for deletion.
  Writer.OnDeleteFile = [](TArchiverRoot&, const TFileEntry& Entry, bool& Accept) { Accept = Entry.Name == "a.txt"; };
  Writer.OnDeleteFileByIndex = [](TArchiverRoot&, std::int32_t, bool&) {};
  Writer.DeleteFiles();
  Writer.Close();
  const std::string Program = ReadWholeFile(ProgramName);
  EXPECT_TRUE(Program.substr(0, SFXStubResource().size()) == AsText(SFXStubResource()));
  // The rewrite keeps the stub and the tag contents ("kept") and puts the shortened length into
  // FileSize.
  EXPECT_EQ(TagFileSize(ProgramName), static_cast<std::int32_t>(Program.size()));
  const std::string Tag = Program.substr(SFXStubResource().size(), 315);
  EXPECT_EQ(DecodeSFXTag(std::span(reinterpret_cast<const std::uint8_t*>(Tag.data()), Tag.size())).Notice, "kept");
  EXPECT_EQ(Names(ProgramName), std::vector<std::string>{"sub\\b.bin"});
}

TEST_F(SelfExtracting, ANewExeArchiveStartsWithStubAndTag) {
  TArchiver Writer;
  Configure(Writer);
  // A new archive with a program's name and a generator attached starts with stub and tag on its
  // own, without MakeSFXArchive.
  Writer.SetFileName(Folder / "new.exe");
  EXPECT_TRUE(Writer.AddFiles({Folder / "in"}));
  Writer.Close();
  EXPECT_TRUE(ReadWholeFile(Folder / "new.exe").substr(0, SFXStubResource().size()) == AsText(SFXStubResource()));
  EXPECT_EQ(TagFileSize(Folder / "new.exe"), FileSizeOf(Folder / "new.exe"));
  EXPECT_EQ(Names(Folder / "new.exe"), KNames);
}

TEST_F(SelfExtracting, PackingASolidProgramKeepsItsCodeAndTag) {
  {
    // Solid is left unclosed here; the program is finished when it goes out of scope.
    TArchiver Solid;
    Configure(Solid);
    Solid.SetOptions(Solid.Options().Include(oCreateSolidArchives));
    Solid.SetFileName(ProgramName);
    EXPECT_TRUE(Solid.AddFiles({Folder / "in"}));
  }
  // Created, then changed: both packings write the program anew.
  for (const char* Late : {"late.txt", "later.txt"}) {
    TArchiver Writer;
    Configure(Writer);
    Writer.SetFileName(ProgramName);
    // Each file is written under its own name as content, so "late.txt" holds the text late.txt.
    EXPECT_TRUE(Writer.AddFiles({Folder.WriteFile(Late, Late)}));
    Writer.Close();
    const std::string Program = ReadWholeFile(ProgramName);
    ASSERT_GT(Program.size(), SFXStubResource().size() + 315) << Late;
    EXPECT_TRUE(Program.substr(0, SFXStubResource().size()) == AsText(SFXStubResource())) << Late;
    EXPECT_EQ(TagFileSize(ProgramName), static_cast<std::int32_t>(Program.size())) << Late;
    // The execute bit must survive each rewrite of the program.
    EXPECT_NE(testing::PermissionsOf(ProgramName) & 0100, 0u) << Late;
  }
  EXPECT_EQ(Names(ProgramName), (std::vector<std::string>{"a.txt", "sub\\b.bin", "late.txt", "later.txt"}));
  // Its replacement was built under a program's name and went into its place.
  for (const auto& Item : std::filesystem::directory_iterator(Folder.Path()))
    EXPECT_FALSE(Item.path().filename().string().starts_with("~")) << Item.path();
}

// Only the program carries stub and tag: the segment files after it are
// archives from their first byte, whether a file continues into them or
// begins there, and the program reads, extracts and grows the whole box.
TEST_F(SelfExtracting, ASegmentedProgramHasItsPrefixInItsOwnFileOnly) {
  // The prefix is written only into the program, so segment 1 gets 100000 bytes of archive and
  // later segments get up to SegmentSize with no prefix.
  const std::string Program = Folder / "split.exe";
  const std::int64_t Prefix = StubSize() + 315;
  const std::int64_t SegmentSize = Prefix + 100000;
  // Each file is larger than a segment: it begins in one segment and
  // continues in the next, and the next file begins there.
  for (const char* Name : {"one.bin", "two.bin", "three.bin"})
    Folder.WriteFile(std::string("split/") + Name, Noise(static_cast<std::size_t>(SegmentSize + 5000), Name[1]));
  const auto Write = [&](const std::string& Source) {
    TArchiver Writer;
    Configure(Writer);
    Writer.SetErrorAction(eaAbort);
    Writer.SetMaxSegmentSize(static_cast<std::int32_t>(SegmentSize));
    Writer.SetFileName(Program);
    EXPECT_TRUE(Writer.AddFiles({Source}));
    Writer.Close();
  };
  Write(Folder / "split");
  Write(Folder.WriteFile("late.txt", "added in a second session"));

  const TArchiveNameParts Parts = SplitArchiveName(Program);
  std::vector<std::string> Segments{Program};
  // Segment files are looked up from number 2 on, until the first missing name.
  while (std::filesystem::exists(SegmentFileName(Parts, static_cast<std::uint32_t>(Segments.size() + 1))))
    Segments.push_back(SegmentFileName(Parts, static_cast<std::uint32_t>(Segments.size() + 1)));
  ASSERT_GE(Segments.size(), 4u);
  std::vector<testing::TArchiveImage> Images;
  for (std::size_t Index = 0; Index < Segments.size(); ++Index) {
    SCOPED_TRACE(Segments[Index]);
    // Only segment 1 is read from behind the prefix; every other segment is read from byte 0.
    const std::int64_t Start = Index == 0 ? Prefix : 0;
    Images.push_back(testing::ReadArchiveImage(Segments[Index], Start));
    const testing::TArchiveImage& Image = Images.back();
    EXPECT_EQ(Image.Header.Segment, Index + 1);
    // EndOfData counts from the archive's start, so the prefix must be added to match the
    // program's file size.
    EXPECT_EQ(Start + Image.Header.EndOfData, Image.FileSize);
    EXPECT_LE(Image.FileSize, SegmentSize);
    for (const testing::TEntryImage& Entry : Image.Entries) EXPECT_EQ(Entry.Entry.Offset, Entry.Position);
  }
  EXPECT_EQ(Images.back().Names().back(), "late.txt");
  EXPECT_EQ(Images.front().Header.ArchiveInfo, Images.back().Header.ArchiveInfo);
  EXPECT_EQ(Images.front().Header.ArchiveInfo.FileCount, 4);
  EXPECT_EQ(TagFileSize(Program), FileSizeOf(Program));

  std::vector<std::string> Listed = Names(Program);
  // The names are sorted, so only the set of names is compared, not the enumeration order across
  // segments.
  std::sort(Listed.begin(), Listed.end());
  EXPECT_EQ(Listed, (std::vector<std::string>{"late.txt", "one.bin", "three.bin", "two.bin"}));
  ExtractAll(Program, Folder / "out");
  for (const char* Name : {"one.bin", "two.bin", "three.bin"})
    EXPECT_TRUE(ReadWholeFile(Folder / (std::string("out/") + Name)) ==
                ReadWholeFile(Folder / (std::string("split/") + Name)))
        << Name;
  EXPECT_EQ(ReadWholeFile(Folder / "out/late.txt"), "added in a second session");
}

// a.bin leaves 20 bytes free in the program's segment: the record of the
// empty folder added after it opens segment 2.
TEST_F(SelfExtracting, AnEmptyFolderRecordMovesFromTheProgramIntoTheNextSegment) {
  const std::string Program = Folder / "split.exe";
  const std::int64_t Prefix = StubSize() + 315;
  // The archive header takes 273 bytes.
  constexpr std::int64_t kHeader = 273;
  // a.bin's record takes 50 bytes: 45 plus the five characters of its name.
  constexpr std::int64_t kRecord = 45 + 5;
  // a.bin's 5096 bytes make one 4096-byte block and one 1000-byte block, each with 8 bytes more.
  constexpr std::int64_t kBlocks = (4096 + 8) + (1000 + 8);
  std::filesystem::create_directories(Folder / "later/empty");
  TArchiver Writer;
  Configure(Writer);
  Writer.SetErrorAction(eaAbort);
  // The segment can hold the prefix, header, record and both blocks, with 20 bytes spare; the
  // empty folder's record does not fit in those 20.
  Writer.SetMaxSegmentSize(static_cast<std::int32_t>(Prefix + kHeader + kRecord + kBlocks + 20));
  Writer.SetFileName(Program);
  EXPECT_TRUE(Writer.AddFiles({Folder.WriteFile("a.bin", Noise(5096, 5))}));
  EXPECT_TRUE(Writer.AddFiles({Folder / "later"}));
  Writer.Close();

  ASSERT_EQ(testing::ReadArchiveImage(Program, Prefix).Names(), std::vector<std::string>{"a.bin"});
  const testing::TArchiveImage Second = testing::ReadArchiveImage(SegmentFileName(SplitArchiveName(Program), 2));
  // The empty folder is stored under its name followed by a backslash and a dot.
  EXPECT_EQ(Second.Names(), std::vector<std::string>{"empty\\."});
  EXPECT_EQ(Second.Header.EndOfData, Second.FileSize);
  ExtractAll(Program, Folder / "out");
  EXPECT_TRUE(ReadWholeFile(Folder / "out/a.bin") == ReadWholeFile(Folder / "a.bin"));
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "out/empty"));
}

TEST_F(SelfExtracting, AProgramIsNotMadeOfAProgramNorOfASegmentedArchive) {
  ASSERT_TRUE(Archive.MakeSFXArchive());
  Archive.SetFileName(ProgramName);
  const std::string Before = ReadWholeFile(ProgramName);
  // Making a program from a program returns false and leaves the file's bytes untouched.
  EXPECT_FALSE(Archive.MakeSFXArchive());
  EXPECT_EQ(ReadWholeFile(ProgramName), Before);

  std::filesystem::copy_file(testing::GoldenPath("segmented.diz"), Folder / "segmented.diz");
  TArchiver Segmented;
  Configure(Segmented);
  // oOpenSingleSegment opens the archive as one segment. MakeSFXArchive must still find out that
  // it is segmented and throw before writing any program.
  Segmented.SetOptions(Segmented.Options().Include(oOpenSingleSegment));
  Segmented.SetFileName(Folder / "segmented.diz");
  EXPECT_THROW(
      {
        try {
          (void)Segmented.MakeSFXArchive();
        } catch (const EArchiver& Error) {
          EXPECT_STREQ(Error.what(), "Can't perform this operation on a segmented archive");
          throw;
        }
      },
      EArchiver);
  EXPECT_FALSE(std::filesystem::exists(Folder / "segmented.exe"));
}

// Without code there is no program: nothing is written, the size update
// never reaches the archive's own header, and the caller hears why.
TEST_F(SelfExtracting, WithoutCodeNothingIsWrittenAndTheAnswerIsFalse) {
  TSFXGenerator Stubless;
  TCustomSFXGenerator Frame;
  // Three cases are tried in turn: a generator without a stub, the bare base class, and no
  // generator at all. Each must give the same false answer and log message.
  for (TCustomSFXGenerator* Attached : std::initializer_list<TCustomSFXGenerator*>{&Stubless, &Frame, nullptr}) {
    Log.clear();
    Archive.SetSFXGenerator(Attached);
    const std::string Box = ReadWholeFile(ArchiveName);
    EXPECT_FALSE(Archive.MakeSFXArchive());
    Archive.Close();
    EXPECT_FALSE(std::filesystem::exists(ProgramName));
    // The archive's own bytes are compared, so FileSize could not have been written into its
    // header.
    EXPECT_TRUE(ReadWholeFile(ArchiveName) == Box);
    EXPECT_EQ(Log.back(), "No self-extractor program is available: the self-extracting archive was not made");
    EXPECT_EQ(Names(ArchiveName), KNames);
  }
}

// Holds the process's file size limit at Bytes (writes past it fail with
// EFBIG instead of killing the process) for its lifetime.
class TFileSizeLimit {
 public:
  // The signal handler is replaced in the member initializer, before the limit is lowered, so the
  // process never runs unprotected under the new limit.
  explicit TFileSizeLimit(rlim_t Bytes) : FPreviousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &FPrevious);
    // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can raise
    // the soft limit back.
    const rlimit Limit{Bytes, FPrevious.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
  }
  // The limit is restored before the old handler, the reverse of the constructor's order.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FPrevious);
    std::signal(SIGXFSZ, FPreviousHandler);
  }
  // Copying is forbidden so that the limit and the handler are restored exactly once.
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FPrevious{};
  void (*FPreviousHandler)(int);
};

TEST_F(SelfExtracting, AProgramThatCannotBeWrittenIsRemovedAndTheAnswerIsFalse) {
  Archive.Open();
  {
    // Stub and tag fit under the limit, but the 70000 bytes of noise in the archive cannot, so the
    // write fails partway.
    const TFileSizeLimit Limit(static_cast<rlim_t>(StubSize() + 315 + 1000));
    EXPECT_FALSE(Archive.MakeSFXArchive());
  }
  Archive.Close();
  EXPECT_FALSE(std::filesystem::exists(ProgramName));
  // A failure adds its own log line after the start message.
  EXPECT_NE(Log.back(), "Making a SFX archive...");  // the failure is told
  EXPECT_EQ(Names(ArchiveName), KNames);
}

TEST_F(SelfExtracting, ACancelledProgramIsRemovedAndTheAnswerIsFalse) {
  // The first progress report requests an abort, so the program is cancelled while it is being
  // written.
  Archive.OnFileProgress = [](TArchiverRoot& Sender, std::int32_t) { Sender.RequestAbort(); };
  EXPECT_FALSE(Archive.MakeSFXArchive());
  EXPECT_FALSE(std::filesystem::exists(ProgramName));
  // Cancelling logs nothing beyond the start message.
  EXPECT_EQ(Log.back(), "Making a SFX archive...");  // a cancellation is no failure to tell
}

TEST_F(SelfExtracting, ASolidArchiveIsPackedBackIntoTheProgramAndStaysOpen) {
  TArchiver Solid;
  Configure(Solid);
  Solid.SetOptions(Solid.Options().Include(oCreateSolidArchives));
  Solid.SetFileName(Folder / "solid.diz");
  EXPECT_TRUE(Solid.AddFiles({Folder / "in"}));
  ASSERT_TRUE(Solid.IsSolid());
  ASSERT_TRUE(Solid.MakeSFXArchive());
  // MakeSFXArchive leaves Solid open and still solid, so the next AddFiles works on solid.diz.
  EXPECT_TRUE(Solid.IsSolid());
  Folder.WriteFile("late.txt", "after the program");
  EXPECT_TRUE(Solid.AddFiles({Folder / "late.txt"}));
  Solid.Close();
  // solid.exe takes its name from solid.diz.
  const std::string Program = ReadWholeFile(Folder / "solid.exe");
  EXPECT_EQ(TagFileSize(Folder / "solid.exe"), static_cast<std::int32_t>(Program.size()));
  // The program holds the solid archive as it was packed for it.
  const std::string Inner = Program.substr(SFXStubResource().size() + 315);
  const std::string Copy = Folder.WriteFile("copy.diz", Inner);
  // The copy holds only the two files packed when the program was made; late.txt went into
  // solid.diz alone, which now lists three.
  EXPECT_EQ(Names(Copy), KNames);
  EXPECT_EQ(Names(Folder / "solid.diz").size(), 3u);
}

}  // namespace
}  // namespace zindora
