// Extraction on small archives written record by record: where files land,
// what happens to existing ones, what they look like afterwards, and that a
// hostile name or a planted link never gets a file written outside the
// destination.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/archiver.h"
#include "engine/file_attributes.h"
#include "engine_test_support.h"
#include "reader_test_support.h"

namespace zindora {
namespace {

using testing::TFixtureFile;
using testing::TTempFolder;

// 12 June 2021, 10:00:00 local time: an even second, far from DST changes.
std::time_t StoredTime() {
  // Value-initialising sets the minutes and seconds to zero. tm_year counts from 1900 and tm_mon
  // from 0.
  std::tm Parts{};
  Parts.tm_year = 121;
  Parts.tm_mon = 5;
  Parts.tm_mday = 12;
  Parts.tm_hour = 10;
  // A value of -1 lets mktime decide for itself whether daylight saving applies. The result is
  // then that local wall-clock time in any season.
  Parts.tm_isdst = -1;
  return std::mktime(&Parts);
}

TFixtureFile File(std::string Name, std::string Content) {
  TFixtureFile Result;
  Result.Name = std::move(Name);
  Result.Content = std::move(Content);
  // Every fixture file gets the same stored date. The date and restore-action tests can then
  // compare against StoredTime directly.
  Result.Date = UnixTimeToDateTime(StoredTime());
  return Result;
}

// An archive in one folder, a destination in another, both in a scratch
// folder whose other contents show anything written outside them.
class Extraction : public testing::TFixtureArchiveTest {
 protected:
  // Besides writing the archive, this aims extraction at Destination and sets raOverwrite as the
  // default. It also routes each per-file error into Errors, so an operation can go on past a
  // failed file.
  void Write(const std::vector<TFixtureFile>& Files) {
    WriteArchive(Files);
    Archive.SetExtractPath(Destination);
    Archive.SetRestoreAction(raOverwrite);
    testing::RecordErrors(Archive, Errors);
  }
  // Paths come back relative to Scratch. Dropping everything under "out/" and the archive
  // "box.diz" leaves only files written where extraction should never reach.
  [[nodiscard]] std::set<std::string> Outside() const {
    std::set<std::string> Files = testing::RegularFilesBelow(Scratch.Path().string());
    std::erase_if(Files, [](const std::string& Path) { return Path.starts_with("out/"); });
    Files.erase("box.diz");
    return Files;
  }

