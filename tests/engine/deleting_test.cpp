/*
 * Tests deleting entries from an archive and the file operations around it. The Deleting fixture
 * builds box.diz, holding an empty folder and three files. Each test closes it and keeps its bytes
 * or parsed image, then runs DeleteFiles with OnDeleteFile accepting the names in Doomed, and
 * compares the result. Failing runs (a missing handler, a throwing handler, a copy that cannot be
 * made, a damaged block) must leave the archive's bytes unchanged and no "~name-suffix" working
 * copy behind. Later groups cover the archive comment, solid archives and the archive-file
 * operations rename, reset, delete, copy and ReplaceArchiveFile.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "archive_image.h"
#include "engine_test_support.h"
#include "support/file_info.h"
#include "writer_probe.h"

namespace zindora {
namespace {

using testing::FileBytes;
using testing::ReadArchiveImage;
using testing::TArchiveImage;
using testing::TEntryImage;
using testing::TTempFolder;

// Working copies ("~" + the archive's name + a unique suffix) left in Folder.
int WorkingFilesBeside(const TTempFolder& Folder) {
  int Count = 0;
  // Only the folder's top level is listed. A name counts only if it starts with "~" and also has a
  // '-', so "~box.diz-Ab3xYz" counts and "~box.diz" does not.
  for (const auto& Item : std::filesystem::directory_iterator(Folder.Path()))
    if (Item.path().filename().string().rfind("~", 0) == 0 &&
        Item.path().filename().string().find('-') != std::string::npos)
      ++Count;
  return Count;
}

// An archive box.diz holding an empty folder, a.txt, b.bin and c.txt, and a
// component that deletes the names listed in Doomed.
class Deleting : public ::testing::Test {
 protected:
  // Blocks of 1024 bytes are smaller than a.txt (3000 bytes) and c.txt (5000 bytes), while b.bin
  // holds 10 bytes; Hollow/Empty has no files in it.
  Deleting() {
    Folder.WriteFile("Data/a.txt", std::string(3000, 'a'));
    Folder.WriteFile("Data/b.bin", "bbbbbbbbbb");
    Folder.WriteFile("Data/c.txt", std::string(5000, 'c'));
    std::filesystem::create_directories(Folder / "Hollow/Empty");
    Archive.SetLanguage(lgEnglish);
    Archive.SetBlockSize(1024);
    Archive.SetFileName(ArchiveName);
    Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
    // Doomed starts empty, so unless a test fills it, every deletion is refused;
    // RefusingEveryDeletionRewritesAnEqualArchive relies on that.
    Archive.OnDeleteFile = [this](TArchiverRoot&, const TFileEntry& Entry, bool& Accept) {
      Accept = std::find(Doomed.begin(), Doomed.end(), Entry.Name) != Doomed.end();
    };
    // A no-op index handler leaves Accept as OnDeleteFile set it. It still has to be present:
    // BothEventsAreNeededBeforeAnythingHappens shows DeleteFiles throws without it.
    Archive.OnDeleteFileByIndex = [](TArchiverRoot&, std::int32_t, bool&) {};
    // Hollow's empty subfolder becomes the entry listed as "Empty\\.". An EXPECT in a constructor
    // records the failure but does not stop the test.
    EXPECT_TRUE(Archive.AddFiles({Folder / "Hollow", Folder / "Data"}));
  }

  // Closing first makes the image come from the file as written, with every pending change
  // flushed.
  TArchiveImage CloseAndRead() {
    Archive.Close();
    return ReadArchiveImage(ArchiveName);
  }

  std::vector<std::string> ListedNames() {
    std::vector<std::string> Names;
    for (std::int32_t Index = 0; Index < Archive.FileCount(); ++Index) Names.push_back(Archive.Files(Index).Entry.Name);
    return Names;
  }

  TTempFolder Folder;
  // Initialised from Folder, so Folder must stay declared above it.
  const std::string ArchiveName = Folder / "box.diz";
  testing::TWriterProbe Archive;
  testing::TScriptedDialogs Dialogs;
  std::vector<std::string> Doomed;
};

TEST_F(Deleting, KeepsTheOtherEntriesByteForByteAndRecountsTheHeader) {
  Archive.Close();
  const TArchiveImage Before = ReadArchiveImage(ArchiveName);
  ASSERT_EQ(Before.Names(), (std::vector<std::string>{"Empty\\.", "a.txt", "b.bin", "c.txt"}));
  Doomed = {"b.bin"};
  // The component stays open after DeleteFiles, so ListedNames can read its file list right away.
  Archive.DeleteFiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Empty\\.", "a.txt", "c.txt"}));
  const TArchiveImage After = CloseAndRead();

  ASSERT_EQ(After.Names(), (std::vector<std::string>{"Empty\\.", "a.txt", "c.txt"}));
  double Size = 0;
  double Stored = 0;
  for (const TEntryImage& Kept : After.Entries) {
    SCOPED_TRACE(Kept.Entry.Name);
    const TEntryImage& Original = Before.Named(Kept.Entry.Name);
    TFileEntry Moved = Original.Entry;
    // Only the offset may differ: c.txt, for one, sits after b.bin, so it moves earlier by the
    // space b.bin took.
    Moved.Offset = static_cast<std::int32_t>(Kept.Position);
    EXPECT_EQ(Kept.Entry, Moved);
    EXPECT_EQ(Kept.BlockBytes, Original.BlockBytes);
    Size += Kept.Entry.Size;
    Stored += Kept.Entry.CompressedSize;
  }
  const TArchiveHeader& Header = After.Header;
  // Count 3, and totals summed from the kept entries, so b.bin's 10 bytes and its stored size are
  // gone from both fields.
  EXPECT_EQ(Header.ArchiveInfo, (TArchiveInfo{3, Size, Stored}));
  EXPECT_EQ(Header.SegmentInfo, Header.ArchiveInfo);
  // EndOfData equal to the file length means nothing of the removed entry is left at the tail.
  EXPECT_EQ(Header.EndOfData, After.FileSize);
  EXPECT_EQ(Header.ArchiveID, Before.Header.ArchiveID);
  EXPECT_EQ(Header.ArchiveFlags, Before.Header.ArchiveFlags);
  EXPECT_EQ(WorkingFilesBeside(Folder), 0);
}

TEST_F(Deleting, RefusingEveryDeletionRewritesAnEqualArchive) {
  Archive.Close();
  const std::string Before = FileBytes(ArchiveName);
  // With Doomed empty, every entry is refused, yet DeleteFiles still runs; the rewritten file must
  // match byte for byte, header included.
  Archive.DeleteFiles();
  Archive.Close();
  EXPECT_EQ(FileBytes(ArchiveName), Before);
}

// Every entry is offered, empty folders too, by its place in the list; an
// empty folder goes only when it is chosen itself.
TEST_F(Deleting, EveryEntryIsOfferedAndTheIndexHandlerHasTheLastWord) {
  struct TCase {
    std::vector<std::string> Doomed;
    std::vector<std::string> Kept;
  };
  // In both cases index 2 (b.bin) is vetoed by the index handler. In the first, OnDeleteFile
  // accepts it and the veto overrides that, keeping Empty and b.bin. In the second, Empty and
  // c.txt go, leaving a.txt and b.bin.
  for (const TCase& Case :
       {TCase{{"a.txt", "b.bin", "c.txt"}, {"Empty\\.", "b.bin"}}, TCase{{"Empty\\.", "c.txt"}, {"a.txt", "b.bin"}}}) {
    // CloseAndRead in the first case closes the component, so the second case removes the file and
    // builds the same archive again.
    if (!Archive.Active()) {
      std::filesystem::remove(ArchiveName);
      EXPECT_TRUE(Archive.AddFiles({Folder / "Hollow", Folder / "Data"}));
    }
    std::vector<std::int32_t> Indexes;
    Doomed = Case.Doomed;
    Archive.OnDeleteFileByIndex = [&](TArchiverRoot&, std::int32_t Index, bool& Accept) {
      Indexes.push_back(Index);
      if (Index == 2) Accept = false;  // b.bin stays
    };
    Archive.DeleteFiles();
    // Indexes 0 to 3 come once each, in list order, whether OnDeleteFile accepted that entry or
    // not.
    EXPECT_EQ(Indexes, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(CloseAndRead().Names(), Case.Kept);
  }
}

TEST_F(Deleting, BothEventsAreNeededBeforeAnythingHappens) {
  Archive.Close();
  const std::string Before = FileBytes(ArchiveName);
  // With one handler missing, DeleteFiles must throw before opening anything: the component stays
  // inactive and the file keeps its bytes.
  Archive.OnDeleteFileByIndex = nullptr;
  try {
    Archive.DeleteFiles();
    ADD_FAILURE() << "deleted without OnDeleteFileByIndex";
  } catch (const EArchiver& Error) {
    EXPECT_NE(std::string(Error.what()).find("You must define the event OnDeleteFile"), std::string::npos);
  }
  EXPECT_FALSE(Archive.Active());
  EXPECT_EQ(FileBytes(ArchiveName), Before);
}

TEST_F(Deleting, AFailureLeavesTheArchiveAsItWasAndNoWorkingCopy) {
  Archive.Close();
  const std::string Before = FileBytes(ArchiveName);
  // c.txt is the last file, so the handler throws after a.txt and b.bin have been offered, partway
  // through the rebuild.
  Archive.OnDeleteFile = [](TArchiverRoot&, const TFileEntry& Entry, bool&) {
    if (Entry.Name == "c.txt") throw std::runtime_error("handler failed");
  };
  // The handler's own exception type comes out unchanged, and the component is no longer busy
  // afterwards.
  EXPECT_THROW(Archive.DeleteFiles(), std::runtime_error);
  EXPECT_FALSE(Archive.IsBusy());
  Archive.Close();
  EXPECT_EQ(FileBytes(ArchiveName), Before);
  EXPECT_EQ(WorkingFilesBeside(Folder), 0);
}

// The copy that takes the archive's place cannot be made beside it (here
// its name would pass the system's limit): the failure names the system's
// reason, and the archive stays as it was.
TEST(DeletingBesideALongName, AReplacementThatCannotBeMadeNamesTheSystemsReason) {
  TTempFolder Folder;
  // NAME_MAX - 4 letters plus ".diz" is exactly NAME_MAX characters (251 + 4 = 255 where NAME_MAX
  // is 255). The archive itself can be made, but any name with a "~" prefix and a suffix is too
  // long.
  const std::string ArchiveName = Folder / (std::string(NAME_MAX - 4, 'b') + ".diz");
  testing::TWriterProbe Archive;
  testing::TScriptedDialogs Dialogs;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(ArchiveName);
  ASSERT_TRUE(Archive.AddFiles({Folder.WriteFile("a.txt", "a"), Folder.WriteFile("b.txt", "b")}));
  Archive.Close();
  const std::string Before = FileBytes(ArchiveName);
  Archive.OnDeleteFile = [](TArchiverRoot&, const TFileEntry& Entry, bool& Accept) { Accept = Entry.Name == "a.txt"; };
  Archive.OnDeleteFileByIndex = [](TArchiverRoot&, std::int32_t, bool&) {};
  try {
    Archive.DeleteFiles();
    ADD_FAILURE() << "the deletion went through";
  } catch (const EArchiver& Error) {
    // The message carries the system's text for ENAMETOOLONG after a fixed prefix.
    EXPECT_EQ(std::string(Error.what()), std::string("Could not copy archive: ") + std::strerror(ENAMETOOLONG));
  }
  Archive.Close();
  EXPECT_EQ(FileBytes(ArchiveName), Before);
}

TEST_F(Deleting, ADamagedBlockRecordStopsTheRebuild) {
  Archive.Close();
  TArchiveImage Image = ReadArchiveImage(ArchiveName);
  {
    // c.txt's first block claims to be longer than the whole entry.
    TFileStream Stream(ArchiveName, TFileMode::ReadWrite);
    const TEntryImage& Victim = Image.Named("c.txt");
    // The int32 right after c.txt's entry record is overwritten with 1 << 20 (1048576), far more
    // than the archive's size.
    Stream.SetPosition(Victim.Position + EntrySizeOf(Victim.Entry));
    WriteInt32(Stream, 1 << 20);
  }
  // Taken after the damage, so the check is that the failed run writes nothing more over the
  // damaged file.
  const std::string Before = FileBytes(ArchiveName);
  // Deleting a.txt means c.txt's blocks must be copied, which reaches the damaged record and
  // throws EArchiverBadCRC.
  Doomed = {"a.txt"};
  try {
    Archive.DeleteFiles();
    ADD_FAILURE() << "copied a damaged block record";
  } catch (const EArchiverBadCRC& Error) {
    EXPECT_STREQ(Error.what(), "Bad CRC: data stored in the archive is corrupted");
  }
  Archive.Close();
  EXPECT_EQ(FileBytes(ArchiveName), Before);
}

TEST_F(Deleting, AnEncryptedArchiveNeedsNoKey) {
  const std::string Name = Folder / "secret.diz";
  TArchiver Writer;
  Writer.SetFileName(Name);
  Writer.SetOptions(Writer.Options().Include(oCrypt));
  Writer.OnEnterCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 12"; };
  ASSERT_TRUE(Writer.AddFiles({Folder / "Data"}));
  Writer.Close();

  TArchiver Deleter;
  Deleter.SetFileName(Name);
  // Deleting a.txt must not ask for the key at all. The extraction below, given the key, shows
  // that c.txt's data is still whole.
  Deleter.OnRequestCryptKey = [](TArchiverRoot&, std::string&) { FAIL() << "a key was asked for"; };
  Deleter.OnDeleteFile = [](TArchiverRoot&, const TFileEntry& Entry, bool& Accept) { Accept = Entry.Name == "a.txt"; };
  Deleter.OnDeleteFileByIndex = [](TArchiverRoot&, std::int32_t, bool&) {};
  Deleter.DeleteFiles();
  Deleter.Close();

  TArchiver Reader;
  Reader.SetFileName(Name);
  Reader.SetExtractPath(Folder / "out");
  Reader.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 12"; };
  Reader.ExtractFiles();
  EXPECT_FALSE(std::filesystem::exists(Folder / "out/a.txt"));
  EXPECT_EQ(FileBytes(Folder / "out/c.txt"), std::string(5000, 'c'));
}

// The three names differ only in suffix: none, all digits, and mixed letters and digits. Only the
// last must be removed.
TEST_F(Deleting, ReplacementsOfKilledRunsGoButOtherFilesAndPermissionsStay) {
  // Under the name a working copy once had, and one that only looks alike.
  const std::string Foreign = Folder.WriteFile("~box.diz", "not ours");
  const std::string Alike = Folder.WriteFile("~box.diz-1234567", "not ours either");
  // What a delete killed half-way leaves beside the archive.
  const std::string Stale = Folder.WriteFile("~box.diz-Ab3xYz", "half a box");
  Archive.Close();
  // The mode 0640 must carry over to the rebuilt file. The 07777 mask below keeps the permission
  // and special bits and drops the file-type bits.
  ASSERT_EQ(::chmod(ArchiveName.c_str(), 0640), 0);
  Doomed = {"c.txt"};
  Archive.DeleteFiles();
  EXPECT_EQ(FileBytes(Foreign), "not ours");
  EXPECT_EQ(FileBytes(Alike), "not ours either");
  EXPECT_FALSE(std::filesystem::exists(Stale));
  EXPECT_EQ(CloseAndRead().Names(), (std::vector<std::string>{"Empty\\.", "a.txt", "b.bin"}));
  struct stat Info {};
  ASSERT_EQ(::stat(ArchiveName.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0640u);
}

TEST_F(Deleting, ARenamedRebuildAlsoKeepsPermissions) {
  Archive.Close();
  ASSERT_EQ(::chmod(ArchiveName.c_str(), 0604), 0);
  // This time the first file is deleted, not the last, and the mode 0604 must still survive.
  Doomed = {"a.txt"};
  Archive.DeleteFiles();
  Archive.Close();
  struct stat Info {};
  ASSERT_EQ(::stat(ArchiveName.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0604u);
}

// ---------------------------------------------------------------- comment

TEST(ArchiveComment, OnlyAnEmptyArchiveTakesOne) {
  TTempFolder Folder;
  const std::string Name = Folder / "box.diz";
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(Name);
  // Set while the archive is still empty, so the comment goes into the header.
  Archive.SetArchiveComment("note");
  ASSERT_TRUE(Archive.AddFiles({Folder.WriteFile("a.txt", "a")}));
  try {
    // Once the archive holds an entry, changing the comment throws, and the first comment stays.
    Archive.SetArchiveComment("too late");
    ADD_FAILURE() << "changed the comment of an archive with entries";
  } catch (const EArchiver& Error) {
    EXPECT_STREQ(Error.what(), "The comment can only be changed while the archive holds no files");
  }
  Archive.Close();
  const TArchiveImage Image = ReadArchiveImage(Name);
  EXPECT_EQ(Image.Header.Comment, "note");
  ASSERT_EQ(Image.Entries.size(), 1u);
  // The first entry starts right after the header: kHeaderSizeWithoutComment plus the 4 bytes of
  // "note".
  EXPECT_EQ(Image.Entries[0].Position, kHeaderSizeWithoutComment + 4);
}

// ---------------------------------------------------------------- solid archives

class SolidPacking : public ::testing::Test {
 protected:
  void Create(TOptions Extra = {}) {
    TArchiver Writer;
    Writer.SetFileName(Name);
    // Extra's bits are merged with the defaults, and oCreateSolidArchives is always added. The key
    // handler is only used when Extra includes oCrypt.
    Writer.SetOptions(TOptions::FromBits(Writer.Options().Bits() | Extra.Bits()).Include(oCreateSolidArchives));
    Writer.OnEnterCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 12"; };
    ASSERT_TRUE(Writer.AddFiles({Folder.WriteFile("a.txt", std::string(4000, 'a')), Folder.WriteFile("b.txt", "b")}));
    Writer.Close();
  }

  TTempFolder Folder;
  const std::string Name = Folder / "solid.diz";
};

TEST_F(SolidPacking, IsPackedIntoOneEntryAndListsItsFilesWhenOpened) {
  Create();
  const TArchiveImage Outer = ReadArchiveImage(Name);
  // The outer file holds a single entry marked afSolid; opening it lists the two inner files in
  // the order they were added.
  EXPECT_TRUE(Outer.Header.ArchiveFlags.Contains(afSolid));
  ASSERT_EQ(Outer.Entries.size(), 1u);

  TArchiver Reader;
  Reader.SetFileName(Name);
  Reader.SetOptions(Reader.Options().Include(oMaintainFileDirectory));
  Reader.Open();
  ASSERT_EQ(Reader.FileCount(), 2);
  EXPECT_EQ(Reader.Files(0).Entry.Name, "a.txt");
  EXPECT_EQ(Reader.Files(1).Entry.Name, "b.txt");
}

TEST_F(SolidPacking, IsRewrittenOnlyWhenItsInnerArchiveChanged) {
  Create();
  const std::string Packed = FileBytes(Name);
  {
    TArchiver Viewer;
    Viewer.SetFileName(Name);
    Viewer.Open();
  }
  // Only opening and closing must leave the packed bytes exactly as they were.
  EXPECT_EQ(FileBytes(Name), Packed);

  TArchiver Writer;
  Writer.SetFileName(Name);
  Writer.SetOptions(Writer.Options().Include(oMaintainFileDirectory));
  // Adding c.txt changes the inner archive, so Close packs it again; reopening then lists 3 files.
  ASSERT_TRUE(Writer.AddFiles({Folder.WriteFile("c.txt", "c")}));
  Writer.Close();
  Writer.Open();
  EXPECT_EQ(Writer.FileCount(), 3);
}

TEST_F(SolidPacking, AComponentDestroyedWithoutClosePacksItsChanges) {
  Create();
  {
    TArchiver Writer;
    Writer.SetFileName(Name);
    // The Writer goes out of scope without Close, and its destruction must still pack c.txt into
    // the solid archive.
    ASSERT_TRUE(Writer.AddFiles({Folder.WriteFile("c.txt", "c")}));
  }
  TArchiver Reader;
  Reader.SetFileName(Name);
  Reader.SetOptions(Reader.Options().Include(oMaintainFileDirectory));
  Reader.Open();
  EXPECT_EQ(Reader.FileCount(), 3);
}

TEST_F(SolidPacking, StaysLockedUntilItIsPackedBack) {
  Create();
  TArchiver Writer;
  Writer.SetFileName(Name);
  ASSERT_TRUE(Writer.AddFiles({Folder.WriteFile("c.txt", "c")}));
  ASSERT_TRUE(Writer.IsSolid());
  // While the inner archive is worked on, other writers and readers wait.
  TArchiver Second;
  Second.SetLanguage(lgEnglish);
  Second.SetFileName(Name);
  Second.SetOptions(Second.Options().Include(oMaintainFileDirectory));
  // While the first component holds the inner archive, opening the file fails with the system's
  // EWOULDBLOCK text.
  try {
    Second.Open();
    ADD_FAILURE() << "a second component opened the solid archive while the first changed it";
  } catch (const EArchiver& Error) {
    EXPECT_EQ(std::string(Error.what()), "Can not open " + Name + ": " + std::strerror(EWOULDBLOCK));
  }
  Writer.Close();
  Second.Open();
  EXPECT_EQ(Second.FileCount(), 3);
}

TEST_F(SolidPacking, KeepsItsEncryptionAndCompressionWhateverTheCallerAsks) {
  Create(TOptions{oCrypt});
  TArchiver Writer;
  Writer.SetFileName(Name);
  // A caller that only adds (or deletes) leaves the creation options alone.
  Writer.SetOptions(Writer.Options().Exclude(oCompress));
  Writer.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 12"; };
  Writer.OnEnterCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 12"; };
  ASSERT_TRUE(Writer.AddFiles({Folder.WriteFile("c.txt", "c")}));
  Writer.Close();
  const TArchiveImage Outer = ReadArchiveImage(Name);
  EXPECT_TRUE(Outer.Header.ArchiveFlags.Contains(afCrypted));
  EXPECT_TRUE(Outer.Header.ArchiveFlags.Contains(afCompressed));
  // The inner archive, names and contents, is nowhere in clear.
  EXPECT_EQ(FileBytes(Name).find("b.txt"), std::string::npos);
  // Neither an inner file name nor a run of 100 'a's from a.txt appears anywhere in the file's
  // bytes.
  EXPECT_EQ(FileBytes(Name).find(std::string(100, 'a')), std::string::npos);
}

TEST_F(SolidPacking, AFailedPackingLeavesTheSolidArchiveAsItWas) {
  Create(TOptions{oCrypt});
  const std::string Packed = FileBytes(Name);
  TArchiver Writer;
  Writer.SetFileName(Name);
  Writer.SetOptions(Writer.Options().Include(oCrypt));
  Writer.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 12"; };
  // Packing asks for the new key; refusing it ends the packing.
  Writer.OnEnterCryptKey = [](TArchiverRoot&, std::string&) { throw EAbort(); };
  ASSERT_TRUE(Writer.AddFiles({Folder.WriteFile("c.txt", "c")}));
  // The EAbort thrown from OnEnterCryptKey comes out of Close. The component ends up closed, the
  // file keeps its old bytes and no working copy is left.
  EXPECT_THROW(Writer.Close(), EAbort);
  EXPECT_FALSE(Writer.Active());
  EXPECT_EQ(FileBytes(Name), Packed);
  EXPECT_EQ(WorkingFilesBeside(Folder), 0);
}

// ---------------------------------------------------------------- archive files

TEST(ArchiveFiles, RenameRefusesAnExistingNameAndKeepsTheArchiveOpen) {
  TTempFolder Folder;
  const std::string Taken = Folder.WriteFile("taken.diz", "someone else's");
  TArchiver Archive;
  Archive.SetFileName(Folder / "box.diz");
  Archive.Open();
  // Renaming onto an existing file returns false and changes nothing: not the name, not the open
  // state, not the other file.
  EXPECT_FALSE(Archive.RenameArchive(Taken));
  EXPECT_EQ(Archive.FileName(), Folder / "box.diz");
  EXPECT_TRUE(Archive.Active());
  EXPECT_EQ(FileBytes(Taken), "someone else's");

  ASSERT_TRUE(Archive.RenameArchive(Folder / "moved.diz"));
  EXPECT_EQ(Archive.FileName(), Folder / "moved.diz");
  EXPECT_FALSE(std::filesystem::exists(Folder / "box.diz"));
  // After a successful rename the same open component keeps writing, now under the new name.
  ASSERT_TRUE(Archive.AddFiles({Folder.WriteFile("a.txt", "a")}));  // still open, now under the new name
  Archive.Close();
  EXPECT_EQ(ReadArchiveImage(Folder / "moved.diz").Names(), std::vector<std::string>{"a.txt"});
}

TEST(ArchiveFiles, ResetDeletesTheOpenFileAndStartsTheFirstSegmentAnew) {
  TTempFolder Folder;
  const std::string Segment = Folder / "data-7.diz";
  {
    TArchiver Creator;
    Creator.SetFileName(Segment);
    ASSERT_TRUE(Creator.AddFiles({Folder.WriteFile("a.txt", "a")}));
  }
  TArchiver Archive;
  Archive.SetFileName(Segment);
  Archive.Open();
  // ResetArchive deletes "data-7.diz" and reopens the component, empty, as "data.diz", without the
  // "-7".
  ASSERT_TRUE(Archive.ResetArchive());
  EXPECT_FALSE(std::filesystem::exists(Segment));
  EXPECT_EQ(Archive.FileName(), Folder / "data.diz");
  EXPECT_TRUE(Archive.Active());
  EXPECT_TRUE(Archive.IsEmpty());

  ASSERT_TRUE(Archive.DeleteArchive());
  EXPECT_FALSE(Archive.Active());
  EXPECT_FALSE(std::filesystem::exists(Folder / "data.diz"));
  // Once the file is gone and the component is closed, a second DeleteArchive returns false.
  EXPECT_FALSE(Archive.DeleteArchive());
}

TEST(ArchiveFiles, CopyRespectsFailIfExists) {
  TTempFolder Folder;
  const std::string Source = Folder.WriteFile("source.bin", std::string(100000, 's'));
  const std::string Dest = Folder.WriteFile("dest.bin", "old");
  testing::TWriterProbe Archive;
  std::vector<std::int32_t> Percents;
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) { Percents.push_back(Percent); };
  // With the last argument true and Dest present, the copy returns false and Dest keeps "old";
  // with false, it overwrites Dest.
  EXPECT_FALSE(Archive.CopyArchiveFile(Source, Dest, false, true));
  EXPECT_EQ(FileBytes(Dest), "old");
  EXPECT_TRUE(Archive.CopyArchiveFile(Source, Dest, false, false));
  EXPECT_EQ(FileBytes(Dest), std::string(100000, 's'));
  // Progress ends at 100 for the 100000-byte copy.
  EXPECT_EQ(Percents.back(), 100);
  EXPECT_FALSE(Archive.IsBusy());
}

}  // namespace
}  // namespace zindora

namespace zindora {
namespace {

TEST(ArchiveReplacement, AReplacementBuiltElsewhereIsCopiedBesideAndRenamed) {
  testing::TTempFolder Folder;
  testing::TTempFolder Elsewhere;
  const std::string Archive = Folder.WriteFile("box.diz", "old archive");
  ASSERT_EQ(::chmod(Archive.c_str(), 0640), 0);
  const std::string Replacement = Elsewhere.WriteFile("rebuilt.tmp", "new archive");
  testing::TWriterProbe Writer;
  Writer.SetLanguage(lgEnglish);
  {
    // The new archive comes back locked: until it is let go, nobody else opens it.
    const std::unique_ptr<TFileStream> Locked = Writer.ReplaceArchiveFile(Replacement, Archive);
    TArchiver Other;
    Other.SetLanguage(lgEnglish);
    Other.SetFileName(Archive);
    try {
      Other.Open();
      ADD_FAILURE() << "opened a locked archive";
    } catch (const EArchiver& Error) {
      EXPECT_EQ(std::string(Error.what()), "Can not open " + Archive + ": " + std::strerror(EWOULDBLOCK));
    }
  }
  EXPECT_EQ(testing::FileBytes(Archive), "new archive");
  // The replacement file in the other folder is gone, no working copy remains, and the archive's
  // 0640 mode is kept.
  EXPECT_FALSE(std::filesystem::exists(Replacement));
  EXPECT_EQ(WorkingFilesBeside(Folder), 0);
  struct stat Info {};
  ASSERT_EQ(::stat(Archive.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0640u);

  // A replacement that cannot be read leaves the archive as it was.
  EXPECT_THROW((void)Writer.ReplaceArchiveFile(Elsewhere / "missing.tmp", Archive), EArchiver);
  EXPECT_EQ(testing::FileBytes(Archive), "new archive");
  EXPECT_EQ(WorkingFilesBeside(Folder), 0);
}

}  // namespace
}  // namespace zindora
