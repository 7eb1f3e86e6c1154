#include "support/temp_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "common/temp_folder.h"
#include "support/opened_copy_record.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;

// Temporary folders of these tests live in a scratch system temporary folder
// and a scratch runtime folder (both private, as mkdtemp makes them).
class PrivateTempFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TMPDIR", FSystemTemp.Path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", FRuntime.Path().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  // The id of a process that has ended.
  static pid_t DeadProcess() {
    const pid_t Child = ::fork();
    if (Child == 0) ::_exit(0);
    ::waitpid(Child, nullptr, 0);
    return Child;
  }

  // Runs a child that makes its private folder with a file in it, then
  // Prepare (given the folder), and then ends by Ending; answers the
  // folder's path.
  fs::path ChildFolder(void (*Ending)(), void (*Prepare)(const std::string&) = nullptr) {
    int Pipe[2];
    EXPECT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
      const std::string& Folder = PrivateTempFolder();
      if (!CreateExclusiveFile(Folder + "plain.txt")) ::_exit(3);
      if (Prepare != nullptr) Prepare(Folder);
      if (::write(Pipe[1], Folder.data(), Folder.size()) != static_cast<ssize_t>(Folder.size())) ::_exit(3);
      ::close(Pipe[1]);
      Ending();
    }
    ::close(Pipe[1]);
    char Buffer[4096];
    const ssize_t Got = ::read(Pipe[0], Buffer, sizeof Buffer);
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Got > 0 ? fs::path(std::string(Buffer, static_cast<std::size_t>(Got))) : fs::path();
  }

  TTempFolder FSystemTemp;
  TTempFolder FRuntime;
};

// Makes Folder (ending in "/") an opened copy "notes.txt" of a box entry, as the box program
// does, and edits the copy when Edited; runs in a child, so it only exits on
// failure.
void MakeOpenedCopy(const std::string& Folder, bool Edited) {
  if (::mkdir(Folder.c_str(), 0700) != 0) ::_exit(4);
  std::ofstream(Folder + "notes.txt") << "first draft";
  TOpenedCopyRecord Record{"notes.txt", "/media/stick/Tavelin.dat", {}};
  Record.Entry.Name = "docs\\notes.txt";
  if (!TakeCopyAsUnchanged(Folder, Record)) ::_exit(5);
  if (Edited) std::ofstream(Folder + "notes.txt", std::ios::app) << " edited";
}