  // Initialised from Scratch, a member of the base class, which is constructed first.
  const std::string Destination = Scratch / "out";
  std::vector<testing::TRecordedError> Errors;
  testing::TOverwriteDialogs Dialogs;
};

// The first pass keeps the stored folder "docs". Excluding oRestorePath then drops it, so both
// files land directly in "flat".
TEST_F(Extraction, RestoresStoredFoldersOnlyWithRestorePath) {
  Write({File("docs\\a.txt", "alpha"), File("b.txt", "beta")});
  Archive.ExtractFiles();
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/docs/a.txt"), "alpha");
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/b.txt"), "beta");

  // Excluding oRestorePath changes the result, which shows the option was on for the first pass
  // without being set here.
  Archive.SetOptions(Archive.Options().Exclude(oRestorePath));
  Archive.SetExtractPath(Scratch / "flat");
  Archive.ExtractFiles();
  EXPECT_EQ(testing::RegularFilesBelow(Scratch / "flat"), (std::set<std::string>{"a.txt", "b.txt"}));
}

// Files are written ahead on the mount of the first folder entered and can
// be named only there: a file system mounted inside the destination gets
// its files all the same.
TEST_F(Extraction, FilesReachAFileSystemMountedInsideTheDestination) {
  // Mounting needs root. Without it the test is skipped, not failed.
  if (::geteuid() != 0) GTEST_SKIP() << "not root (mounting needs it)";
  std::vector<std::string> Names;
  std::vector<TFixtureFile> Files;
  for (int Index = 0; Index < 12; ++Index) {
    // Even indices land at the top level and odd ones under "mounted", so the files alternate
    // between the two file systems. Stored names use "\\", while Names keep the "/" path on disk,
    // and each file's content is its disk path.
    Names.push_back((Index % 2 == 0 ? "" : "mounted/") + std::to_string(Index) + ".txt");
    Files.push_back(File(Index % 2 == 0 ? Names.back() : "mounted\\" + std::to_string(Index) + ".txt", Names.back()));
  }
  Write(Files);
  const std::string Mounted = Destination + "/mounted";
  std::filesystem::create_directories(Mounted);
  // The tmpfs is mounted after the archive is written but before extraction. Extraction must then
  // cross into it repeatedly.
  if (::mount("zindora-test", Mounted.c_str(), "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "tmpfs could not be mounted";
  Archive.ExtractFiles();
  std::set<std::string> Whole;
  // A file counts only when it exists under its expected path and holds that path as its content.
  for (const std::string& Name : Names)
    if (std::filesystem::exists(Destination + "/" + Name) && testing::ReadWholeFile(Destination + "/" + Name) == Name)
      Whole.insert(Name);
  ::umount(Mounted.c_str());
  // Any per-file error fails the test by name, alongside the set comparison below.
  for (const testing::TRecordedError& Error : Errors) ADD_FAILURE() << Error.Name << ": " << Error.Message;
  EXPECT_EQ(Whole, std::set<std::string>(Names.begin(), Names.end()));
}

// Four stored names climb out of the destination. The third uses "/" instead of "\\", and
// "sub\\.." resolves to the destination folder itself. Each is refused separately, with an
// "Archiver" error, and kept.txt is still extracted.
TEST_F(Extraction, NamesThatWouldLeaveTheDestinationAreRefusedOneByOne) {
  Write({File("..\\up.txt", "x"), File("a\\..\\..\\up2.txt", "x"), File("a/../../up3.txt", "x"), File("sub\\..", "x"),
         File("kept.txt", "kept")});
  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 4u);
  for (const auto& Error : Errors) {
    EXPECT_EQ(Error.Kind, "Archiver");
    EXPECT_EQ(Error.Message, "The stored name " + Error.Name + " leads outside the destination folder");
  }
  EXPECT_EQ(testing::RegularFilesBelow(Destination), std::set<std::string>{"kept.txt"});
  EXPECT_TRUE(Outside().empty());
}

// Roots, drive letters and server names become ordinary folders. Empty and "." components are
// dropped: "a\\.\\\\b\\dots.txt" lands at a/b/dots.txt, and "C:" becomes the folder "C".
TEST_F(Extraction, DrivesServersAndRootsBecomeFoldersBelowTheDestination) {
  const struct {
    std::string Stored;
    std::string Landing;
  } Cases[] = {
      {"\\abs\\root.txt", "abs/root.txt"},     {"C:\\docs\\drive.txt", "C/docs/drive.txt"},
      {"d:relative.txt", "d/relative.txt"},    {"\\\\srv\\share\\dir\\net.txt", "srv/share/dir/net.txt"},
      {"a\\.\\\\b\\dots.txt", "a/b/dots.txt"},
  };
  std::vector<TFixtureFile> Files;
  std::set<std::string> Landings;
  for (const auto& Case : Cases) {
    Files.push_back(File(Case.Stored, Case.Stored));
    Landings.insert(Case.Landing);
  }
  Write(Files);
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(testing::RegularFilesBelow(Destination), Landings);
  for (const auto& Case : Cases) EXPECT_EQ(testing::ReadWholeFile(Destination + "/" + Case.Landing), Case.Stored);
  EXPECT_TRUE(Outside().empty());
}

TEST_F(Extraction, NamesAreDecodedBeforeTheyAreSplit) {
  // "嘰" is 0x87 0x5C in GBK: its second byte is the byte of "\".
  const std::string Stored = Archive.NameEncoding().ToStored("嘰\\内.txt");
  // Confirms the encoded name really has the separator byte at index 1, so the check below cannot
  // pass vacuously.
  ASSERT_EQ(static_cast<unsigned char>(Stored[1]), 0x5C);
  Write({File(Stored, "inner")});
  Archive.ExtractFiles();
  // The name is split only after decoding, so the trailing byte is not taken as a folder break.
  // The file lands in the folder named by the whole first character.
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/嘰/内.txt"), "inner");
}

// Two symbolic links are planted at file names: one to an existing file and one to a path that
// does not exist. Extraction must replace each link itself, not write through it.
TEST_F(Extraction, APlantedLinkIsReplacedAndItsTargetLeftAlone) {
  Write({File("victim.txt", "extracted"), File("dangling.txt", "extracted")});
  std::filesystem::create_directories(Destination);
  const std::string Target = Scratch.WriteFile("elsewhere/target.txt", "precious");
  std::filesystem::create_symlink(Target, Destination + "/victim.txt");
  std::filesystem::create_symlink(Scratch / "elsewhere/created.txt", Destination + "/dangling.txt");
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  for (const char* Name : {"/victim.txt", "/dangling.txt"}) {
    // symlink_status describes the entry itself, so a link left in place would fail this check
    // even if its target were regular.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Destination + Name))) << Name;
    EXPECT_EQ(testing::ReadWholeFile(Destination + Name), "extracted");
  }
  EXPECT_EQ(testing::ReadWholeFile(Target), "precious");
  EXPECT_FALSE(std::filesystem::exists(Scratch / "elsewhere/created.txt"));
}

// Three kinds of folder link: one leading out, one staying inside, and one dangling. Every entry
// below any of them fails, which gives 4 errors because "link" holds two. real/kept.txt is still
// extracted and the links stay as they were.
TEST_F(Extraction, ALinkWhereAFolderBelongsIsRefusedForItsEntriesOnly) {
  Write({File("link\\evil.txt", "evil"), File("link\\deeper\\evil.txt", "evil"), File("inner\\x.txt", "x"),
         File("dangling\\y.txt", "y"), File("real\\kept.txt", "kept")});
  std::filesystem::create_directories(Destination + "/real");
  std::filesystem::create_directories(Scratch / "outside");
  const struct {
    const char* Link;
    std::filesystem::path Target;
  } Links[] = {
      {"link", "../outside"},                  // out of the destination
      {"inner", "real"},                       // even one that stays inside
      {"dangling", Scratch / "outside/made"},  // would be made there
  };
  for (const auto& Link : Links) std::filesystem::create_directory_symlink(Link.Target, Destination + "/" + Link.Link);
  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 4u);
  for (const auto& Error : Errors) {
    // The link's name is the first component of the stored name, and the message names that folder
    // below Destination.
    const std::string Link = Error.Name.substr(0, Error.Name.find('\\'));
    EXPECT_EQ(Error.Message, "The destination folder " + Destination + "/" + Link +
                                 " is a symbolic link; extraction does not follow it");
  }
  EXPECT_EQ(testing::RegularFilesBelow(Destination), std::set<std::string>{"real/kept.txt"});
  EXPECT_TRUE(std::filesystem::is_empty(Scratch / "outside"));
  for (const auto& Link : Links) EXPECT_TRUE(std::filesystem::is_symlink(Destination + "/" + Link.Link));
}

// The order forces the folder walk to go down, across, back, to a sibling that only shares a
// prefix, up, and deeper than 24 levels and back. Each file's content is its stored name, so a
// file placed in the wrong folder is caught.
TEST_F(Extraction, FilesLandInTheirFoldersHoweverTheEntriesJumpBetweenThem) {
  std::string Deep;
  for (int Level = 0; Level < 24; ++Level) Deep += "l" + std::to_string(Level) + "\\";
  const std::string Names[] = {
      "a\\b\\c\\1.txt",     "a\\d\\2.txt",     "a\\b\\c\\3.txt",  // down, across, back
      "ab\\4.txt",                                                // a name that merely begins like "a"
      "a\\5.txt",           "6.txt",                              // up to a level kept, up to the root
      Deep + "7.txt",       "l0\\l1\\8.txt",                      // deeper than the levels kept, then up
      Deep + "more\\9.txt", "a\\b\\c\\10.txt",
  };
  std::vector<TFixtureFile> Files;
  std::set<std::string> Expected;
  for (const std::string& Name : Names) {
    Files.push_back(File(Name, Name));
    std::string Path = Name;
    std::replace(Path.begin(), Path.end(), '\\', '/');
    Expected.insert(Path);
  }
  Write(Files);
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(testing::RegularFilesBelow(Destination), Expected);
  for (const std::string& Name : Names) {
    std::string Path = Name;
    std::replace(Path.begin(), Path.end(), '\\', '/');
    EXPECT_EQ(testing::ReadWholeFile(Destination + "/" + Path), Name);
  }
}

// The link is created from the extraction hook, just before a\\y\\2.txt is written, while "a" is
// already in use from the first file. Only that entry fails, and a\\x\\3.txt after it still
// arrives.
TEST_F(Extraction, ALinkPlantedInAFolderAlreadyWalkedIsRefusedThere) {
  Write({File("a\\x\\1.txt", "1"), File("a\\y\\2.txt", "2"), File("a\\x\\3.txt", "3")});
  std::filesystem::create_directories(Scratch / "outside");
  // "a" is open from the first file on when the link appears below it.
  Archive.OnExtractFile = [&](TArchiverRoot&, const TFileEntry& Entry, std::string&, bool&) {
    if (Entry.Name == "a\\y\\2.txt")
      std::filesystem::create_directory_symlink(Scratch / "outside", Destination + "/a/y");
  };
  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "a\\y\\2.txt");
  EXPECT_EQ(Errors[0].Message,
            "The destination folder " + Destination + "/a/y is a symbolic link; extraction does not follow it");
  EXPECT_TRUE(std::filesystem::is_empty(Scratch / "outside"));
  EXPECT_EQ(testing::RegularFilesBelow(Destination), (std::set<std::string>{"a/x/1.txt", "a/x/3.txt"}));
}

// A destination that is itself a link was chosen by the caller, so it is followed. The files
// arrive in the folder it points to.
TEST_F(Extraction, LinksTheCallerChoseAreFollowed) {
  Write({File("docs\\a.txt", "alpha")});
  std::filesystem::create_directories(Scratch / "real-out");
  std::filesystem::create_directory_symlink(Scratch / "real-out", Scratch / "linked-out");
  Archive.SetExtractPath(Scratch / "linked-out");
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(testing::ReadWholeFile(Scratch / "real-out/docs/a.txt"), "alpha");
  // A whole destination name the application gives is its own.
  std::filesystem::create_directories(Scratch / "app");
  std::filesystem::create_directory_symlink(Scratch / "app", Scratch / "real-out/app-link");
  // ExtractFileTo takes the first record by segment 1 and Offsets[0], and writes it to a full path
  // that runs through another link.
  Archive.ExtractFileTo(1, Offsets[0], Scratch / "linked-out/app-link/copy.txt", 5);
  EXPECT_EQ(testing::ReadWholeFile(Scratch / "app/copy.txt"), "alpha");
}

// Each name is refused with a "The destination ... is longer than this system allows" error, and
// kept.txt still arrives. Neither "a" nor "dir" is created, so no check happens after a partial
// folder build.
TEST_F(Extraction, NamesBeyondTheSystemsLimitsAreRefusedBeforeAnyFolderIsMade) {
  std::string Deepest;
  // 32767 levels of "a\\", followed by the file name "b".
  for (int Level = 0; Level < 32767; ++Level) Deepest += "a\\";
  const std::string Cases[] = {
      Deepest + "b",                                      // 32,767 levels: no stack or memory blow-up
      std::string(300, 'n') + "\\too-long-a-folder.txt",  // one component over NAME_MAX
      "dir\\" + std::string(300, 'f'),                    // a file name over NAME_MAX
  };
  std::vector<TFixtureFile> Files;
  for (const std::string& Name : Cases) Files.push_back(File(Name, "deep"));
  Files.push_back(File("kept.txt", "kept"));
  Write(Files);
  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), std::size(Cases));
  for (const auto& Error : Errors) {
    EXPECT_TRUE(Error.Message.starts_with("The destination ")) << Error.Message.substr(0, 80);
    EXPECT_TRUE(Error.Message.ends_with(" is longer than this system allows")) << Error.Message.substr(0, 80);
  }
  EXPECT_EQ(testing::RegularFilesBelow(Destination), std::set<std::string>{"kept.txt"});
  for (const char* Folder : {"/a", "/dir"}) EXPECT_FALSE(std::filesystem::exists(Destination + Folder)) << Folder;
}

