/*
 * Tests for the archiver root. They cover opening or refusing an archive file by signature,
 * version, size, acceptance event, file permissions and exclusive locking. They also check default
 * settings and Assign, the optional file list, temporary file names, and the folder size and erase
 * utilities. Most tests build their files in a TTempFolder and open a TArchiver or a
 * TCustomExtractor on them. SetLanguage(lgEnglish) fixes the message texts the checks match.
 * ExpectFailure requires an exception of one type whose message contains a given text.
 */
#include "engine/archiver_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "archiver_probe.h"
#include "engine/custom_extractor.h"
#include "engine_test_support.h"
#include "support/native_path.h"

namespace zindora {
namespace {

using testing::TArchiverProbe;
using testing::TTempFolder;

// Expects Call to raise ExceptionType with a message containing Text.
template <typename ExceptionType, typename Call>
void ExpectFailure(Call&& Operation, const std::string& Text) {
  // An exception of any other type escapes this try block, and gtest then reports it as a failure
  // of the test.
  try {
    Operation();
    ADD_FAILURE() << "no exception; expected one with \"" << Text << "\"";
  } catch (const ExceptionType& Error) {
    // Only a substring is matched, so the file name or prefix around the expected text can vary.
    EXPECT_NE(std::string(Error.what()).find(Text), std::string::npos) << Error.what();
  }
}

TEST(ArchiverRootOpen, RejectsAForeignSignatureWithTheFileName) {
  TTempFolder Folder;
  const std::string Name = Folder / "foreign.diz";
  // Writes a header with signature 1234 instead of kDefaultSignature, and version 1.
  testing::WriteBareHeader(Name, 1234, 1);
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(Name);
  ExpectFailure<EArchiver>([&] { Archive.Open(); }, "Bad signature: file \"" + Name + "\" is not a valid archive");
  EXPECT_FALSE(Archive.Active());
}

TEST(ArchiverRootOpen, RejectsNewerVersionsAndAcceptsVersionZero) {
  TTempFolder Folder;
  const std::string Newer = Folder / "v2.diz";
  testing::WriteBareHeader(Newer, kDefaultSignature, 2);
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(Newer);
  // EArchiver is caught before EGeneralError, so an archive error can never pass as the expected
  // general error.
  try {
    Archive.Open();
    FAIL() << "opened a version 2 archive";
  } catch (const EArchiver&) {
    FAIL() << "an unknown version is a general error, not an archive error";
  } catch (const EGeneralError& Error) {
    EXPECT_STREQ(Error.what(), "Unknown version");
  }
  EXPECT_FALSE(Archive.Active());

  const std::string Older = Folder / "v0.diz";
  // Version 0 is written to check that versions below the current one still open.
  testing::WriteBareHeader(Older, kDefaultSignature, 0);
  Archive.SetFileName(Older);
  Archive.Open();
  EXPECT_TRUE(Archive.Active());
}

TEST(ArchiverRootOpen, AnAcceptArchiveRefusalLeavesItClosed) {
  TTempFolder Folder;
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(Folder / "box.diz");
  // box.diz does not exist yet, so Open creates it. The fresh header reports segment 1.
  Archive.OnAcceptArchive = [](TArchiverRoot&, const TArchiveHeader& Header, bool& Accept) {
    EXPECT_EQ(Header.Segment, 1);
    Accept = false;
  };
  ExpectFailure<EArchiver>([&] { Archive.Open(); }, "This archive can not be used");
  EXPECT_FALSE(Archive.Active());
  // A second archiver opens the same file successfully, which shows the refused open released its
  // handle and lock.
  TArchiver Other;  // the refused file is released
  Other.SetFileName(Archive.FileName());
  Other.Open();
  EXPECT_TRUE(Other.Active());
}

TEST(ArchiverRootOpen, NeedsAFileNameAndAWriterToCreate) {
  TTempFolder Folder;
  TArchiver Unnamed;
  Unnamed.SetLanguage(lgEnglish);
  // Without a file name the open fails before any file is touched.
  ExpectFailure<EArchiver>([&] { Unnamed.Open(); }, "needs property \"FileName\"");

  TCustomExtractor Reader;
  Reader.SetLanguage(lgEnglish);
  Reader.SetFileName(Folder / "missing.diz");
  // A missing file would have to be created, and the extractor refuses to do that.
  ExpectFailure<EArchiver>([&] { Reader.Open(); }, "This component can not create an archive");
  EXPECT_FALSE(Reader.Active());
}

TEST(ArchiverRootOpen, TooShortFilesAndWildBlockSizesAreNoArchives) {
  TTempFolder Folder;
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  // Two bytes are fewer than a header needs.
  Archive.SetFileName(Folder.WriteFile("short.diz", "\x38\x12"));
  ExpectFailure<EArchiver>([&] { Archive.Open(); }, "is not a valid archive");

  const std::string Wild = Folder / "wild.diz";
  testing::WriteBareHeader(Wild, kDefaultSignature, 1);
  {
    TFileStream Patch(Wild, TFileMode::ReadWrite);
    // Offset 12 holds the header's block size field, as the next test's buffer check relies on.
    Patch.SetPosition(12);
    const std::uint8_t Huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    Patch.WriteBuffer(Huge, 4);
  }
  Archive.SetFileName(Wild);
  ExpectFailure<EArchiver>([&] { Archive.Open(); }, "is not a valid archive");
}

TEST(ArchiverRootOpen, AHeaderThatFailsItsChecksIsNotKeptForTheNextOperation) {
  TTempFolder Folder;
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(Folder / "box.diz");
  // Creates a valid archive, which is then damaged behind the open handle.
  Archive.Open();
  {
    // Damaged while open: the next walk reads the header again.
    TFileStream Patch(Archive.FileName(), TFileMode::ReadWrite);
    Patch.SetPosition(12);
    const std::uint8_t Huge[4] = {0x00, 0x00, 0x98, 0x70};
    Patch.WriteBuffer(Huge, 4);
  }
  // The integrity walk rereads the header, finds the bad block size and fails.
  ExpectFailure<EArchiver>([&] { Archive.CheckIntegrity(); }, "is not a valid archive");
  // Buffers of the next operation are sized from the header in hand.
  EXPECT_EQ(Archive.Header().BlockSize, kDefaultBlockSize);
}

TEST(ArchiverRootOpen, ReadOnlyFilesOpenForReadingAndRefuseChanges) {
  TTempFolder Folder;
  const std::string Name = Folder / "ro.diz";
  testing::WriteBareHeader(Name, kDefaultSignature, 1);
  // Read-only permissions (0444) make Open fall back to read access. CheckReadOnly then refuses
  // changes.
  ASSERT_EQ(::chmod(Name.c_str(), 0444), 0);
  TArchiverProbe Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(Name);
  Archive.Open();
  EXPECT_TRUE(Archive.Active());
  ExpectFailure<EArchiver>([&] { Archive.CheckReadOnly(); }, "Archive is ReadOnly");
}

TEST(ArchiverRootOpen, OneWriterHoldsTheArchiveAlone) {
  TTempFolder Folder;
  const std::string Name = Folder / "box.diz";
  TArchiver Writer;
  Writer.SetFileName(Name);
  Writer.Open();
  TArchiver Second;
  Second.SetLanguage(lgEnglish);
  Second.SetFileName(Name);
  // The writer's open handle blocks a second open of the same file until Close.
  ExpectFailure<EArchiver>([&] { Second.Open(); }, "Can not open " + Name);
  Writer.Close();
  Second.Open();
  EXPECT_TRUE(Second.Active());
}

TEST(ArchiverRootOpen, AFailedCreationLeavesTheFileClosedAndUnlocked) {
  TTempFolder Folder;
  // The .exe name makes creation call OnWriteSFXCode, which this test uses to fail partway through
  // writing.
  const std::string Name = Folder / "box.exe";
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetFileName(Name);
  bool DriveFull = true;
  Archive.OnWriteSFXCode = [&](TArchiverRoot&, TStream&) {
    // Throws only while DriveFull is true, so the same handler lets the second Open succeed.
    if (DriveFull) throw EWriteError(Name + ": No space left on device");
  };
  EXPECT_THROW(Archive.Open(), EWriteError);
  EXPECT_FALSE(Archive.Active());

  // Nobody holds the file any more ...
  TArchiver Other;
  Other.SetFileName(Name);
  EXPECT_NO_THROW(Other.Open());
  Other.Close();
  // ... and the next Open really opens instead of returning with nothing open.
  DriveFull = false;
  Archive.Open();
  EXPECT_TRUE(Archive.Active());
}

// The file is created and closed by a writer first, so the reader opens an existing archive.
TEST(ArchiverRootOpen, AReaderWithCreateReadOnlyClosesWithoutWriting) {
  TTempFolder Folder;
  const std::string Name = Folder / "box.diz";
  {
    TArchiver Writer;
    Writer.SetFileName(Name);
    Writer.Open();
  }
  const std::string Before = testing::ReadWholeFile(Name);
  TCustomExtractor Reader;
  Reader.SetFileName(Name);
  Reader.SetOptions(Reader.Options().Include(oCreateReadOnly));
  Reader.Open();
  EXPECT_NO_THROW(Reader.Close());
  EXPECT_FALSE(Reader.Active());
  // The file bytes before and after must be identical, so Close wrote nothing.
  EXPECT_EQ(testing::ReadWholeFile(Name), Before);
}

TEST(ArchiverRootSettings, AssignKeepsTheCopiedTextsOverTheLanguage) {
  TArchiver Source;
  Source.SetLanguage(lgFrench);
  // Customises one message after the language is set. The copy must keep this text rather than
  // reload it from the language.
  Source.Messages().BadCRC = "texte de l'application";
  TArchiver Copy;
  Copy.Assign(Source);
  EXPECT_EQ(Copy.Language(), lgFrench);
  EXPECT_EQ(Copy.Messages().BadCRC, "texte de l'application");
  EXPECT_EQ(Copy.Messages().BadKey, Source.Messages().BadKey);
}

TEST(ArchiverRootSettings, BlockSizeBelow1024IsIgnored) {
  TArchiver Archive;
  Archive.SetBlockSize(1000);
  // 1000 is below the minimum, so the default 65536 stays.
  EXPECT_EQ(Archive.BlockSize(), 65536);
  Archive.SetBlockSize(1024);
  EXPECT_EQ(Archive.BlockSize(), 1024);
  // Checks the default option set as a raw bit value.
  EXPECT_EQ(Archive.Options().Bits(), 0x86991u);
  EXPECT_EQ(Archive.Filter(), "*.*");
  EXPECT_EQ(Archive.ErrorAction(), eaAsk);
}

TEST(ArchiverRootSettings, TheFileListKeepsCopiesOnlyWhenAsked) {
  TArchiverProbe Archive;
  TFileEntry Entry;
  Entry.Name = "a.txt";
  // Without oMaintainFileDirectory the entry is dropped, so the count stays 0.
  Archive.AddToFileList(Entry);
  EXPECT_EQ(Archive.FileCount(), 0);
  Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
  Archive.AddToFileList(Entry);
  ASSERT_EQ(Archive.FileCount(), 1);
  EXPECT_EQ(Archive.Files(0).Entry.Name, "a.txt");
  // The AppData of a newly added entry starts at zero.
  EXPECT_EQ(Archive.Files(0).AppData[0], 0);
  // Indexes past the end throw out_of_range rather than returning garbage.
  EXPECT_THROW((void)Archive.Files(1), std::out_of_range);
}

TEST(ArchiverRootSettings, TemporaryNamesArePrivateAndExclusive) {
  TArchiverProbe Archive;
  // Each call creates its file, so the two names differ and both exist until unlinked below.
  const std::string First = Archive.MakeTempFileName();
  const std::string Second = Archive.MakeTempFileName();
  EXPECT_NE(First, Second);
  EXPECT_NE(First.find("~Archiv-"), std::string::npos);
  struct stat Info {};
  ASSERT_EQ(::stat(First.c_str(), &Info), 0);
  // The file must be readable and writable by its owner only (0600), and its folder reachable by
  // the owner only (0700).
  EXPECT_EQ(Info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(First.substr(0, First.rfind('/')).c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
  ::unlink(First.c_str());
  ::unlink(Second.c_str());
}

TEST(ArchiverRootUtilities, FolderSizesFollowFilterAndRecursion) {
  TTempFolder Folder;
  Folder.WriteFile("a.txt", "12345");
  Folder.WriteFile("b.dat", "123");
  Folder.WriteFile("sub/c.txt", "1234567");
  TArchiver Archive;
  // All three files count: 5 + 3 + 7 = 15. A trailing slash on the path is accepted.
  EXPECT_EQ(Archive.GetFolderSize(Folder.Path().string() + "/"), 15);
  Archive.SetFilter("*.txt");
  // Only the .txt files count: 5 from a.txt plus 7 from sub/c.txt = 12.
  EXPECT_EQ(Archive.GetFolderSize(Folder.Path().string()), 12);
  Archive.SetOptions(Archive.Options().Exclude(oRecurseFolders));
  // Without recursion sub/c.txt drops out, leaving a.txt's 5 bytes.
  EXPECT_EQ(Archive.GetFolderSize(Folder.Path().string()), 5);
  // A missing folder gives 0 rather than an error.
  EXPECT_EQ(Archive.GetFolderSize(Folder / "missing"), 0);

  EXPECT_TRUE(Archive.EraseFolder(Folder / "sub"));
  EXPECT_FALSE(FolderExists(Folder / "sub"));
  // A folder on a fixed volume is never emptied as a "drive".
  EXPECT_TRUE(Archive.EraseDrive(Folder / "a.txt"));
  EXPECT_TRUE(std::filesystem::exists(Folder / "a.txt"));
}

}  // namespace
}  // namespace zindora
