// Where keys come from (standard input, a key file, the terminal) and which
// new keys are refused before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "cli_runner.h"
#include "common/temp_folder.h"
#include "common/test_data.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::RunOnTerminal;
using testing::TCliResult;
using testing::TTempFolder;

const std::string kTooShort = "The key is too short. It must contain 4 chars at least.";
const std::string kUnsupported = "An encryption key must have from 8 to 65 characters";

class CliKeys : public ::testing::Test {
 protected:
  CliKeys() {
    Folder.WriteFile("tree/a.txt", testing::Text(5000));
    Folder.WriteFile("tree/b.bin", testing::Noise(70000, 4));
  }
  // Extracts Box with Key on standard input; true when both files came back whole.
  [[nodiscard]] bool Opens(const std::string& Box, const std::vector<std::string>& Options, const std::string& Input,
                           const std::string& Out) const {
    std::vector<std::string> Arguments = Options;
    for (const std::string& Argument : {std::string("x"), Box, std::string("-o"), Folder / Out})
      Arguments.push_back(Argument);
    const TCliResult Extracted = RunCli(Arguments, Input);
    EXPECT_EQ(Extracted.ExitCode, 0) << Extracted.Err;
    return ReadWholeFile(Folder.Path() / Out / "tree/a.txt") == testing::Text(5000) &&
           ReadWholeFile(Folder.Path() / Out / "tree/b.bin") == testing::Noise(70000, 4);
  }

  TTempFolder Folder;
};

// A key the cipher cannot use (or the public suffix alone) would leave the
// files readable without it: refused before the box exists, or with the box
// as it was.
TEST_F(CliKeys, NewKeysThatCannotServeAreRefusedBeforeAnythingIsWritten) {
  struct TCase {
    const char* What;
    std::vector<std::string> Options;
    std::string Input;
    int ExitCode;
    std::string Message;
  };
  const std::vector<TCase> Cases = {
      {"an empty line", {"--encrypt"}, "\n", 2, kTooShort},
      {"an empty line for an encrypted box", {"--crypt-archive"}, "\n", 2, kTooShort},
      {"three characters", {"--encrypt"}, "abc\n", 2, kTooShort},
      {"five characters taken raw", {"--raw-key", "--encrypt"}, "abcde\n", 2, kUnsupported},
      {"66 characters taken raw", {"--raw-key", "--encrypt"}, std::string(66, 'k') + "\n", 2, kUnsupported},
      {"no line at all", {"--encrypt"}, "", 2, "no key: standard input ended before a key line"},
  };
  const std::string Existing = Folder / "existing.diz";
  ASSERT_EQ(RunCli({"a", Existing, Folder / "tree/a.txt"}).ExitCode, 0);
  const std::string Before = ReadWholeFile(Existing);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const std::string Box = Folder / "new.diz";
    for (const std::string& Target : {Box, Existing}) {
      std::vector<std::string> Arguments = {"a"};
      Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
      Arguments.insert(Arguments.end(), {Target, Folder / "tree"});
      const TCliResult Refused = RunCli(Arguments, Case.Input);
      EXPECT_EQ(Refused.ExitCode, Case.ExitCode) << Refused.Err;
      EXPECT_NE(Refused.Err.find(Case.Message), std::string::npos) << Refused.Err;
    }
    EXPECT_FALSE(fs::exists(Box));
    EXPECT_EQ(ReadWholeFile(Existing), Before);
  }
  // The shortest keys that qualify.
  const std::string Typed = Folder / "typed.diz";
  ASSERT_EQ(RunCli({"a", Typed, Folder / "tree", "--encrypt"}, "abcd\n").ExitCode, 0);
  EXPECT_TRUE(Opens(Typed, {}, "abcd\n", "typed"));
  const std::string Raw = Folder / "raw.diz";
  ASSERT_EQ(RunCli({"--raw-key", "a", Raw, Folder / "tree", "--encrypt"}, "abcdefgh\n").ExitCode, 0);
  EXPECT_TRUE(Opens(Raw, {"--raw-key"}, "abcdefgh\n", "raw"));
}

// A solid encrypted box asks for its key when it is made and again when it
// is packed: a script's one line answers both.
TEST_F(CliKeys, OneScriptLineServesEveryQuestionOfTheCommand) {
  const std::string Box = Folder / "solid.diz";
  const TCliResult Added = RunCli({"a", Box, Folder / "tree", "--solid", "--crypt-archive"}, "solid key 1\n");
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
  EXPECT_TRUE(Opens(Box, {}, "solid key 1\n", "out"));
  EXPECT_NE(RunCli({"t", Box}, "other key 2\n").ExitCode, 0);
}

// A script without a key line ends with the reason, whichever command asked.
TEST_F(CliKeys, AMissingKeyLineIsAnErrorThatSaysSo) {
  // A solid box is unpacked with the key before it can be listed.
  const std::string Box = Folder / "crypted.diz";
  ASSERT_EQ(RunCli({"a", Box, Folder / "tree", "--solid", "--crypt-archive"}, "script key 1\n").ExitCode, 0);
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"l", Box}, {"t", Box}, {"x", Box, "-o", Folder / "none"}}) {
    SCOPED_TRACE(Arguments[0]);
    const TCliResult Refused = RunCli(Arguments, "");
    EXPECT_EQ(Refused.ExitCode, 2);
    EXPECT_NE(Refused.Err.find("no key: standard input ended before a key line"), std::string::npos) << Refused.Err;
  }
  EXPECT_FALSE(fs::exists(Folder / "none/tree/a.txt"));
}