TEST_F(Extraction, ALaterPartIsNeverWrittenIntoAFileThisComponentDidNotLeaveUnfinished) {
  // A first part's name over a hard link to a file elsewhere: the later
  // part would write into it in place and give it the stored mode.
  TFixtureFile Part = File("part.txt", "0123456789");
  Part.Attr = static_cast<std::int32_t>((static_cast<std::uint32_t>(S_IFREG | 0777) << kPosixModeShift) | faArchive);
  Write({Part, File("next.txt", "next")});
  // 8 is the length of "part.txt". The patch sets PartStart to 5 and Size to 15, so the record
  // describes a 10-byte piece at byte 5 of a 15-byte file.
  const testing::TEntryFieldOffsets Fields(8);
  testing::PatchInt32(ArchiveName, Offsets[0] + Fields.PartStart(), 5);
  testing::PatchInt32(ArchiveName, Offsets[0] + Fields.Size(), 15);
  const std::string Precious = Scratch.WriteFile("elsewhere/precious.txt", "precious data");
  ASSERT_EQ(::chmod(Precious.c_str(), 0600), 0);
  std::filesystem::create_directories(Destination);
  // The existing file at the destination is a hard link to a file this run did not create. The
  // later part must not be written into it.
  std::filesystem::create_hard_link(Precious, Destination + "/part.txt");
  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "part.txt");
  // The refusal is reported as damage for that entry only. The linked file keeps its content and
  // its 0600 mode, and next.txt still arrives.
  EXPECT_EQ(Errors[0].Message, "The archive " + ArchiveName + " is damaged");
  EXPECT_EQ(testing::ReadWholeFile(Precious), "precious data");
  EXPECT_EQ(testing::PermissionsOf(Precious), 0600u);
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/next.txt"), "next");
}

