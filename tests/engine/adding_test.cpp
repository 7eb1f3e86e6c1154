/*
 * Tests adding files to an archive. Each test writes source files into a temporary folder, adds
 * them through TWriterProbe or a plain TArchiver, closes the archive and reads it back with
 * ReadArchiveImage. The checks cover entries, blocks and header totals. The fixture sets English
 * messages and 1024-byte blocks, and its OnError handler records each message and answers with
 * OnErrorAction, which is eaContinue unless a test changes it. Handlers such as OnAddFile and
 * OnFileProgress are set before AddFiles, so they can watch, rename, refuse or disturb files while
 * the add runs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "archive_image.h"
#include "common/test_data.h"
#include "engine/file_attributes.h"
#include "engine/text_format.h"
#include "engine_test_support.h"
#include "support/file_info.h"
#include "writer_probe.h"

namespace zindora {
namespace {

using testing::ReadArchiveImage;
using testing::TArchiveImage;
using testing::TEntryImage;
using testing::TTempFolder;
using testing::TWriterProbe;

// Small blocks, so a few kilobytes already span several blocks.
constexpr std::int32_t kSmallBlock = 1024;

// The stored form of a native absolute path, as psWhole keeps it.
std::string Backslashed(std::string Path) {
  // Turns every "/" into a backslash. For example, "/tmp/x" becomes "\tmp\x", to compare with
  // names stored under psWhole.
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return Path;
}

// The raw flag byte, compared below against the bit sums noted beside each check.
std::uint8_t FlagBits(const TFileEntry& Entry) { return Entry.Flags.Bits(); }

// A new archive box.diz in a fresh folder; failing files are recorded and
// skipped unless a test says otherwise.
class Adding : public ::testing::Test {
 protected:
  // OnError is installed here, so every test collects its error texts in Errors and picks the
  // answer through OnErrorAction.
  Adding() {
    Archive.SetLanguage(lgEnglish);
    Archive.SetBlockSize(kSmallBlock);
    Archive.SetFileName(ArchiveName);
    Archive.OnError = [this](TArchiverRoot&, const std::exception& Error, const TFileEntry&, TErrorAction& Action) {
      Errors.emplace_back(Error.what());
      // The action is read when each error happens, so a test may change OnErrorAction after
      // construction, as the abort test does.
      Action = OnErrorAction;
    };
  }

  // Closes before reading, so the image is taken from the finished file.
  TArchiveImage CloseAndRead() {
    Archive.Close();
    return ReadArchiveImage(ArchiveName);
  }

  TTempFolder Folder;
  // Declared after Folder, because members are initialised in declaration order and the folder
  // must exist first.
  const std::string ArchiveName = Folder / "box.diz";
  TWriterProbe Archive;
  testing::TScriptedDialogs Dialogs;
  std::vector<std::string> Errors;
  TErrorAction OnErrorAction = eaContinue;
};

// The four sizes pin the block count: 0 bytes give no block, 1 byte gives one, exactly 1024 gives
// one, and 1025 gives two.
TEST_F(Adding, RecordsAndBlockCountsFollowTheBlockSize) {
  struct TCase {
    std::string Name;
    std::string Content;
    std::size_t Blocks;
  };
  const std::vector<TCase> Cases{
      {"empty.bin", "", 0},
      {"one.bin", "x", 1},
      {"exact.bin", testing::Noise(kSmallBlock, 1), 1},
      {"over.txt", testing::Text(kSmallBlock + 1), 2},
  };
  std::vector<std::string> Items;
  // Written under src/, but stored by file name only, as the expected names show.
  for (const TCase& Case : Cases) Items.push_back(Folder.WriteFile("src/" + Case.Name, Case.Content));
  ASSERT_TRUE(Archive.AddFiles(Items));
  const TArchiveImage Image = CloseAndRead();

  ASSERT_EQ(Image.Entries.size(), Cases.size());
  double TotalStored = 0;
  for (std::size_t Index = 0; Index < Cases.size(); ++Index) {
    const TCase& Case = Cases[Index];
    SCOPED_TRACE(Case.Name);
    const TEntryImage& Stored = Image.Entries[Index];
    const TFileEntry& Entry = Stored.Entry;
    EXPECT_EQ(Entry.Name, Case.Name);
    EXPECT_EQ(FlagBits(Entry), 0x05);  // efFile + efLastPart
    EXPECT_EQ(Entry.Size, static_cast<std::int32_t>(Case.Content.size()));
    EXPECT_EQ(Entry.PartSize, Entry.Size);
    EXPECT_EQ(Entry.PartStart, 0);
    EXPECT_EQ(Entry.Segment, 1);
    // Offset points at the position where the entry's blocks start in the archive file.
    EXPECT_EQ(Entry.Offset, Stored.Position);
    EXPECT_EQ(Entry.Date, FileDateTime(Items[Index]));
    EXPECT_EQ(Entry.Attr, FileAttributesOf(Items[Index]));
    EXPECT_EQ(Stored.Blocks.size(), Case.Blocks);
    // CompressedSize counts the stored block bytes, and these sums are added up for the header
    // check below.
    EXPECT_EQ(Entry.CompressedSize, static_cast<std::int32_t>(Stored.BlockBytes.size()));
    EXPECT_EQ(Entry.PartCompressedSize, Entry.CompressedSize);
    EXPECT_EQ(testing::PlainData(Stored, kSmallBlock), Case.Content);
    TotalStored += Entry.CompressedSize;
  }
  // Random bytes stay raw; text shrinks; the block past BlockSize holds one byte.
  EXPECT_LT(Image.Named("exact.bin").Blocks[0].StoredLength, 0);
  EXPECT_GT(Image.Named("over.txt").Blocks[0].StoredLength, 0);
  EXPECT_EQ(testing::PlainBlock(Image.Named("over.txt").Blocks[1], kSmallBlock).size(), 1u);

  const TArchiveHeader& Header = Image.Header;
  EXPECT_EQ(Header.ArchiveInfo.FileCount, 4);
  EXPECT_EQ(Header.SegmentInfo.FileCount, 4);
  // 0 + 1 + 1024 + 1025 = 2050, which is 2 * 1024 + 2.
  EXPECT_EQ(Header.ArchiveInfo.Size, 2 * kSmallBlock + 2);
  EXPECT_EQ(Header.SegmentInfo.Size, Header.ArchiveInfo.Size);
  EXPECT_EQ(Header.ArchiveInfo.CompressedSize, TotalStored);
  EXPECT_EQ(Header.SegmentInfo.CompressedSize, TotalStored);
  // Nothing lies past the end of the data.
  EXPECT_EQ(Header.EndOfData, Image.FileSize);
}

TEST_F(Adding, StoredNamesFollowThePathStorage) {
  Folder.WriteFile("Data/b.txt", "b");
  Folder.WriteFile("Data/Sub/a.txt", "a");
  Folder.WriteFile("c.txt", "c");
  const std::string Whole = Backslashed(Folder.Path().string());
  struct TRow {
    TPathStorage PathStorage;
    bool IncludeStartingDirectory;
    std::vector<std::string> Names;
  };
  // psNone drops every folder. psWhole keeps the full path whatever the starting-directory
  // setting. psRelative keeps the path below the added folder, and adds the folder's own name only
  // when the starting directory is included. c.txt was given as a file, so it never gets a folder
  // part under psNone or psRelative.
  const std::vector<TRow> Rows{
      {psNone, false, {"b.txt", "a.txt", "c.txt"}},
      {psNone, true, {"b.txt", "a.txt", "c.txt"}},
      {psWhole, false, {Whole + "\\Data\\b.txt", Whole + "\\Data\\Sub\\a.txt", Whole + "\\c.txt"}},
      {psWhole, true, {Whole + "\\Data\\b.txt", Whole + "\\Data\\Sub\\a.txt", Whole + "\\c.txt"}},
      {psRelative, false, {"b.txt", "Sub\\a.txt", "c.txt"}},
      {psRelative, true, {"Data\\b.txt", "Data\\Sub\\a.txt", "c.txt"}},
  };
  // Each row writes its own archive from the same two items, so the rows do not affect one
  // another.
  for (std::size_t Index = 0; Index < Rows.size(); ++Index) {
    const TRow& Row = Rows[Index];
    SCOPED_TRACE(::testing::Message() << "path storage " << int{Row.PathStorage} << ", starting directory "
                                      << Row.IncludeStartingDirectory);
    const std::string Name = Folder / ("names" + std::to_string(Index) + ".diz");
    TArchiver Writer;
    Writer.SetFileName(Name);
    Writer.SetPathStorage(Row.PathStorage);
    // The changed option set returned by Set is what SetOptions applies.
    Writer.SetOptions(Writer.Options().Set(oIncludeStartingDirectory, Row.IncludeStartingDirectory));
    // The folder given with a trailing "/", the file through "..": both are normalised.
    ASSERT_TRUE(Writer.AddFiles({Folder / "Data/", Folder / "Data/../c.txt"}));
    Writer.Close();
    EXPECT_EQ(ReadArchiveImage(Name).Names(), Row.Names);
  }
}

TEST_F(Adding, EmptyFoldersBecomeNameDotEntries) {
  Folder.WriteFile("Data/file.txt", "data");
  for (const char* Empty : {"Data/Empty", "Data/Deep/Leaf", "Data/.hidden", "Void"})
    std::filesystem::create_directories(Folder / Empty);
  Archive.SetOptions(Archive.Options().Include(oIncludeStartingDirectory));
  ASSERT_TRUE(Archive.AddFiles({Folder / "Data", Folder / "Void"}));
  const TArchiveImage Image = CloseAndRead();

  // Deep holds a folder, so only its leaf is an empty folder.
  EXPECT_EQ(Image.Names(), (std::vector<std::string>{"Data\\file.txt", "Data\\.hidden\\.", "Data\\Deep\\Leaf\\.",
                                                     "Data\\Empty\\.", "Void\\."}));
  for (const TEntryImage& Stored : Image.Entries) {
    if (Stored.Entry.Name == "Data\\file.txt") continue;
    SCOPED_TRACE(Stored.Entry.Name);
    // Every entry except the file is an empty folder, stored with no size and no blocks.
    EXPECT_EQ(FlagBits(Stored.Entry), 0x06);  // efEmptyFolder + efLastPart
    EXPECT_EQ(Stored.Entry.Size, 0);
    EXPECT_EQ(Stored.Entry.CompressedSize, 0);
    EXPECT_TRUE(Stored.Blocks.empty());
    // Each empty-folder entry carries the directory attribute.
    EXPECT_NE(Stored.Entry.Attr & faDirectory, 0);
  }
  // The dot-named folder is stored as hidden, and the plain Empty folder is not.
  EXPECT_NE(Image.Named("Data\\.hidden\\.").Entry.Attr & faHidden, 0);
  EXPECT_EQ(Image.Named("Data\\Empty\\.").Entry.Attr & faHidden, 0);
  // One file plus four empty-folder entries.
  EXPECT_EQ(Image.Header.ArchiveInfo.FileCount, 5);
  EXPECT_EQ(Image.Header.EndOfData, Image.FileSize);

  const std::string Plain = Folder / "plain.diz";
  TArchiver Writer;
  Writer.SetFileName(Plain);
  // With oStoreEmptyFolders off, only the file is stored. Without the starting-directory option,
  // its name also has no folder part.
  Writer.SetOptions(Writer.Options().Exclude(oStoreEmptyFolders));
  ASSERT_TRUE(Writer.AddFiles({Folder / "Data"}));
  Writer.Close();
  EXPECT_EQ(ReadArchiveImage(Plain).Names(), std::vector<std::string>{"file.txt"});
}

// The archive lives inside the folder being added. It is not added into itself, and because Only
// holds nothing else, Only is stored as an empty folder.
TEST_F(Adding, TheArchiveItselfIsSkippedAndLeavesItsFolderEmpty) {
  const std::string Inside = Folder / "Data/Only/box.diz";
  std::filesystem::create_directories(Folder / "Data/Only");
  Folder.WriteFile("Data/a.txt", "a");
  Archive.SetFileName(Inside);
  ASSERT_TRUE(Archive.AddFiles({Folder / "Data"}));
  Archive.Close();
  EXPECT_EQ(ReadArchiveImage(Inside).Names(), (std::vector<std::string>{"a.txt", "Only\\."}));
}

TEST_F(Adding, FilesThatVanishOrFailMidWalkAreSkippedAndTheArchiveStaysWhole) {
  Folder.WriteFile("Data/a.txt", testing::Text(700));
  const std::string Vanishing = Folder.WriteFile("Data/b.txt", "b");
  const std::string Shrinking = Folder.WriteFile("Data/c.bin", testing::Noise(3 * kSmallBlock, 2));
  Folder.WriteFile("Data/d.txt", testing::Text(1500));
  // One block read at a time, so the file shrinks between two reads.
  Archive.SetThreads(1);
  std::string Current;
  // OnAddFile fires once for each file before its data is read. It tracks the current name, and
  // while a.txt is being added it deletes b.txt, which the walk has already listed.
  Archive.OnAddFile = [&](TArchiverRoot&, TFileEntry& Entry, bool&) {
    Current = Entry.Name;
    if (Entry.Name == "a.txt") std::filesystem::remove(Vanishing);  // listed, gone before its turn
  };
  // The first progress report for c.bin cuts the file to ten bytes. The size check keeps later
  // reports from truncating it again.
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t) {
    if (Current == "c.bin" && FileSizeOf(Shrinking) > 10) {
      // An ASSERT inside the lambda only leaves the lambda, but it still marks the test as failed.
      ASSERT_EQ(::truncate(Shrinking.c_str(), 10), 0);
    }
  };
  ASSERT_TRUE(Archive.AddFiles({Folder / "Data"}));
  const TArchiveImage Image = CloseAndRead();

  // Two errors were recorded: the open of the vanished file, and the short read of the shrunken
  // one.
  ASSERT_EQ(Errors.size(), 2u);
  // Opening the removed file fails with ENOENT, and the message carries the path and the system
  // text.
  EXPECT_EQ(Errors[0], "Can not open " + Vanishing + ": " + std::strerror(ENOENT));
  EXPECT_NE(Errors[1].find(Shrinking), std::string::npos) << Errors[1];
  // d.txt was written where c.bin had begun; the header counts only whole files.
  EXPECT_EQ(Image.Names(), (std::vector<std::string>{"a.txt", "d.txt"}));
  EXPECT_EQ(Image.Header.ArchiveInfo.FileCount, 2);
  // 700 + 1500 = 2200 bytes from the two whole files. c.bin's partly written bytes are not
  // counted.
  EXPECT_EQ(Image.Header.SegmentInfo.Size, 2200);
  EXPECT_EQ(Image.Header.SegmentInfo.CompressedSize,
            Image.Entries[0].Entry.CompressedSize + Image.Entries[1].Entry.CompressedSize);
  EXPECT_EQ(testing::PlainData(Image.Named("a.txt"), kSmallBlock), testing::Text(700));
  EXPECT_EQ(testing::PlainData(Image.Named("d.txt"), kSmallBlock), testing::Text(1500));
  EXPECT_EQ(Image.Header.EndOfData, Image.FileSize);

  // A second archiver checks the file with eaAbort, so any damage ends the check with an exception
  // and fails the test.
  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  Reader.SetErrorAction(eaAbort);
  Reader.CheckIntegrity();
}

TEST_F(Adding, StoppingAfterAFailedFileKeepsTheFilesBeforeIt) {
  Folder.WriteFile("Data/a.txt", "first");
  const std::string Shrinking = Folder.WriteFile("Data/b.bin", testing::Noise(3 * kSmallBlock, 3));
  Folder.WriteFile("Data/c.txt", "never reached");
  // The handler now answers eaAbort, so the shrink of b.bin ends the whole add.
  OnErrorAction = eaAbort;
  // One block read at a time, so the file shrinks between two reads.
  Archive.SetThreads(1);
  std::string Current;
  Archive.OnAddFile = [&](TArchiverRoot&, TFileEntry& Entry, bool&) { Current = Entry.Name; };
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t) {
    if (Current == "b.bin" && FileSizeOf(Shrinking) > 10) {
      ASSERT_EQ(::truncate(Shrinking.c_str(), 10), 0);
    }
  };
  // A handler was told, so the stop is silent.
  EXPECT_THROW((void)Archive.AddFiles({Folder / "Data"}), EAbort);
  // The busy state is cleared even though AddFiles was left by an exception.
  EXPECT_FALSE(Archive.IsBusy());
  const TArchiveImage Image = CloseAndRead();
  EXPECT_EQ(Image.Names(), std::vector<std::string>{"a.txt"});
  // Only a.txt's five bytes are counted.
  EXPECT_EQ(Image.Header.SegmentInfo.Size, 5);
  // b.bin's first block, written before the failure, went with it: the
  // file ends where its data does.
  EXPECT_EQ(Image.Header.EndOfData, Image.FileSize);
}

// What a killed add left past the data's end (the header never counted it)
// goes with the next add, which would have overwritten it anyway.
TEST_F(Adding, AnAddCutsWhatAKilledAddLeftPastTheData) {
  // First add. Then 50000 noise bytes are appended past the recorded end of the data.
  ASSERT_TRUE(Archive.AddFiles({Folder.WriteFile("a.txt", testing::Text(700))}));
  Archive.Close();
  {
    std::ofstream Leftover(ArchiveName, std::ios::binary | std::ios::app);
    Leftover << testing::Noise(50000, 8);
  }
  // Reopening and adding again must cut the appended bytes, so the file ends where the header's
  // data does.
  Archive.Open();
  ASSERT_TRUE(Archive.AddFiles({Folder.WriteFile("b.txt", "b")}));
  const TArchiveImage Image = CloseAndRead();
  EXPECT_EQ(Image.Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Image.Header.EndOfData, Image.FileSize);
}

TEST_F(Adding, ARefusedFileStillAdvancesProgress) {
  const std::string Refused = Folder.WriteFile("refused.bin", testing::Noise(1000, 4));
  const std::string Taken = Folder.WriteFile("taken.bin", testing::Noise(3000, 5));
  std::vector<std::int32_t> Percents;
  // Setting Accept to false refuses a file. The name tested is the stored name, not the full
  // source path.
  Archive.OnAddFile = [](TArchiverRoot&, TFileEntry& Entry, bool& Accept) { Accept = Entry.Name != "refused.bin"; };
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) { Percents.push_back(Percent); };
  ASSERT_TRUE(Archive.AddFiles({Refused, Taken}));
  EXPECT_EQ(CloseAndRead().Names(), std::vector<std::string>{"taken.bin"});
  // The refusal reports 1000 of 4000 bytes before any block is written.
  const auto FirstStep =
      std::find_if(Percents.begin(), Percents.end(), [](std::int32_t Percent) { return Percent > 0; });
  ASSERT_NE(FirstStep, Percents.end());
  // 1000 of 4000 bytes gives 25.
  EXPECT_EQ(*FirstStep, 25);
  // Progress ends at 100.
  EXPECT_EQ(Percents.back(), 100);
}

// A program filing a walked folder somewhere of its own moves its empty
// folders along: they go to their own handler, never to the files' one.
TEST_F(Adding, EmptyFoldersGoToTheirOwnHandler) {
  Folder.WriteFile("Data/file.txt", "data");
  for (const char* Empty : {"Data/Empty", "Data/Refused"}) std::filesystem::create_directories(Folder / Empty);
  Archive.SetOptions(Archive.Options().Include(oIncludeStartingDirectory));
  std::vector<std::string> OfferedAsFiles;
  // Prefixing the name in either handler changes the stored name, as the expected names show.
  Archive.OnAddFile = [&](TArchiverRoot&, TFileEntry& Entry, bool&) {
    OfferedAsFiles.push_back(Entry.Name);
    Entry.Name = "box\\" + Entry.Name;
  };
  Archive.OnAddEmptyFolder = [](TArchiverRoot&, TFileEntry& Entry, bool& Accept) {
    // Refusing in OnAddEmptyFolder drops that folder's entry.
    Accept = Entry.Name != "Data\\Refused\\.";
    Entry.Name = "box\\" + Entry.Name;
  };
  ASSERT_TRUE(Archive.AddFiles({Folder / "Data"}));
  // OnAddFile never saw the empty folders.
  EXPECT_EQ(OfferedAsFiles, std::vector<std::string>{"Data\\file.txt"});
  const TArchiveImage Image = CloseAndRead();
  EXPECT_EQ(Image.Names(), (std::vector<std::string>{"box\\Data\\file.txt", "box\\Data\\Empty\\."}));
  // Only the file and the accepted empty folder are counted.
  EXPECT_EQ(Image.Header.ArchiveInfo.FileCount, 2);
}

TEST_F(Adding, EventsFollowTheOrderOfOneFile) {
  const std::string Source = Folder.WriteFile("docs/a.txt", testing::Noise(1500, 6));
  // Opened before the handlers are set, so only events of the add itself reach the trace.
  Archive.Open();
  std::vector<std::string> Trace;
  // The trace starts with the file; the brackets around it report 0 % before.
  Archive.OnAddFile = [&](TArchiverRoot&, TFileEntry&, bool&) { Trace = {"add"}; };
  Archive.OnDisplayMessage = [&](TArchiverRoot&, const std::string& Text) { Trace.push_back("display " + Text); };
  Archive.OnAddToLog = [&](TArchiverRoot&, const std::string& Text) { Trace.push_back("log " + Text); };
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) {
    Trace.push_back("progress " + std::to_string(Percent));
  };
  Archive.OnAfterHeaderUpdate = [&](TArchiverRoot&) { Trace.emplace_back("header"); };
  Archive.OnFileAdded = [&](TArchiverRoot&, const TFileEntry& Entry) { Trace.push_back("added " + Entry.Name); };
  ASSERT_TRUE(Archive.AddFiles({Source}));
  // The display text uses the stored name and the log uses the full source path, both with the
  // size grouped by thousands. Progress reads 68 after the first 1024-byte block of 1500 (1024 /
  // 1500 = 68 %), then 100. The header is updated before OnFileAdded fires.
  EXPECT_EQ(Trace, (std::vector<std::string>{"add", "display Adding a.txt (1,500)", "log Adding " + Source + " (1,500)",
                                             "progress 68", "progress 100", "header", "added a.txt"}));
}

TEST_F(Adding, AMissingItemEndsTheList) {
  const std::string Before = Folder.WriteFile("before.txt", "1");
  const std::string After = Folder.WriteFile("after.txt", "2");
  // A missing item makes AddFiles return false without calling OnError. Items before it are kept,
  // and after.txt is never added.
  EXPECT_FALSE(Archive.AddFiles({Before, Folder / "missing.txt", After}));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(CloseAndRead().Names(), std::vector<std::string>{"before.txt"});
}

TEST_F(Adding, AReadOnlyArchiveRefusesAddingBeforeWritingAnything) {
  const std::string Source = Folder.WriteFile("a.txt", "a");
  struct TRow {
    const char* How;
    std::function<void(const std::string&)> MakeReadOnly;
  };
  // The archive is made read-only in two ways: by the file's write bit, and by a flag in its
  // header. Both must refuse the add with an exception and leave every byte unchanged.
  const std::vector<TRow> Rows{
      {"owner write bit cleared", [](const std::string& Name) { ASSERT_EQ(::chmod(Name.c_str(), 0444), 0); }},
      {"afReadOnly in the header",
       [](const std::string& Name) {
         // Opens and closes the existing archive with oCreateReadOnly set, which this row expects
         // to leave the read-only flag in the header.
         TArchiver Marker;
         Marker.SetFileName(Name);
         Marker.SetOptions(Marker.Options().Include(oCreateReadOnly));
         Marker.Open();
         Marker.Close();
       }},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.How);
    const std::string Name = Folder / (std::string(Row.How) + ".diz");
    {
      // Kept in its own scope, so the creator is gone before the file is made read-only.
      TArchiver Creator;
      Creator.SetFileName(Name);
      ASSERT_TRUE(Creator.AddFiles({Source}));
    }
    Row.MakeReadOnly(Name);
    // A byte copy taken before the attempt, to prove afterwards that nothing was written.
    const std::string Before = testing::FileBytes(Name);
    TArchiver Writer;
    Writer.SetLanguage(lgEnglish);
    Writer.SetFileName(Name);
    try {
      (void)Writer.AddFiles({Source});
      ADD_FAILURE() << "added to a read-only archive";
    } catch (const EArchiver& Error) {
      EXPECT_STREQ(Error.what(), "Archive is ReadOnly");
    }
    // Closing after the refusal must not write either.
    Writer.Close();
    EXPECT_EQ(testing::FileBytes(Name), Before);
  }
}

// Each name is converted to the archive's code page. A name whose converted bytes include the
// backslash byte must still be stored as a single name. A name that cannot be converted is
// reported and skipped.
TEST_F(Adding, NamesAreStoredInTheNameEncodingAndUnstorableOnesAreSkipped) {
  Folder.WriteFile("数据/中文.txt", "zh");
  // The second byte of this character in GB18030 is 0x5C, the byte of "\".
  Folder.WriteFile("数据/乗.txt", "jo");
  const std::string Unstorable = Folder.WriteFile("数据/bad\xFF.txt", "?");
  Archive.SetOptions(Archive.Options().Include(oIncludeStartingDirectory));
  ASSERT_TRUE(Archive.AddFiles({Folder / "数据"}));
  const TArchiveImage Image = CloseAndRead();
  // Only two entries, each a folder part and a file name, and the unconvertible file is absent.
  EXPECT_EQ(Image.Names(),
            (std::vector<std::string>{"\xCA\xFD\xBE\xDD\\\xD6\xD0\xCE\xC4.txt", "\xCA\xFD\xBE\xDD\\\x81\x5C.txt"}));
  ASSERT_EQ(Errors.size(), 1u);
  // The one error names the skipped file's full path.
  EXPECT_EQ(Errors[0], "The name " + Unstorable + " cannot be stored in the archive's code page");
}

TEST_F(Adding, EncryptedFilesAskForTheKeyOncePerOperation) {
  const std::string Short = Folder.WriteFile("short.txt", "0123456789");
  const std::string Long = Folder.WriteFile("long.txt", testing::Text(5000));
  int KeyPrompts = 0;
  Archive.OnEnterCryptKey = [&](TArchiverRoot&, std::string& Key) {
    ++KeyPrompts;
    Key = "secret key 12";
  };
  Archive.SetOptions(Archive.Options().Include(oEncryptFiles));
  ASSERT_TRUE(Archive.AddFiles({Short, Long}));
  // Two files, yet one key prompt for the whole operation.
  EXPECT_EQ(KeyPrompts, 1);
  const TArchiveImage Image = CloseAndRead();
  for (const TEntryImage& Stored : Image.Entries) EXPECT_EQ(FlagBits(Stored.Entry), 0x0D);  // + efEncrypted
  // Ten raw bytes: padded to 16, plus the byte that tells the padding.
  const testing::TBlockImage& Block = Image.Named("short.txt").Blocks.at(0);
  // 16 + 1 = 17 bytes, negative as for raw blocks.
  EXPECT_EQ(Block.StoredLength, -17);
  // The last byte is 16 - 10 = 6.
  EXPECT_EQ(Block.Payload.back(), 6);

  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  Reader.SetExtractPath(Folder / "out");
  // Without restoring paths, the files come out directly in out/.
  Reader.SetOptions(Reader.Options().Exclude(oRestorePath));
  // The same key is given back at extraction, so the round trip proves both files were encrypted
  // and can be read whole.
  Reader.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 12"; };
  Reader.ExtractFiles();
  EXPECT_EQ(testing::FileBytes(Folder / "out/short.txt"), "0123456789");
  EXPECT_EQ(testing::FileBytes(Folder / "out/long.txt"), testing::Text(5000));
}

TEST_F(Adding, FilesOfTwoGibibytesAreRefused) {
  const std::string Huge = Folder / "huge.bin";
  { std::ofstream Create(Huge); }
  ASSERT_EQ(::truncate(Huge.c_str(), std::int64_t{1} << 31), 0);  // sparse: no disk space used
  const std::string Small = Folder.WriteFile("small.txt", "small");
  // A file of exactly 2^31 bytes is refused, but the add still succeeds and the small file after
  // it goes in.
  ASSERT_TRUE(Archive.AddFiles({Huge, Small}));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], Huge + " cannot be stored: files and archives are limited to 2 GiB");
  EXPECT_EQ(CloseAndRead().Names(), std::vector<std::string>{"small.txt"});
}

// The largest file the system allows, here the process's file size limit:
// the file that meets it fails with the limit named, and the archive keeps
// every other file.
TEST_F(Adding, AnArchiveAtTheLargestFileSizeNamesItAndKeepsItsFiles) {
  const std::string First = Folder.WriteFile("a.txt", "first");
  const std::string Large = Folder.WriteFile("large.bin", testing::Noise(8 * kSmallBlock, 4));
  const std::string Last = Folder.WriteFile("c.txt", "last");
  ASSERT_TRUE(Archive.AddFiles({First}));
  // The limit is the archive's current size plus 3000 bytes. The 8192 random bytes of large.bin,
  // which stay raw, cannot fit, while the four bytes of c.txt can.
  const rlim_t Limit = static_cast<rlim_t>(FileSizeOf(ArchiveName)) + 3000;
  rlimit Saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Saved), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, so the old limit can be
  // restored.
  const rlimit Lowered{Limit, Saved.rlim_max};
  // As the programs do: the write fails instead.
  const auto SavedSignal = std::signal(SIGXFSZ, SIG_IGN);
  // Lowered only around the add, and restored before any assertion could return early.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Lowered), 0);
  const bool Added = Archive.AddFiles({Large, Last});
  ::setrlimit(RLIMIT_FSIZE, &Saved);
  std::signal(SIGXFSZ, SavedSignal);
  // A file that fails this way is skipped, and the add still reports success.
  EXPECT_TRUE(Added);
  ASSERT_EQ(Errors.size(), 1u);
  // The limit appears in the message formatted with "%.0n", as the engine formats it.
  EXPECT_EQ(Errors[0], ArchiveName + " can grow no larger on this volume: it takes no file over " +
                           FormatText("%.0n", {static_cast<double>(Limit)}) +
                           " bytes. Nothing was lost; put the rest into a segmented archive with segments smaller "
                           "than that");
  EXPECT_EQ(CloseAndRead().Names(), (std::vector<std::string>{"a.txt", "c.txt"}));
  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  Reader.SetErrorAction(eaAbort);
  // The archive must still pass an integrity check after the failed write.
  Reader.CheckIntegrity();
}

TEST_F(Adding, SecureAccessReadsSourcesUnderASharedLock) {
  const std::string Source = Folder.WriteFile("locked.txt", "held by a writer");
  // An exclusive flock is held on the source for the first add. The default secure access cannot
  // take its shared lock, and the failure is reported with EWOULDBLOCK.
  const int Holder = ::open(Source.c_str(), O_RDWR);
  ASSERT_GE(Holder, 0);
  ASSERT_EQ(::flock(Holder, LOCK_EX), 0);
  ASSERT_TRUE(Archive.AddFiles({Source}));
  EXPECT_EQ(Errors, std::vector<std::string>{"Can not open " + Source + ": " + std::strerror(EWOULDBLOCK)});

  // Without oSecureAccess, the same locked file is read and stored.
  Archive.SetOptions(Archive.Options().Exclude(oSecureAccess));  // share with everyone
  ASSERT_TRUE(Archive.AddFiles({Source}));
  ::close(Holder);
  // The locked file was stored once, by the second add.
  EXPECT_EQ(CloseAndRead().Names(), std::vector<std::string>{"locked.txt"});
}

}  // namespace
}  // namespace zindora