// Where the private folder is made: $XDG_RUNTIME_DIR only when it is this
// user's own folder that no one else may enter.
TEST_F(PrivateTempFolders, TheFolderIsMadeInTheRuntimeFolderOnlyWhenThatIsPrivate) {
  struct TCase {
    const char* Case;
    std::string Runtime;  // empty: the variable is not set
    bool InRuntime;
  };
  const TTempFolder Scratch;
  const std::string Private = Scratch / "private";
  fs::create_directory(Private);
  fs::permissions(Private, fs::perms::owner_all, fs::perm_options::replace);
  const std::string Shared = Scratch / "shared";
  fs::create_directory(Shared);
  fs::permissions(Shared,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  fs::perm_options::replace);
  const std::string Linked = Scratch / "link";
  fs::create_directory_symlink(Private, Linked);
  const std::string Foreign = Scratch / "foreign";
  fs::create_directory(Foreign);
  fs::permissions(Foreign, fs::perms::owner_all, fs::perm_options::replace);
  const bool CanGiveAway = ::getuid() == 0 && ::chown(Foreign.c_str(), 65534, 65534) == 0;
  std::vector<TCase> Cases = {
      {"this user's private folder", Private, true},
      {"not set", "", false},
      {"a folder that does not exist", Scratch / "gone", false},
      {"a folder others may enter", Shared, false},
      {"a link to a private folder", Linked, false},
      {"a relative path", "private", false},
  };
  if (CanGiveAway) Cases.push_back({"another user's folder", Foreign, false});
  const fs::path Before = fs::current_path();
  fs::current_path(Scratch.Path());
  for (const TCase& Case : Cases) {
    if (Case.Runtime.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", Case.Runtime.c_str(), 1);
    const fs::path Folder = ChildFolder([] { ::_exit(0); });
    const fs::path Expected = Case.InRuntime ? fs::path(Case.Runtime) : FSystemTemp.Path();
    EXPECT_EQ(Folder.parent_path().parent_path(), Expected) << Case.Case;
    EXPECT_TRUE(fs::exists(Folder / "plain.txt")) << Case.Case;
  }
  fs::current_path(Before);
}

// A private folder left in the runtime folder or in the system temporary
// folder is swept alike.
TEST_F(PrivateTempFolders, TheSweepLooksInTheRuntimeAndTheTemporaryFolder) {
  const std::string Dead = std::to_string(DeadProcess());
  const fs::path InRuntime = FRuntime.WriteFile("zindora-" + Dead + "-abcdef/a", "a");
  const fs::path InTemporary = FSystemTemp.WriteFile("zindora-" + Dead + "-ghijkl/a", "a");
  EXPECT_EQ(RemoveStaleTempFolders(), 2);
  EXPECT_FALSE(fs::exists(InRuntime.parent_path()));
  EXPECT_FALSE(fs::exists(InTemporary.parent_path()));
}

// An opened copy with edits that never went back into the box outlives its
// process, however it ended, and is named for the box program to offer
// back; an unedited copy and everything else go.
TEST_F(PrivateTempFolders, EditedOpenedCopiesOutliveTheirProcess) {
  const auto Prepare = [](const std::string& Folder) {
    MakeOpenedCopy(Folder + "opened-edited/", true);
    MakeOpenedCopy(Folder + "opened-asread/", false);
  };
  for (void (*Ending)() : {+[] { ::kill(::getpid(), SIGKILL); }, +[] { std::exit(0); }}) {
    const fs::path Folder = ChildFolder(Ending, Prepare);
    ASSERT_FALSE(Folder.empty());
    EXPECT_EQ(RemoveStaleTempFolders(), 0);
    EXPECT_EQ(testing::ReadWholeFile(Folder / "opened-edited/notes.txt"), "first draft edited");
    EXPECT_TRUE(fs::exists(Folder / "opened-edited" / kOpenedCopyRecordName));
    EXPECT_FALSE(fs::exists(Folder / "opened-asread"));
    EXPECT_FALSE(fs::exists(Folder / "plain.txt"));
    EXPECT_EQ(ChangedCopiesLeftBehind(), std::vector<std::string>{(Folder / "opened-edited/").string()});
    // Once the box program has taken care of the copy, the rest goes.
    fs::remove_all(Folder / "opened-edited");
    EXPECT_EQ(RemoveStaleTempFolders(), 1);
    EXPECT_FALSE(fs::exists(Folder));
  }
}

// The record keeps any bytes of names, and a record that is cut short or of
// another kind is no record: its folder is swept as any other.
TEST_F(PrivateTempFolders, OpenedCopyRecordsKeepTheirFieldsOrAreNone) {
  const std::string Folder = FSystemTemp / "copy/";
  const fs::path Copy = FSystemTemp.WriteFile("copy/a\nb", "text");
  TOpenedCopyRecord Written{"a\nb", "/media/a stick/Tavelin.dat", {}};
  Written.Entry.Name = std::string("docs\\\xd6\xd0\n.txt\0x", 14);
  Written.Entry.Segment = 3;
  Written.Entry.Offset = 1234567;
  Written.Entry.Size = 4;
  Written.Entry.CompressedSize = 20;
  Written.Entry.Date = 46000.123456789;
  Written.Entry.Flags = {efFile, efLastPart, efEncrypted};
  ASSERT_TRUE(TakeCopyAsUnchanged(Folder, Written));
  EXPECT_EQ(Written.Size, 4);
  const std::optional<TOpenedCopyRecord> Read = ReadOpenedCopyRecord(Folder);
  ASSERT_TRUE(Read.has_value());
  EXPECT_EQ(Read->CopyName, Written.CopyName);
  EXPECT_EQ(Read->BoxFile, Written.BoxFile);
  EXPECT_EQ(Read->Entry, Written.Entry);
  EXPECT_EQ(Read->Size, Written.Size);
  EXPECT_EQ(Read->ModifiedNs, Written.ModifiedNs);
  EXPECT_FALSE(HoldsChangedCopy(Folder));
  std::ofstream(Copy, std::ios::app) << " more";
  EXPECT_TRUE(HoldsChangedCopy(Folder));

  const std::string Whole = testing::ReadWholeFile(Folder + kOpenedCopyRecordName);
  for (const std::string& Damaged : {Whole.substr(0, Whole.size() - 1), Whole.substr(0, Whole.find("copy-size")),
                                     "other format 1\n" + Whole.substr(Whole.find('\n') + 1)}) {
    std::ofstream(Folder + kOpenedCopyRecordName, std::ios::trunc) << Damaged;
    EXPECT_FALSE(ReadOpenedCopyRecord(Folder).has_value()) << Damaged;
    EXPECT_FALSE(HoldsChangedCopy(Folder));
  }
}

TEST_F(PrivateTempFolders, TheFolderGoesWithANormalExitAndACrashedOnesAtTheNextSweep) {
  const fs::path Exited = ChildFolder([] { std::exit(0); });
  ASSERT_FALSE(Exited.empty());
  EXPECT_FALSE(fs::exists(Exited));

  const fs::path Killed = ChildFolder([] { ::kill(::getpid(), SIGKILL); });
  ASSERT_FALSE(Killed.empty());
  ASSERT_TRUE(fs::exists(Killed / "plain.txt"));
  EXPECT_EQ(RemoveStaleTempFolders(), 1);
  EXPECT_FALSE(fs::exists(Killed));
}

TEST_F(PrivateTempFolders, TheSweepSparesRunningProcessesLinksAndOtherNames) {
  const std::string Dead = std::to_string(DeadProcess());
  const fs::path Outside = FSystemTemp.WriteFile("outside/keep.txt", "keep");
  const fs::path Stale = FSystemTemp.WriteFile("zindora-" + Dead + "-abcdef/sub/copy.txt", "plain");
  fs::create_directory_symlink(Outside.parent_path(), FSystemTemp / ("zindora-" + Dead + "-linkxx"));
  // A link inside a stale folder is removed as a link, never followed.
  fs::create_directory_symlink(Outside.parent_path(), FSystemTemp / ("zindora-" + Dead + "-abcdef/escape"));
  const std::vector<fs::path> Kept = {
      FSystemTemp.WriteFile("zindora-" + std::to_string(::getpid()) + "-mine00/a", "a"),
      FSystemTemp.WriteFile("zindora-1-init00/a", "a"),
      FSystemTemp.WriteFile("zindora-" + Dead + "-toolongname/a", "a"),
      FSystemTemp.WriteFile("zindora-test-abcdef/a", "a"),
  };

  EXPECT_EQ(RemoveStaleTempFolders(), 1);
  EXPECT_FALSE(fs::exists(Stale.parent_path().parent_path()));
  EXPECT_TRUE(fs::is_symlink(FSystemTemp / ("zindora-" + Dead + "-linkxx")));
  EXPECT_TRUE(fs::exists(Outside));
  for (const fs::path& Path : Kept) EXPECT_TRUE(fs::exists(Path)) << Path;
}

}  // namespace
}  // namespace zindora