TEST_F(Extraction, PartFilesOfKilledExtractionsGoAndNoOtherFile) {
  Write({File("a.txt", "a"), File("sub\\b.txt", "b")});
  // The child exits at once and is reaped, so its PID no longer belongs to a running process when
  // the stale part names are built.
  const pid_t Ended = ::fork();
  if (Ended == 0) ::_exit(0);
  ASSERT_GT(Ended, 0);
  ASSERT_EQ(::waitpid(Ended, nullptr, 0), Ended);
  const std::string Dead = ".zindora-" + std::to_string(Ended) + "-";
  // Names of the form ".zindora-<pid>-<8 hex digits>.part" from the ended process, one in the
  // destination and one in a subfolder. These are expected to be removed.
  const std::string Stale[] = {Dead + "0123abcd.part", "sub/" + Dead + "89abcdef.part"};
  const std::string Kept[] = {
      ".zindora-1-0123abcd.part",  // its process runs
      Dead + "0123abcd.parts",     // not a name extraction gives
      Dead + "0123abc.part",      "zindora-" + std::to_string(Ended) + "-0123abcd.part",
      Dead + "fedcba98.part",  // another user's
  };
  for (const std::string& Name : Stale) Scratch.WriteFile("out/" + Name, "stale");
  for (const std::string& Name : Kept) Scratch.WriteFile("out/" + Name, "kept");
  // Kept[4] has the stale name pattern but is owned by another user, so it must stay.
  ASSERT_EQ(::chown((Destination + "/" + Kept[4]).c_str(), 12345, 12345), 0);
  const std::string Target = Scratch.WriteFile("elsewhere/target.txt", "target");
  const std::string Linked = Dead + "76543210.part";
  // A link under a stale part name is left in place, and its target is left unchanged.
  std::filesystem::create_symlink(Target, Destination + "/" + Linked);
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  for (const std::string& Name : Stale) EXPECT_FALSE(std::filesystem::exists(Destination + "/" + Name)) << Name;
  for (const std::string& Name : Kept) EXPECT_TRUE(std::filesystem::exists(Destination + "/" + Name)) << Name;
  EXPECT_TRUE(std::filesystem::is_symlink(Destination + "/" + Linked));
  EXPECT_EQ(testing::ReadWholeFile(Target), "target");
}

