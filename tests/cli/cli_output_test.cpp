// What people see: listings, header details, per-file lines, texts from the
// archive on a terminal, and where the switches may go.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli_runner.h"
#include "common/temp_folder.h"
#include "common/test_data.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::RunCli;
using testing::RunOnTerminal;
using testing::TCliResult;
using testing::TTempFolder;

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream Stream(Text);
  for (std::string Line; std::getline(Stream, Line);) Result.push_back(Line);
  return Result;
}

// A box of a 300,000-byte file, a small one and an empty folder.
class CliOutput : public ::testing::Test {
 protected:
  CliOutput() {
    Folder.WriteFile("tree/big.bin", testing::Noise(300000, 5));
    Folder.WriteFile("tree/small.txt", "small");
    fs::create_directories(Folder.Path() / "tree/empty");
    const TCliResult Added = RunCli({"a", Box, Folder / "tree"});
    EXPECT_EQ(Added.ExitCode, 0) << Added.Err;
  }

  TTempFolder Folder;
  const std::string Box = Folder / "box.diz";
};

TEST_F(CliOutput, ListingEndsWithTotalsOfFilesSizesAndRatio) {
  const TCliResult Listed = RunCli({"l", Box});
  ASSERT_EQ(Listed.ExitCode, 0) << Listed.Err;
  std::int64_t Stored = 0;
  for (const auto& Entry : nlohmann::json::parse(RunCli({"l", Box, "--json"}).Out))
    Stored += Entry["compressed_size"].get<std::int64_t>();
  const std::vector<std::string> Table = Lines(Listed.Out);
  ASSERT_GE(Table.size(), 3u);
  EXPECT_EQ(Table[Table.size() - 2].find_first_not_of("- "), std::string::npos) << Table[Table.size() - 2];
  std::istringstream Totals(Table.back());
  std::string Size, StoredText, Ratio, Count, Word;
  Totals >> Size >> StoredText >> Ratio >> Count >> Word;
  EXPECT_EQ(Size, "300,005");
  EXPECT_EQ(StoredText, std::to_string(Stored).insert(std::to_string(Stored).size() - 3, ","));
  EXPECT_EQ(Ratio, "0%");
  EXPECT_EQ(Count + " " + Word, "2 files");  // the empty folder is no file
}

TEST_F(CliOutput, InfoPrintsAlignedNamesAndGroupedCounts) {
  const TCliResult Info = RunCli({"info", Box});
  ASSERT_EQ(Info.ExitCode, 0) << Info.Err;
  std::size_t ValueColumn = std::string::npos;
  for (const std::string& Line : Lines(Info.Out)) {
    SCOPED_TRACE(Line);
    const std::size_t Colon = Line.find(": ");
    ASSERT_NE(Colon, std::string::npos);
    const std::size_t Value = Line.find_first_not_of(' ', Colon + 1);
    if (Value == std::string::npos) continue;  // no comment
    if (ValueColumn == std::string::npos) ValueColumn = Value;
    EXPECT_EQ(Value, ValueColumn);
    EXPECT_EQ(Line.find_first_of("{[\""), std::string::npos);
    EXPECT_EQ(Line.find(".0"), std::string::npos);
  }
  EXPECT_NE(Info.Out.find("Size:"), std::string::npos) << Info.Out;
  EXPECT_NE(Info.Out.find(" 300,005\n"), std::string::npos) << Info.Out;
  EXPECT_NE(Info.Out.find(" 65,536\n"), std::string::npos) << Info.Out;
}

TEST_F(CliOutput, PerFileLinesGroupSizesInEveryCommand) {
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"a", Folder / "again.diz", Folder / "tree"},
        {"t", Box},
        {"x", Box, "-o", Folder / "out"}}) {
    SCOPED_TRACE(Arguments[0]);
    const TCliResult Result = RunCli(Arguments);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NE(Result.Err.find("big.bin (300,000)"), std::string::npos) << Result.Err;
  }
}

TEST_F(CliOutput, SwitchesMayFollowTheCommandWord) {
  const TCliResult Quiet = RunCli({"x", Box, "-q", "-o", Folder / "quiet"});
  ASSERT_EQ(Quiet.ExitCode, 0) << Quiet.Err;
  EXPECT_EQ(Quiet.Err, "");
  EXPECT_TRUE(fs::exists(Folder.Path() / "quiet/tree/big.bin"));
  const TCliResult Threads = RunCli({"t", Box, "--threads", "1", "--flush", "none"});
  EXPECT_EQ(Threads.ExitCode, 0) << Threads.Err;
  EXPECT_EQ(RunCli({"t", Box, "--threads", "0"}).ExitCode, 7);
  EXPECT_EQ(RunCli({"t", Box, "--no-such-switch"}).ExitCode, 7);
}

