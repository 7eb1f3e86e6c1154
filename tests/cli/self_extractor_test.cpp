// Self-extracting programs at work: zindora-cli makes box.exe, and box.exe
// runs as a user or a script would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "common/temp_folder.h"
#include "common/test_data.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::Noise;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::RunOnTerminal;
using testing::RunProgram;
using testing::TCliResult;
using testing::TEnvironment;
using testing::Text;
using testing::TTempFolder;

const std::vector<std::string> kTreeFiles = {"tree/one.txt", "tree/big.bin", "tree/sub/text.txt"};

// A tree to pack, and a temporary folder of its own for the programs.
class SelfExtractor : public ::testing::Test {
 protected:
  SelfExtractor() {
    Folder.WriteFile("tree/one.txt", "x");
    Folder.WriteFile("tree/big.bin", Noise(300000, 4));  // several segments of 64 KiB
    Folder.WriteFile("tree/sub/text.txt", Text(100000));
    fs::create_directories(Temp);
  }

  [[nodiscard]] TEnvironment Environment() const { return {{"TMPDIR", Temp}}; }
  TCliResult RunBox(const std::vector<std::string>& Arguments, const std::string& Input = "") const {
    return RunProgram(Folder / "box.exe", Arguments, Input, Folder.Path().string(), Environment());
  }
  // box.exe of the tree, with the options of sfx.
  void MakeProgram(const std::vector<std::string>& SfxOptions) const {
    if (!fs::exists(Folder / "box.diz")) {
      ASSERT_EQ(RunCli({"a", Folder / "box.diz", Folder / "tree"}).ExitCode, 0);
    }
    std::vector<std::string> Arguments{"sfx", Folder / "box.diz"};
    Arguments.insert(Arguments.end(), SfxOptions.begin(), SfxOptions.end());
    const TCliResult Made = RunCli(Arguments);
    ASSERT_EQ(Made.ExitCode, 0) << Made.Err;
  }
  void ExpectTreeIn(const fs::path& Destination) const {
    for (const std::string& Name : kTreeFiles)
      EXPECT_EQ(ReadWholeFile(Destination / Name), ReadWholeFile(Folder.Path() / Name)) << Destination / Name;
  }
  // The folders "<TD>" became, in the order of their names.
  [[nodiscard]] std::vector<fs::path> RunFolders() const {
    std::vector<fs::path> Found;
    for (const auto& Item : fs::directory_iterator(Temp))
      if (Item.path().filename().string().starts_with("zindora-sfx-")) Found.push_back(Item.path());
    return Found;
  }

  TTempFolder Folder;
  const std::string Temp = Folder / "tmp";
};

enum class TMaking {
  Converted,  // box.diz, then sfx box.diz
  Written,    // box.exe written by a, the options deciding its segments
};

struct TBoxKind {
  const char* Name;
  std::vector<std::string> AddOptions;
  std::string Key;  // typed when the box is made and when it runs; empty for none
  TMaking Making;
};

TEST_F(SelfExtractor, ExtractsPlainEncryptedSolidAndSegmentedBoxes) {
  // The program holds the code and a little of the box; the rest goes on
  // in box-002.diz, box-003.diz, ...
  const std::string VolumeSize = std::to_string(fs::file_size(ZINDORA_SFX_PATH) + 315 + 100000);
  const TBoxKind Kinds[] = {
      {"plain", {}, "", TMaking::Converted},
      {"encrypted", {"--encrypt"}, "abcd", TMaking::Converted},
      {"solid", {"--solid"}, "", TMaking::Converted},
      {"segmented", {"--block-size", "4096", "--volume-size", VolumeSize}, "", TMaking::Written},
  };
  int Number = 0;
  for (const TBoxKind& Kind : Kinds) {
    SCOPED_TRACE(Kind.Name);
    const fs::path Place = Folder.Path() / ("kind-" + std::to_string(++Number));
    fs::create_directories(Place);
    const std::string Input = Kind.Key.empty() ? "" : Kind.Key + "\n";
    const fs::path Archive = Place / (Kind.Making == TMaking::Written ? "box.exe" : "box.diz");
    std::vector<std::string> Add{"a", Archive, Folder / "tree"};
    Add.insert(Add.end(), Kind.AddOptions.begin(), Kind.AddOptions.end());
    const TCliResult Added = RunCli(Add, Input);
    ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
    if (Kind.Making == TMaking::Converted) {
      ASSERT_EQ(RunCli({"sfx", Archive}).ExitCode, 0);
    } else {
      ASSERT_TRUE(fs::exists(Place / "box-002.diz"));
    }

    const TCliResult Ran =
        RunProgram(Place / "box.exe", {"--yes", "-o", Place / "out"}, Input, Place.string(), Environment());
    ASSERT_EQ(Ran.ExitCode, 0) << Ran.Err;
    ExpectTreeIn(Place / "out");
  }
  // Each run removed the temporary copies it made.
  EXPECT_TRUE(fs::is_empty(Temp));
}