TEST_F(Extraction, AFailedFileLeavesTheExistingOneAndNoPieceBehind) {
  std::string Content(5000, 'z');
  // Content byte i is (i * 7919) >> 3 truncated to char, which gives varied data instead of one
  // repeated value.
  for (std::size_t Index = 0; Index < Content.size(); ++Index) Content[Index] = static_cast<char>(Index * 7919 >> 3);
  Write({File("data.bin", Content), File("next.txt", "next")});
  // Flip a bit in the payload of the second block.
  const std::int64_t FirstBlock = Offsets[0] + kEntrySizeWithoutName + 8;
  const std::int64_t SecondBlock = FirstBlock + 8 + std::abs(testing::ReadInt32At(ArchiveName, FirstBlock));
  // XOR with 0x04 flips one bit in the 21st byte of the second block.
  testing::PatchByte(ArchiveName, SecondBlock + 20,
                     static_cast<std::uint8_t>(testing::ReadByteAt(ArchiveName, SecondBlock + 20) ^ 0x04));
  const std::string Existing = Scratch.WriteFile("out/data.bin", "the old data");
  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Kind, "BadCRC");
  // The existing file keeps its old data. Only data.bin and next.txt exist in the destination, so
  // no partial piece was left behind.
  EXPECT_EQ(testing::ReadWholeFile(Existing), "the old data");
  EXPECT_EQ(testing::RegularFilesBelow(Destination), (std::set<std::string>{"data.bin", "next.txt"}));
}

// The system's refusal is named after the catalogue's text: a name the
// file system will not take fails with its reason, not a bare "Can not create".
TEST_F(Extraction, AFileTheSystemWillNotCreateFailsWithTheSystemsReason) {
  // "docs" is planted as a file and "b.txt" as a folder. Creating docs/a.txt then fails with
  // ENOTDIR and b.txt with EISDIR, while c.txt is still written.
  Write({File("docs\\a.txt", "alpha"), File("b.txt", "beta"), File("c.txt", "gamma")});
  Scratch.WriteFile("out/docs", "a file where the folder belongs");
  Scratch.WriteFile("out/b.txt/inside.txt", "a folder where the file belongs");
  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0].Message, "Can not create " + Destination + "/docs/a.txt: " + std::strerror(ENOTDIR));
  EXPECT_EQ(Errors[1].Message, "Can not create " + Destination + "/b.txt: " + std::strerror(EISDIR));
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/c.txt"), "gamma");
}

TEST_F(Extraction, SizesThatDisagreeWithTheBlocksFailThatFileOnly) {
  // The claimed size is first smaller (100) and then larger (5000) than the 3000 bytes stored.
  // Each pass rewrites the archive and empties the destination.
  for (const std::int32_t ClaimedSize : {100, 5000}) {
    Write({File("told.bin", std::string(3000, 't')), File("next.txt", "next")});
    // The length of "told.bin", which fixes where the Size field sits in the record.
    const std::int32_t NameLength = 8;
    testing::PatchInt32(ArchiveName, Offsets[0] + testing::TEntryFieldOffsets(NameLength).Size(), ClaimedSize);
    Errors.clear();
    std::filesystem::remove_all(Destination);
    Archive.ExtractFiles();
    ASSERT_EQ(Errors.size(), 1u) << ClaimedSize;
    EXPECT_EQ(Errors[0].Kind, "BadCRC");
    EXPECT_EQ(testing::RegularFilesBelow(Destination), std::set<std::string>{"next.txt"}) << ClaimedSize;
  }
}

