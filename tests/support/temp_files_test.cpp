#include "support/temp_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/temp_folder.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;

// Temporary folders of these tests live in a scratch system temporary folder.
class PrivateTempFolders : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TMPDIR", FSystemTemp.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("TMPDIR"); }

  // The id of a process that has ended.
  static pid_t DeadProcess() {
    const pid_t Child = ::fork();
    if (Child == 0) ::_exit(0);
    ::waitpid(Child, nullptr, 0);
    return Child;
  }

  // Runs a child that makes its private folder with a file in it and then
  // ends by Ending; answers the folder's path.
  fs::path ChildFolder(void (*Ending)()) {
    int Pipe[2];
    EXPECT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
      const std::string& Folder = PrivateTempFolder();
      if (!CreateExclusiveFile(Folder + "plain.txt")) ::_exit(3);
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
};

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