TEST_F(SelfExtractor, TheTemporaryFolderPlaceholderIsANewFolderOfTheRunOnlyItsUserEnters) {
  // What another user planted in the shared folder beforehand.
  const std::string Planted = Folder.WriteFile("tmp/tree/one.txt", "planted");
  ::chmod(Planted.c_str(), 0777);
  MakeProgram({"--folder", "<TD>", "--run", "sh", "--args", "-c \"pwd > <TD>marker\""});
  for (const char* Run : {"first", "second"}) {
    SCOPED_TRACE(Run);
    const TCliResult Ran = RunBox({});
    ASSERT_EQ(Ran.ExitCode, 0) << Ran.Err;
  }
  const std::vector<fs::path> Made = RunFolders();
  ASSERT_EQ(Made.size(), 2u);
  for (const fs::path& Place : Made) {
    struct stat Info {};
    ASSERT_EQ(::lstat(Place.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISDIR(Info.st_mode));
    EXPECT_EQ(Info.st_mode & 0777, 0700u) << Place;
    ExpectTreeIn(Place);
    // "<TD>" in the command is the same folder, and the command runs there.
    EXPECT_EQ(ReadWholeFile(Place / "marker"), Place.string() + "\n");
  }
  EXPECT_EQ(ReadWholeFile(Planted), "planted");
}

TEST_F(SelfExtractor, ARunRemovesWhatKilledRunsLeftInTheTemporaryFolder) {
  const pid_t Dead = ::fork();
  if (Dead == 0) ::_exit(0);
  ::waitpid(Dead, nullptr, 0);
  const std::string Stale = Folder.WriteFile("tmp/zindora-" + std::to_string(Dead) + "-Ab12Cd/~Archiv-1.tmp", "inner");
  const std::string Living =
      Folder.WriteFile("tmp/zindora-" + std::to_string(::getpid()) + "-Ab12Cd/~Archiv-1.tmp", "inner");
  MakeProgram({});
  const TCliResult Ran = RunBox({"--yes", "-o", Folder / "out", "--no-run"});
  ASSERT_EQ(Ran.ExitCode, 0) << Ran.Err;
  EXPECT_FALSE(fs::exists(fs::path(Stale).parent_path()));
  EXPECT_TRUE(fs::exists(Living));
}

// On a terminal the user is asked before the command runs, and sees the
// whole command; --no-run is their answer even where the tag insists.
TEST_F(SelfExtractor, OnATerminalTheRunQuestionShowsTheArgumentsAndNoRunWins) {
  const std::vector<std::string> Command = {
      "--run", "sh", "--args", "-c \"pwd > marker\"", "--all-files", "--fixed-overwrite"};
  MakeProgram(Command);
  const TCliResult Declined =
      RunOnTerminal(Folder / "box.exe", {"-o", Folder / "asked"}, Folder.Path().string(), {"n"}, false, Environment());
  EXPECT_EQ(Declined.ExitCode, 0) << Declined.Out;
  EXPECT_NE(Declined.Out.find("Run sh -c \"pwd > marker\" now?"), std::string::npos) << Declined.Out;
  EXPECT_TRUE(fs::exists(Folder.Path() / "asked/tree/one.txt"));
  EXPECT_FALSE(fs::exists(Folder.Path() / "asked/marker"));

  std::vector<std::string> MustRun = Command;
  MustRun.push_back("--must-run");
  MakeProgram(MustRun);
  const TCliResult NoRun = RunOnTerminal(Folder / "box.exe", {"-o", Folder / "declined", "--no-run"},
                                         Folder.Path().string(), {}, false, Environment());
  EXPECT_EQ(NoRun.ExitCode, 0) << NoRun.Out;
  EXPECT_TRUE(fs::exists(Folder.Path() / "declined/tree/one.txt"));
  EXPECT_FALSE(fs::exists(Folder.Path() / "declined/marker"));
}

TEST_F(SelfExtractor, OnATerminalNobodyIsAskedToRunAFileTheRunKeptInsteadOfExtracting) {
  const std::string Script = Folder.WriteFile("tree/setup.sh", "#!/bin/sh\necho ours > ran.txt\n");
  ::chmod(Script.c_str(), 0755);
  MakeProgram({"--run", "tree/setup.sh", "--all-files", "--fixed-overwrite", "--overwrite", "skip"});
  const std::string Planted = Folder.WriteFile("dest/tree/setup.sh", "#!/bin/sh\necho planted > ran.txt\n");
  ::chmod(Planted.c_str(), 0755);
  const TCliResult Ran =
      RunOnTerminal(Folder / "box.exe", {"-o", Folder / "dest"}, Folder.Path().string(), {"y"}, false, Environment());
  EXPECT_EQ(Ran.ExitCode, 1) << Ran.Out;
  EXPECT_EQ(Ran.Out.find("now?"), std::string::npos) << Ran.Out;
  EXPECT_NE(Ran.Out.find("tree/setup.sh is not run: it was not extracted by this run"), std::string::npos) << Ran.Out;
  EXPECT_FALSE(fs::exists(Folder.Path() / "dest/ran.txt"));
}

}  // namespace
}  // namespace zindora