// Written is true when the stored content must end up at the target. When it is false, the target
// stays missing or keeps "existing".
struct TRestoreCase {
  TRestoreAction Action;
  const char* Existing;  // "missing", "older" or "same date"
  bool Written;
};

class RestoreActions : public Extraction, public ::testing::WithParamInterface<TRestoreCase> {};

TEST_P(RestoreActions, DecideBetweenTheExistingFileAndTheStoredOne) {
  const TRestoreCase& Case = GetParam();
  Write({File("a.txt", "stored")});
  const std::string Target = Destination + "/a.txt";
  if (std::string(Case.Existing) != "missing") {
    Scratch.WriteFile("out/a.txt", "existing");
    // "older" is one day (86400 s) before the stored time, and "same date" is equal to it.
    testing::SetLastWrite(Target, std::string(Case.Existing) == "older" ? StoredTime() - 86400 : StoredTime());
  }
  Archive.SetRestoreAction(Case.Action);
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  // No row ever asks. Even raAsk has only a missing file in the table, and nothing needs deciding
  // when no file exists.
  EXPECT_TRUE(Dialogs.AskedAbout.empty());
  if (Case.Written)
    EXPECT_EQ(testing::ReadWholeFile(Target), "stored");
  else if (std::string(Case.Existing) == "missing")
    EXPECT_FALSE(std::filesystem::exists(Target));
  else
    EXPECT_EQ(testing::ReadWholeFile(Target), "existing");
}

// raUpdate writes only over an older file or into a missing one. raExistingOnly and
// raUpdateExisting never create a missing file.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreActions,
    ::testing::Values(TRestoreCase{raOverwrite, "same date", true}, TRestoreCase{raOverwrite, "missing", true},
                      TRestoreCase{raSkip, "older", false}, TRestoreCase{raSkip, "missing", true},
                      TRestoreCase{raUpdate, "older", true}, TRestoreCase{raUpdate, "same date", false},
                      TRestoreCase{raUpdate, "missing", true}, TRestoreCase{raExistingOnly, "same date", true},
                      TRestoreCase{raExistingOnly, "missing", false}, TRestoreCase{raUpdateExisting, "older", true},
                      TRestoreCase{raUpdateExisting, "same date", false},
                      TRestoreCase{raUpdateExisting, "missing", false}, TRestoreCase{raAsk, "missing", true}));

TEST_F(Extraction, TheOverwriteQuestionDecidesFileByFile) {
  Write({File("one.txt", "new"), File("two.txt", "new"), File("three.txt", "new"), File("four.txt", "new")});
  for (const char* Name : {"one.txt", "two.txt", "three.txt", "four.txt"})
    Scratch.WriteFile(std::string("out/") + Name, "old");
  Archive.SetRestoreAction(raAsk);
  // The answers are used in order, one per existing file. qrClosed keeps the old file just as qrNo
  // does.
  Dialogs.OverwriteAnswers = {qrYes, qrNo, qrClosed, qrYesToAll};
  Archive.ExtractFiles();
  EXPECT_EQ(Dialogs.AskedAbout, (std::vector<std::string>{"one.txt", "two.txt", "three.txt", "four.txt"}));
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/one.txt"), "new");
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/two.txt"), "old");
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/three.txt"), "old");
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/four.txt"), "new");
  // Skipped files still advance the progress, so the operation ends at 100.
  EXPECT_EQ(Archive.Percent(), 100);  // skipped files count as passed over
}

// qrYesToAll on the first file means the second file is not asked about. A new operation clears
// that choice, so both files are asked about again and the count goes from 1 to 3.
TEST_F(Extraction, YesToAllHoldsForTheRestOfTheOperationOnly) {
  Write({File("one.txt", "new"), File("two.txt", "new")});
  Scratch.WriteFile("out/one.txt", "old");
  Scratch.WriteFile("out/two.txt", "old");
  Archive.SetRestoreAction(raAsk);
  Dialogs.OverwriteAnswers = {qrYesToAll};
  Archive.ExtractFiles();
  EXPECT_EQ(Dialogs.AskedAbout.size(), 1u);
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/two.txt"), "new");
  EXPECT_TRUE(Archive.OverwriteYesToAll());

  Dialogs.OverwriteAnswers = {qrNo, qrNo};
  Archive.ExtractFiles();  // a new operation asks again
  EXPECT_EQ(Dialogs.AskedAbout.size(), 3u);
}