// A box of Count empty files, made by repeating the entry record of one:
// listings of many entries without adding as many files.
std::string BoxOfEmptyFiles(const TTempFolder& Folder, std::int32_t Count) {
  constexpr std::size_t kHeaderSize = 273;
  Folder.WriteFile("one/f.txt", "");
  const std::string One = Folder / "one.diz";
  EXPECT_EQ(RunCli({"a", One, Folder / "one/f.txt", "--paths", "none"}).ExitCode, 0);
  const std::string Bytes = testing::ReadWholeFile(One);
  const std::string Record = Bytes.substr(kHeaderSize);
  const auto PutInt32 = [](std::string& Into, std::size_t At, std::uint32_t Value) {
    for (int Byte = 0; Byte < 4; ++Byte) Into[At + Byte] = static_cast<char>((Value >> (8 * Byte)) & 0xFF);
  };
  std::string Box = Bytes.substr(0, kHeaderSize);
  for (std::int32_t Index = 0; Index < Count; ++Index) {
    std::string Copy = Record;
    PutInt32(Copy, 4 + 5 + 16, static_cast<std::uint32_t>(Box.size()));  // the record's own offset
    Box += Copy;
  }
  PutInt32(Box, 16, static_cast<std::uint32_t>(Box.size()));  // end of data
  PutInt32(Box, 25, static_cast<std::uint32_t>(Count));       // files of the archive
  PutInt32(Box, 49, static_cast<std::uint32_t>(Count));       // and of the segment
  return Folder.WriteFile("many.diz", Box);
}

// Memory for a JSON listing stays that of the table, however many entries.
TEST(CliListing, JsonIsWrittenAsTheEntriesComeNotBuiltWhole) {
  TTempFolder Folder;
  constexpr std::int32_t kEntries = 20000;
  const std::string Box = BoxOfEmptyFiles(Folder, kEntries);
  // AddressSanitizer keeps freed memory in a quarantine that the resident
  // set would count: in this run the tool gets it back at once.
  const char* const Sanitizer = std::getenv("ASAN_OPTIONS");
  const testing::TEnvironment Environment = {
      {"ASAN_OPTIONS", (Sanitizer != nullptr ? std::string(Sanitizer) + ":" : "") + "quarantine_size_mb=0"}};
  const TCliResult Table = RunCli({"l", Box}, "", "", Environment);
  ASSERT_EQ(Table.ExitCode, 0) << Table.Err;
  const TCliResult Json = RunCli({"l", Box, "--json"}, "", "", Environment);
  ASSERT_EQ(Json.ExitCode, 0) << Json.Err;
  const nlohmann::json Entries = nlohmann::json::parse(Json.Out);
  ASSERT_EQ(Entries.size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(Entries.back()["path"], "f.txt");
  EXPECT_EQ(nlohmann::json::parse(RunCli({"l", Folder / "one.diz", "--json"}).Out).size(), 1u);
  // The whole array would take some 2.5 KiB per entry, 48 MiB here.
  EXPECT_LT(Json.PeakMemoryKiB, Table.PeakMemoryKiB + 16 * 1024);
}

// Names, comments and captions are chosen by whoever made the archive. On a
// terminal their control characters are shown, never obeyed: none of their
// escape sequences or bells reaches it, whichever output names them.
TEST(CliTerminal, ControlCharactersFromTheArchiveAreShownEscaped) {
  TTempFolder Folder;
  // U+202E would show "evil...txt.exe" as "evil...exe.txt".
  const std::string Evil =
      "evil\a\x1b]0;owned\a\x1b[2J\xc2\x9b"
      "1m\u202Etxt.exe";
  Folder.WriteFile("tree/" + Evil, "evil");
  Folder.WriteFile("tree/plain.txt", "plain");
  const std::string Box = Folder / "box.diz";
  const TCliResult Added = RunCli({"a", Box, Folder / "tree", "--comment",
                                   "<SFXStartComment>\x1b[5mbefore<SFXEndComment>\x1b[2Jafter<SFXCommentEnd>\x1b[H"});
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
  ASSERT_EQ(RunCli({"sfx", Box, "--caption", "\x1b]0;caption\a"}).ExitCode, 0);
  // The file cannot be written where a folder of its name stands: its failure is reported.
  fs::create_directories(Folder.Path() / "blocked/tree" / Evil);
  Folder.WriteFile("existing/tree/" + Evil, "old");

  struct TCase {
    const char* What;
    std::string Program;
    std::vector<std::string> Arguments;
  };
  const std::vector<TCase> Cases = {
      {"list", ZINDORA_CLI_PATH, {"l", Box}},
      {"header and comment", ZINDORA_CLI_PATH, {"info", Box}},
      {"progress and added names", ZINDORA_CLI_PATH, {"a", "-v", Folder / "again.diz", Folder / "tree"}},
      {"a failed file", ZINDORA_CLI_PATH, {"x", Box, "-y", "-o", Folder / "blocked"}},
      {"the overwrite question", ZINDORA_CLI_PATH, {"x", Box, "-o", Folder / "existing"}},
      {"a repair report", ZINDORA_CLI_PATH, {"repair", Box, Folder / "repaired.diz"}},
      {"self-extractor", Folder / "box.exe", {"--yes", "-o", Folder / "sfx"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const TCliResult Shown = RunOnTerminal(Case.Program, Case.Arguments, Folder.Path().string());
    for (const char* Raw : {"\x1b]", "\x1b[2J", "\x1b[5m", "\x1b[H", "\a", "\xc2\x9b", "\u202E"})
      EXPECT_EQ(Shown.Out.find(Raw), std::string::npos) << ::testing::PrintToString(Raw) << " in " << Shown.Out;
    EXPECT_NE(Shown.Out.find("\\x1b"), std::string::npos) << Shown.Out;
  }
  const TCliResult Listed = RunOnTerminal(ZINDORA_CLI_PATH, {"l", Box}, Folder.Path().string());
  EXPECT_NE(Listed.Out.find("\\u202Etxt.exe"), std::string::npos) << Listed.Out;
  // Scripts reading a pipe get the names as stored.
  EXPECT_NE(RunCli({"l", Box}).Out.find(Evil), std::string::npos);
}

}  // namespace
}  // namespace zindora