// A line that ends in CR LF, as a Windows editor or a CRLF pipe ends it,
// gives the key without the CR: the same key typed later opens the box.
TEST_F(CliKeys, AKeyLineEndingInACarriageReturnIsTheKeyTypedWithoutIt) {
  const std::string Windows = Folder / "windows.diz";
  ASSERT_EQ(RunCli({"a", Windows, Folder / "tree", "--encrypt"}, "crlf key 12\r\n").ExitCode, 0);
  EXPECT_TRUE(Opens(Windows, {}, "crlf key 12\n", "typed"));
  const std::string Unix = Folder / "unix.diz";
  ASSERT_EQ(RunCli({"a", Unix, Folder / "tree", "--encrypt"}, "crlf key 12\n").ExitCode, 0);
  EXPECT_TRUE(Opens(Unix, {}, "crlf key 12\r\n", "crlf"));
}

TEST_F(CliKeys, AKeyFileGivesTheKeyAndMustBePrivate) {
  const std::string KeyFile = Folder.WriteFile("key", "file key 12\r\nnot the key\n");
  ::chmod(KeyFile.c_str(), 0600);
  const std::string Box = Folder / "box.diz";
  const TCliResult Added = RunCli({"--key-file", KeyFile, "a", Box, Folder / "tree", "--encrypt"});
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
  EXPECT_TRUE(Opens(Box, {"--key-file", KeyFile}, "", "from-file"));
  EXPECT_TRUE(Opens(Box, {}, "file key 12\n", "from-input"));  // the same key as typed

  for (const mode_t Mode : {0644, 0640, 0604}) {
    SCOPED_TRACE(Mode);
    ::chmod(KeyFile.c_str(), Mode);
    const TCliResult Refused = RunCli({"a", Folder / "open.diz", Folder / "tree", "--encrypt", "--key-file", KeyFile});
    EXPECT_EQ(Refused.ExitCode, 2);
    EXPECT_NE(Refused.Err.find("may be read by others"), std::string::npos) << Refused.Err;
    EXPECT_FALSE(fs::exists(Folder / "open.diz"));
  }
  const TCliResult Missing = RunCli({"x", Box, "--key-file", Folder / "no-such-key", "-o", Folder / "none"});
  EXPECT_NE(Missing.ExitCode, 0);
  EXPECT_NE(Missing.Err.find("no-such-key"), std::string::npos) << Missing.Err;
}

// -p asks on the controlling terminal while standard input is something
// else; on the terminal a refused key is asked again.
TEST_F(CliKeys, DashPAsksOnTheTerminalWhateverStandardInputIs) {
  const std::string Box = Folder / "box.diz";
  const TCliResult Added = RunOnTerminal(ZINDORA_CLI_PATH, {"-p", "a", Box, Folder / "tree", "--encrypt"},
                                         Folder.Path().string(), {"ab", "typed key", "typed key"}, true);
  ASSERT_EQ(Added.ExitCode, 0) << Added.Out << Added.Err;
  EXPECT_NE(Added.Out.find(kTooShort), std::string::npos) << Added.Out;
  EXPECT_NE(Added.Out.find("Confirm the encrypt key:"), std::string::npos) << Added.Out;
  EXPECT_EQ(Added.Out.find("typed key"), std::string::npos) << Added.Out;  // not echoed

  const TCliResult Extracted = RunOnTerminal(ZINDORA_CLI_PATH, {"x", Box, "-p", "-o", Folder / "out"},
                                             Folder.Path().string(), {"typed key"}, true);
  ASSERT_EQ(Extracted.ExitCode, 0) << Extracted.Out << Extracted.Err;
  EXPECT_NE(Extracted.Out.find("Enter the decrypt key:"), std::string::npos) << Extracted.Out;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/tree/a.txt"), testing::Text(5000));

  // Ctrl+D at the question gives up, and the new box goes with it.
  const TCliResult Cancelled =
      RunOnTerminal(ZINDORA_CLI_PATH, {"a", Folder / "cancelled.diz", Folder / "tree", "-p", "--encrypt"},
                    Folder.Path().string(), {}, true);
  EXPECT_EQ(Cancelled.ExitCode, 255) << Cancelled.Out << Cancelled.Err;
  EXPECT_FALSE(fs::exists(Folder / "cancelled.diz"));
}

// Ctrl+C while the first file of a new box is read: the box held nothing of
// the user's, and an empty one left behind would decide the next add's
// options (encryption, solid) with its header.
TEST(CliAdd, AFirstAddStoppedBeforeAnyFileLeavesNoBox) {
  TTempFolder Folder;
  Folder.WriteFile("big.bin", testing::Noise(32 << 20, 8));
  const std::string Box = Folder / "box.diz";
  // The first progress line shows the file is being read: Ctrl+C then.
  const TCliResult Stopped = RunOnTerminal(ZINDORA_CLI_PATH, {"a", Box, Folder / "big.bin", "--level", "max"},
                                           Folder.Path().string(), {"\x03"});
  EXPECT_EQ(Stopped.ExitCode, 255) << Stopped.Out;
  EXPECT_FALSE(fs::exists(Box));
}

}  // namespace
}  // namespace zindora