// qrCancel ends the operation with EAbort, not with an error in Errors. The finish event still
// fires and the archive is not left busy.
TEST_F(Extraction, CancellingTheQuestionEndsTheOperationSilently) {
  Write({File("one.txt", "new"), File("two.txt", "new")});
  Scratch.WriteFile("out/one.txt", "old");
  Archive.SetRestoreAction(raAsk);
  bool Finished = false;
  Archive.OnFinishOperation = [&](TArchiverRoot&) { Finished = true; };
  Dialogs.OverwriteAnswers = {qrCancel};
  EXPECT_THROW(Archive.ExtractFiles(), EAbort);
  EXPECT_TRUE(Finished);
  EXPECT_FALSE(Archive.IsBusy());
  EXPECT_TRUE(Errors.empty());
  EXPECT_FALSE(std::filesystem::exists(Destination + "/two.txt"));
}

TEST_F(Extraction, RestoresDatesAndModesWithoutMakingWindowsFilesExecutable) {
  // A POSIX mode is stored with its file-type bits, shifted up by kPosixModeShift. An attribute
  // without those bits, like the Windows rows here, yields a mode built from the read-only flag
  // alone.
  const std::uint32_t PosixModeBits = static_cast<std::uint32_t>(S_IFREG) << kPosixModeShift;
  const auto Archived = static_cast<std::uint32_t>(faArchive);
  const auto ReadOnly = static_cast<std::uint32_t>(faReadOnly);
  // A fixed umask of 022 makes the expected modes exact. The old value is put back once extraction
  // is done.
  const mode_t Umask = ::umask(022);
  const struct {
    const char* Name;
    std::uint32_t Attr;
    unsigned Mode;
  } Cases[] = {
      {"posix-640", PosixModeBits | (0640u << kPosixModeShift) | Archived, 0640},
      {"posix-755", PosixModeBits | (0755u << kPosixModeShift), 0755},
      {"posix-setuid", PosixModeBits | (04755u << kPosixModeShift), 0755},
      {"windows-archive", Archived, 0644},
      {"windows-read-only", Archived | ReadOnly, 0444},
      {"windows-high-bits", 0x00400000u | Archived, 0644},  // recall-on-access is no mode
  };
  std::vector<TFixtureFile> Files;
  for (const auto& Case : Cases) {
    Files.push_back(File(Case.Name, "content"));
    Files.back().Attr = static_cast<std::int32_t>(Case.Attr);
  }
  Write(Files);
  Archive.ExtractFiles();
  ::umask(Umask);
  for (const auto& Case : Cases) {
    const std::string Target = Destination + "/" + Case.Name;
    EXPECT_EQ(testing::PermissionsOf(Target), Case.Mode) << Case.Name;
    EXPECT_EQ(testing::LastWriteOf(Target), StoredTime()) << Case.Name;
  }
}

// 0777 masked by umask 027 gives 0750, and the Windows default 0666 gives 0640.
TEST_F(Extraction, RestoredModesPassThroughTheUmask) {
  TFixtureFile Open = File("stored-777", "x");
  Open.Attr = static_cast<std::int32_t>((static_cast<std::uint32_t>(S_IFREG | 0777) << kPosixModeShift) | faArchive);
  Write({Open, File("windows-archive", "x")});
  const mode_t Umask = ::umask(027);
  Archive.ExtractFiles();
  ::umask(Umask);
  EXPECT_EQ(testing::PermissionsOf(Destination + "/stored-777"), 0750u);
  EXPECT_EQ(testing::PermissionsOf(Destination + "/windows-archive"), 0640u);
}

// The existing 0444 file is still replaced with the new content. The result has no write bit,
// following the stored read-only flag.
TEST_F(Extraction, AReadOnlyDestinationIsReplacedAndTakesTheStoredMode) {
  TFixtureFile Stored = File("ro.txt", "new");
  Stored.Attr = faArchive | faReadOnly;
  Write({Stored});
  const std::string Target = Scratch.WriteFile("out/ro.txt", "old");
  ::chmod(Target.c_str(), 0444);
  Archive.ExtractFiles();
  EXPECT_EQ(testing::ReadWholeFile(Target), "new");
  EXPECT_EQ(testing::PermissionsOf(Target) & 0222u, 0u);
}

// The folder entry "sub\\void\\." becomes an empty folder. The zero-length file exists, has size
// 0, and carries the stored date.
TEST_F(Extraction, EmptyFoldersAndEmptyFilesKeepTheirShape) {
  TFixtureFile Folder;
  Folder.Name = "sub\\void\\.";
  Folder.EmptyFolder = true;
  Folder.Attr = faDirectory;
  Write({Folder, File("sub\\zero.txt", "")});
  Archive.ExtractFiles();
  EXPECT_TRUE(std::filesystem::is_directory(Destination + "/sub/void"));
  EXPECT_TRUE(std::filesystem::is_empty(Destination + "/sub/void"));
  EXPECT_EQ(std::filesystem::file_size(Destination + "/sub/zero.txt"), 0u);
  EXPECT_EQ(testing::LastWriteOf(Destination + "/sub/zero.txt"), StoredTime());
}

TEST_F(Extraction, EventsChooseFilesAndFolders) {
  TFixtureFile Folder;
  Folder.Name = "empty\\.";
  Folder.EmptyFolder = true;
  Write({File("a.txt", "a"), Folder, File("docs\\b.txt", "b")});
  std::vector<std::int32_t> Indices;
  std::vector<std::string> Extracted;
  // Overrides the destination folder for docs\\b.txt only.
  Archive.OnExtractFile = [&](TArchiverRoot&, const TFileEntry& Entry, std::string& DestPath, bool&) {
    if (Entry.Name == "docs\\b.txt") DestPath = Scratch / "out/chosen/deeper";
  };
  // Every entry, including the empty folder at index 1, is offered by index. Refusing index 0
  // skips a.txt.
  Archive.OnExtractFileByIndex = [&](TArchiverRoot&, std::int32_t Index, std::string&, bool& Accept) {
    Indices.push_back(Index);
    Accept = Index != 0;
  };
  Archive.OnFileExtracted = [&](TArchiverRoot&, const TFileEntry& Entry, const std::string& DestPath) {
    Extracted.push_back(Entry.Name + " -> " + DestPath);
  };
  Archive.ExtractFiles();
  EXPECT_EQ(Indices, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(testing::RegularFilesBelow(Destination), std::set<std::string>{"chosen/deeper/b.txt"});
  // Only b.txt is reported as extracted, and the reported destination is the folder chosen above
  // with a trailing "/".
  EXPECT_EQ(Extracted, std::vector<std::string>{"docs\\b.txt -> " + Destination + "/chosen/deeper/"});
  EXPECT_EQ(Archive.Percent(), 100);
}

// An empty ExtractPath is rejected before the operation starts, so OnStartOperation never fires.
// ExtractFile is refused in the same way.
TEST_F(Extraction, WithoutADestinationNothingStarts) {
  Write({File("a.txt", "a")});
  Archive.SetExtractPath("");
  bool Started = false;
  Archive.OnStartOperation = [&](TArchiverRoot&) { Started = true; };
  try {
    Archive.ExtractFiles();
    ADD_FAILURE() << "extracted without a destination";
  } catch (const EArchiver& Error) {
    EXPECT_STREQ(Error.what(), "I need a path for the extraction (property ExtractPath)");
  }
  EXPECT_THROW(Archive.ExtractFile(1, Offsets[0], 1), EArchiver);
  EXPECT_FALSE(Started);
}

TEST_F(Extraction, SingleFilesAreFoundByTheirListedPosition) {
  Write({File("docs\\a.txt", "alpha"), File("docs\\b.txt", "beta")});
  Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
  Archive.Open();
  ASSERT_EQ(Archive.FileCount(), 2);
  const TFileEntry Second = Archive.Files(1).Entry;
  // A single file is found by its listed segment, offset and compressed size. The file still lands
  // under its stored folder.
  Archive.ExtractFile(Second.Segment, Second.Offset, Second.CompressedSize);
  EXPECT_EQ(testing::RegularFilesBelow(Destination), std::set<std::string>{"docs/b.txt"});
  const TFileEntry First = Archive.Files(0).Entry;
  Archive.ExtractFileTo(First.Segment, First.Offset, Scratch / "renamed.txt", First.CompressedSize);
  EXPECT_EQ(testing::ReadWholeFile(Scratch / "renamed.txt"), "alpha");
  EXPECT_EQ(Archive.Percent(), 100);
  // A position that holds no entry record is damage, not a file.
  EXPECT_THROW(Archive.ExtractFile(1, Second.Offset + 3, 1), EArchiver);
  EXPECT_FALSE(Archive.IsBusy());
}

TEST_F(Extraction, AWrongKeyFailsEachEncryptedFileThroughTheErrorPolicy) {
  TFixtureFile Secret = File("secret.txt", std::string(3000, 's'));
  Secret.Encrypted = true;
  Write({Secret, File("plain.txt", "plain")});
  std::vector<std::string> Asked;
  // The key is asked for once per operation, not once per encrypted file.
  Archive.OnRequestCryptKey = [&](TArchiverRoot&, std::string& Key) {
    Asked.push_back("asked");
    Key = "not the fixture key";
  };
  Archive.ExtractFiles();
  // Only the encrypted file fails, with a BadKey error. plain.txt is still extracted.
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Kind, "BadKey");
  EXPECT_EQ(Errors[0].Message, "The file could not be decrypted. You entered a bad key");
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_EQ(testing::RegularFilesBelow(Destination), std::set<std::string>{"plain.txt"});

  Errors.clear();
  // A second operation with the fixture's own key extracts the encrypted file in full.
  Archive.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "fixture key 1"; };
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(testing::ReadWholeFile(Destination + "/secret.txt"), std::string(3000, 's'));
}

}  // namespace
}  // namespace zindora
