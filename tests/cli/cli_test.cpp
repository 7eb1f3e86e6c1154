/*
 * End-to-end tests that run the built tool through RunCli in temporary folders and judge it only
 * by exit codes, standard output and error, JSON listings and the trees it extracts. MakeTree
 * builds a shared input tree, and ExpectSameTree checks an extraction against it file by file.
 * Across the tests, 0 means success, 1 means some entries failed, 2 means the archive or the
 * operation failed as a whole, and 7 means the command line was rejected. Further groups cover
 * damaged archives, including fixed files from the golden folder, deletes killed part-way through,
 * and self-extracting programs built from a stub.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "cli_runner.h"
#include "common/temp_folder.h"
#include "common/test_data.h"
#include "support/version_info.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::Noise;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::TCliResult;
using testing::Text;
using testing::TTempFolder;

// A tree with the cases that tend to break archivers.
void MakeTree(const TTempFolder& Folder) {
  Folder.WriteFile("tree/empty.txt", "");
  Folder.WriteFile("tree/one.txt", "x");
  // Sizes 65536 and 65537 sit on each side of a 64 KiB boundary; each file gets its own second
  // argument to Noise so the files differ.
  Folder.WriteFile("tree/block.bin", Noise(65536, 1));
  Folder.WriteFile("tree/block+1.bin", Noise(65537, 2));
  Folder.WriteFile("tree/text.txt", Text(300000));
  Folder.WriteFile("tree/中文 名字/文件 一.txt", Text(1000));
  Folder.WriteFile("tree/sub/deeper/leaf.dat", Noise(100, 3));
  fs::create_directories(Folder.Path() / "tree/empty folder");
  // Written first and made read-only afterwards, so the later extraction has a 0444 mode to
  // reproduce.
  const std::string ReadOnly = Folder.WriteFile("tree/readonly.txt", "read only");
  ::chmod(ReadOnly.c_str(), 0444);
  const std::string Script = Folder.WriteFile("tree/run.sh", "#!/bin/sh\necho hi\n");
  ::chmod(Script.c_str(), 0755);
  // Sets both access and modification time to a fixed value, so ExpectSameTree checks a stored
  // time rather than one that happens to match the clock.
  const utimbuf Times{1700000000, 1700000000};
  ::utime((Folder.Path() / "tree/text.txt").c_str(), &Times);
}

// Every file below Left has an identical twin below Right, with the same
// mode bits and modification time (to the 2 seconds archives keep).
void ExpectSameTree(const fs::path& Left, const fs::path& Right) {
  // Counted so that an empty Left fails the test instead of passing with nothing compared.
  std::size_t Compared = 0;
  // Only Left is walked, so extra files under Right go unnoticed.
  for (const auto& Item : fs::recursive_directory_iterator(Left)) {
    const fs::path Twin = Right / fs::relative(Item.path(), Left);
    ASSERT_TRUE(fs::exists(Twin)) << Twin;
    // A directory only has to exist on the other side.
    if (Item.is_directory()) continue;
    EXPECT_EQ(ReadWholeFile(Item.path()), ReadWholeFile(Twin)) << Twin;
    struct stat Original {
    }, Copy{};
    ::stat(Item.path().c_str(), &Original);
    ::stat(Twin.c_str(), &Copy);
    // Only the permission bits are compared; the file type bits are masked off.
    EXPECT_EQ(Original.st_mode & 0777, Copy.st_mode & 0777) << Twin;
    EXPECT_LE(std::llabs(static_cast<long long>(Original.st_mtime - Copy.st_mtime)), 2) << Twin;
    ++Compared;
  }
  EXPECT_GT(Compared, 0u);
}

// A parse error throws, and gtest reports that as a failure of the running test.
nlohmann::json Json(const TCliResult& Result) { return nlohmann::json::parse(Result.Out); }

TEST(CliRoundTrip, AddListTestExtractKeepBytesDatesAndModes) {
  TTempFolder Folder;
  MakeTree(Folder);
  // Each level writes its own archive and extracts to its own folder, so one failing level does
  // not disturb the others.
  for (const char* Level : {"max", "normal", "fast", "superfast", "none"}) {
    SCOPED_TRACE(Level);
    const std::string Box = Folder / (std::string(Level) + ".diz");
    const TCliResult Added = RunCli({"a", Box, Folder / "tree", "--level", Level});
    ASSERT_EQ(Added.ExitCode, 0) << Added.Err;

    const TCliResult Listed = RunCli({"l", Box, "--json"});
    ASSERT_EQ(Listed.ExitCode, 0) << Listed.Err;
    std::set<std::string> Paths;
    for (const auto& Entry : Json(Listed)) Paths.insert(Entry["path"].get<std::string>());
    EXPECT_TRUE(Paths.count("tree/中文 名字/文件 一.txt"));
    // Empty folders are entries of their own in the listing.
    EXPECT_TRUE(Paths.count("tree/empty folder"));

    EXPECT_EQ(RunCli({"t", Box}).ExitCode, 0);
    const std::string Out = Folder / (std::string("out-") + Level);
    const TCliResult Extracted = RunCli({"x", Box, "-o", Out});
    ASSERT_EQ(Extracted.ExitCode, 0) << Extracted.Err;
    ExpectSameTree(Folder / "tree", fs::path(Out) / "tree");
    EXPECT_TRUE(fs::is_directory(fs::path(Out) / "tree/empty folder"));
  }
}

TEST(CliRoundTrip, ThreadCountChangesNoByteOfTheArchive) {
  TTempFolder Folder;
  MakeTree(Folder);
  std::vector<std::string> Archives;
  for (const char* Threads : {"1", "3"}) {
    const std::string Box = Folder / (std::string("threads-") + Threads + ".diz");
    const TCliResult Added = RunCli({"--threads", Threads, "a", Box, Folder / "tree"});
    ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
    EXPECT_EQ(RunCli({"--threads", Threads, "t", Box}).ExitCode, 0);
    std::string Bytes = ReadWholeFile(Box);
    // Bytes 8 to 11 are zeroed in both copies, so the rest must match byte for byte.
    Bytes.replace(8, 4, 4, '\0');  // the archive ID is random
    Archives.push_back(std::move(Bytes));
  }
  EXPECT_EQ(Archives[0], Archives[1]);
  // A thread count of 0 is rejected as a bad command line.
  EXPECT_EQ(RunCli({"--threads", "0", "l", Folder / "threads-1.diz"}).ExitCode, 7);
}

TEST(CliRoundTrip, FlatExtractionDropsFoldersAndPatternsChooseEntries) {
  TTempFolder Folder;
  MakeTree(Folder);
  const std::string Box = Folder / "box.diz";
  ASSERT_EQ(RunCli({"a", Box, Folder / "tree"}).ExitCode, 0);
  // "e" drops folders, so tree/sub/deeper/leaf.dat lands directly in flat; the pattern tree/sub
  // leaves one.txt out.
  const TCliResult Flat = RunCli({"e", Box, "tree/sub", "-o", Folder / "flat"});
  ASSERT_EQ(Flat.ExitCode, 0) << Flat.Err;
  EXPECT_TRUE(fs::exists(Folder.Path() / "flat/leaf.dat"));
  EXPECT_FALSE(fs::exists(Folder.Path() / "flat/one.txt"));

  // A pattern that matches nothing exits with 1, and the message repeats the pattern.
  const TCliResult Missing = RunCli({"x", Box, "no/such/*", "-o", Folder / "none"});
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_NE(Missing.Err.find("no/such/*"), std::string::npos) << Missing.Err;
}

TEST(CliRoundTrip, EncryptedFilesNeedTheirKey) {
  TTempFolder Folder;
  Folder.WriteFile("plain.txt", Text(5000));
  Folder.WriteFile("secret.txt", Text(7000));
  const std::string Box = Folder / "box.diz";
  ASSERT_EQ(RunCli({"a", Box, Folder / "plain.txt"}).ExitCode, 0);
  // Appends the encrypted file to the existing archive; the key is read from standard input.
  const TCliResult Added = RunCli({"a", Box, Folder / "secret.txt", "--encrypt"}, "abcd\n");
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;

  const TCliResult Right = RunCli({"x", Box, "-o", Folder / "right"}, "abcd\n");
  ASSERT_EQ(Right.ExitCode, 0) << Right.Err;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "right/secret.txt"), Text(7000));

  // A wrong key only fails the encrypted entry: plain.txt is still extracted, secret.txt is never
  // created, and the exit code is 1.
  const TCliResult Wrong = RunCli({"x", Box, "-o", Folder / "wrong"}, "abce\n");
  EXPECT_EQ(Wrong.ExitCode, 1);
  EXPECT_NE(Wrong.Err.find("bad key"), std::string::npos) << Wrong.Err;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "wrong/plain.txt"), Text(5000));
  EXPECT_FALSE(fs::exists(Folder.Path() / "wrong/secret.txt"));

  // The key convention: a short key is lengthened, --raw-key takes it as typed.
  EXPECT_EQ(RunCli({"--raw-key", "t", Box}, "abcdamber tide swell\n").ExitCode, 0);
}

TEST(CliRoundTrip, SolidArchivesAndComments) {
  TTempFolder Folder;
  MakeTree(Folder);
  const std::string Box = Folder / "solid.diz";
  const TCliResult Added = RunCli({"a", Box, Folder / "tree", "--solid", "--comment", "hello box"});
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
  const nlohmann::json Info = Json(RunCli({"info", Box, "--json"}));
  EXPECT_TRUE(Info["solid"].get<bool>());
  EXPECT_EQ(Info["comment"], "hello box");
  ASSERT_EQ(RunCli({"x", Box, "-o", Folder / "out"}).ExitCode, 0);
  ExpectSameTree(Folder / "tree", Folder.Path() / "out/tree");

  // Changing the comment of a finished solid box is refused with 2.
  const TCliResult Refused = RunCli({"c", Box, "too late"});
  EXPECT_EQ(Refused.ExitCode, 2);
}

// What -v promises a script: one "added" line per stored file, in the order
// and form of the listing, and nothing else on standard output; no line for
// an empty folder or for the inner archive packed into a solid box.
TEST(CliAdd, VerboseNamesEveryStoredFileOnce) {
  TTempFolder Folder;
  MakeTree(Folder);
  Folder.WriteFile("more/late.txt", "late");
  // Plain, solid and encrypted boxes; every case gets the same input, so the encrypted one has its
  // key.
  const std::vector<std::vector<std::string>> Cases = {{}, {"--solid"}, {"--encrypt"}};
  for (std::size_t Index = 0; Index < Cases.size(); ++Index) {
    SCOPED_TRACE(Index);
    const std::string Box = Folder / ("box" + std::to_string(Index) + ".diz");
    std::vector<std::string> Arguments = {"a", "-v", Box, Folder / "tree"};
    Arguments.insert(Arguments.end(), Cases[Index].begin(), Cases[Index].end());
    const TCliResult Added = RunCli(Arguments, "abcd\n");
    ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
    std::string Expected;
    // The expected lines come from the listing itself, minus entries flagged efEmptyFolder, so
    // both order and form must match.
    for (const auto& Entry : Json(RunCli({"l", Box, "--json"})))
      if (std::find(Entry["flags"].begin(), Entry["flags"].end(), "efEmptyFolder") == Entry["flags"].end())
        Expected += "added " + Entry["path"].get<std::string>() + "\n";
    EXPECT_NE(Expected.find("added tree/中文 名字/文件 一.txt\n"), std::string::npos);
    EXPECT_EQ(Added.Out, Expected);

    // Adding to an existing box reports only the newly stored file.
    const TCliResult Again = RunCli({"a", "-v", Box, Folder / "more"}, "abcd\n");
    ASSERT_EQ(Again.ExitCode, 0) << Again.Err;
    EXPECT_EQ(Again.Out, "added more/late.txt\n");
  }
  const TCliResult Silent = RunCli({"a", Folder / "silent.diz", Folder / "tree"});
  ASSERT_EQ(Silent.ExitCode, 0) << Silent.Err;
  EXPECT_EQ(Silent.Out, "");
}

// A solid box whose first add was cut off before packing is a bare header.
// Reading commands open it, and closing it then packs an empty inner archive
// into it while the command's session is torn down.
TEST(CliRoundTrip, ABareSolidHeaderOpensListsAndTests) {
  TTempFolder Folder;
  std::string Header;
  // Appends little-endian, low byte first: 273 (0x111) becomes 0x11, 0x01, 0x00, 0x00.
  const auto PutInt32 = [&](std::uint32_t Value) {
    for (int Shift = 0; Shift < 32; Shift += 8) Header.push_back(static_cast<char>((Value >> Shift) & 0xFF));
  };
  for (const std::uint32_t Value : {4664u, 1u, 12345u, 65536u, 273u, 1u}) PutInt32(Value);
  Header.push_back('\x16');                 // solid, compressed, final segment
  Header.append(24 + 24 + 132 + 64, '\0');  // no files, no user data
  PutInt32(0);                              // no comment
  // Six 32-bit values (24 bytes), one flag byte, 244 zero bytes and a 4-byte comment length give
  // 24 + 1 + 244 + 4 = 273.
  ASSERT_EQ(Header.size(), 273u);
  const std::string Box = Folder.WriteFile("box.diz", Header);
  fs::create_directories(Folder.Path() / "tmp");
  // Without glibc's per-thread cache a write to freed memory breaks the heap at once.
  const testing::TEnvironment Environment = {{"TMPDIR", Folder / "tmp"},
                                             {"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0"}};
  // "l" runs both before and after the other commands, so a box left changed by closing is listed
  // again.
  for (const char* Command : {"l", "info", "t", "l"}) {
    SCOPED_TRACE(Command);
    const TCliResult Result = RunCli({Command, Box}, "", "", Environment);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  }
  // The bare header lists as an empty JSON array.
  EXPECT_EQ(Json(RunCli({"l", Box, "--json"}, "", "", Environment)).size(), 0u);
}

TEST(CliRoundTrip, AVolumeSizeSplitsTheArchiveIntoSegmentFiles) {
  TTempFolder Folder;
  Folder.WriteFile("tree/big.bin", Noise(600000, 11));
  Folder.WriteFile("tree/small.txt", Text(1000));
  const std::string Box = Folder / "box.diz";
  // "200k" is read as 200 × 1024 bytes, the bound checked on each segment below; 600000 bytes of
  // noise need at least three such segments.
  const TCliResult Added = RunCli({"a", Box, Folder / "tree", "--block-size", "4096", "--volume-size", "200k"});
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
  std::vector<fs::path> Segments;
  // Segment names run box.diz, box-002.diz and onward; only the first four names are looked for.
  for (const char* Name : {"box.diz", "box-002.diz", "box-003.diz", "box-004.diz"})
    if (fs::exists(Folder.Path() / Name)) Segments.push_back(Folder.Path() / Name);
  ASSERT_GE(Segments.size(), 3u);
  for (const fs::path& Segment : Segments) EXPECT_LE(fs::file_size(Segment), 200u * 1024) << Segment;

  EXPECT_EQ(Json(RunCli({"l", Box, "--json"})).size(), 2u);
  EXPECT_EQ(RunCli({"t", Box}).ExitCode, 0);
  const TCliResult Extracted = RunCli({"x", Box, "-o", Folder / "out"});
  ASSERT_EQ(Extracted.ExitCode, 0) << Extracted.Err;
  ExpectSameTree(Folder / "tree", Folder.Path() / "out/tree");

  // Without a terminal nobody can say where a missing segment went.
  fs::rename(Segments[1], Folder.Path() / "elsewhere.diz");
  const TCliResult Missing = RunCli({"x", Box, "-o", Folder / "again"});
  EXPECT_EQ(Missing.ExitCode, 2);
  EXPECT_NE(Missing.Err.find("segment #2"), std::string::npos) << Missing.Err;
  EXPECT_NE(Missing.Err.find(Segments[1].string()), std::string::npos) << Missing.Err;

  // A 1000-byte volume size is refused with 2 and a malformed one such as "12q" with 7, so only
  // the second counts as a bad command line.
  EXPECT_EQ(RunCli({"a", Folder / "small.diz", Folder / "tree", "--volume-size", "1000"}).ExitCode, 2);
  EXPECT_EQ(RunCli({"a", Folder / "small.diz", Folder / "tree", "--volume-size", "12q"}).ExitCode, 7);
}

// The stub makes box.exe larger than its segments' share of data: files
// continue from the program into segment files that begin at their first
// byte, and are read back through the program.
TEST(CliRoundTrip, AProgramSplitIntoSegmentFilesReadsBackWhole) {
  TTempFolder Folder;
  for (std::uint32_t Index = 1; Index <= 3; ++Index)
    Folder.WriteFile("tree/part" + std::to_string(Index) + ".bin", Noise(1'000'000, 20 + Index));
  const std::string Program = Folder / "box.exe";
  const TCliResult Added = RunCli({"a", Program, Folder / "tree", "--volume-size", "1m"});
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
  // Three megabytes of noise in 1 MiB volumes have to spill at least as far as a third segment
  // file.
  ASSERT_TRUE(fs::exists(Folder.Path() / "box-003.diz"));

  // The program opened as an archive lists all three files, including those stored in segment
  // files.
  EXPECT_EQ(Json(RunCli({"l", Program, "--json"})).size(), 3u);
  const TCliResult Tested = RunCli({"t", Program});
  EXPECT_EQ(Tested.ExitCode, 0) << Tested.Err;
  const TCliResult Extracted = RunCli({"x", Program, "-o", Folder / "out"});
  ASSERT_EQ(Extracted.ExitCode, 0) << Extracted.Err;
  ExpectSameTree(Folder / "tree", Folder.Path() / "out/tree");
}

TEST(CliDelete, AFolderPatternTakesItsContentsButNoSibling) {
  TTempFolder Folder;
  Folder.WriteFile("tree/docs/a.txt", "a");
  Folder.WriteFile("tree/docs/inner/b.txt", "b");
  Folder.WriteFile("tree/docs2/c.txt", "c");
  const std::string Box = Folder / "box.diz";
  ASSERT_EQ(RunCli({"a", Box, Folder / "tree"}).ExitCode, 0);
  // "tree/docs" takes docs and docs/inner but not docs2, even though docs2 begins with the same
  // letters.
  const TCliResult Deleted = RunCli({"d", Box, "tree/docs"});
  ASSERT_EQ(Deleted.ExitCode, 0) << Deleted.Err;
  std::vector<std::string> Paths;
  std::int64_t Size = 0;
  for (const auto& Entry : Json(RunCli({"l", Box, "--json"}))) {
    Paths.push_back(Entry["path"]);
    Size += Entry["size"].get<std::int64_t>();
  }
  EXPECT_EQ(Paths, (std::vector<std::string>{"tree/docs2/c.txt"}));
  const nlohmann::json Info = Json(RunCli({"info", Box, "--json"}));
  EXPECT_EQ(Info["archive_info"]["file_count"], 1);
  // The size in the info report must equal the sum of the listed entry sizes; it is read as a
  // double.
  EXPECT_EQ(Info["archive_info"]["size"].get<double>(), static_cast<double>(Size));
}

TEST(CliErrors, ExitCodesTellScriptsWhatHappened) {
  TTempFolder Folder;
  Folder.WriteFile("a.txt", "a");
  const std::string Box = Folder / "box.diz";
  // One missing input next to a readable one gives 1, since the readable file is still added.
  EXPECT_EQ(RunCli({"a", Box, Folder / "missing.txt", Folder / "a.txt"}).ExitCode, 1);
  EXPECT_EQ(RunCli({"frobnicate"}).ExitCode, 7);
  EXPECT_EQ(RunCli({"a", Box, Folder / "a.txt", "--level", "extreme"}).ExitCode, 7);

  const std::string Junk = Folder.WriteFile("junk.diz", Noise(5000, 9));
  const TCliResult Damaged = RunCli({"t", Junk});
  EXPECT_EQ(Damaged.ExitCode, 2);
  // Random bytes are a damaged archive (2), and the message names the file.
  EXPECT_NE(Damaged.Err.find(Junk), std::string::npos) << Damaged.Err;
}

TEST(CliErrors, MessagesSpeakTheUsersLanguage) {
  TTempFolder Folder;
  const std::string Junk = Folder.WriteFile("junk.diz", "not an archive at all");
  // The caller's LC_ALL replaces the runner's C locale, so messages come out in Chinese.
  const TCliResult Chinese = RunCli({"t", Junk}, "", "", {{"LC_ALL", "zh_CN.UTF-8"}});
  EXPECT_EQ(Chinese.ExitCode, 2);
  EXPECT_NE(Chinese.Err.find("不是一个有效的压缩文件"), std::string::npos) << Chinese.Err;
  const TCliResult English = RunCli({"t", Junk});
  EXPECT_NE(English.Err.find("is not a valid archive"), std::string::npos) << English.Err;
}

TEST(CliErrors, ExistingFilesAreKeptWithoutATerminalUnlessTold) {
  TTempFolder Folder;
  Folder.WriteFile("in/a.txt", "new");
  const std::string Box = Folder / "box.diz";
  // --paths none stores a.txt without its folder, so it extracts straight into out.
  ASSERT_EQ(RunCli({"a", Box, Folder / "in/a.txt", "--paths", "none"}).ExitCode, 0);
  Folder.WriteFile("out/a.txt", "old");
  // Without a terminal and without -y, the existing file is kept and the command exits with 1.
  EXPECT_EQ(RunCli({"x", Box, "-o", Folder / "out"}).ExitCode, 1);
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/a.txt"), "old");
  // Asked to ask where nobody can answer: the command ends as an error that
  // says why, never as a silent stop by the user (255).
  for (const char* Command : {"x", "e"}) {
    SCOPED_TRACE(Command);
    const TCliResult Asked = RunCli({Command, Box, "--overwrite", "ask", "-o", Folder / "out"});
    EXPECT_EQ(Asked.ExitCode, 2);
    EXPECT_NE(Asked.Err.find("a.txt exists, and without a terminal nobody can answer"), std::string::npos) << Asked.Err;
    EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/a.txt"), "old");
  }
  // -y allows the overwrite, and the new content replaces the old.
  EXPECT_EQ(RunCli({"x", Box, "-o", Folder / "out", "-y"}).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/a.txt"), "new");
}

}  // namespace
}  // namespace zindora

namespace zindora {
namespace {

// Fixed damaged archives kept in the folder named when the tests are built.
std::string Golden(const std::string& Name) { return std::string(ZINDORA_GOLDEN_DIR) + "/" + Name; }

TEST(CliDamage, ChecksNameTheArchiveAndTheEntry) {
  const TCliResult BadBlock = RunCli({"t", Golden("damaged-block.diz"), "--json"});
  EXPECT_EQ(BadBlock.ExitCode, 2);
  // With --json the report goes to standard output and the message naming the archive goes to
  // error.
  const nlohmann::json Report = nlohmann::json::parse(BadBlock.Out);
  EXPECT_FALSE(Report["ok"].get<bool>());
  ASSERT_EQ(Report["errors"].size(), 1u);
  EXPECT_NE(Report["errors"][0]["name"].get<std::string>().find("bad.bin"), std::string::npos);
  EXPECT_NE(BadBlock.Err.find("damaged-block.diz"), std::string::npos) << BadBlock.Err;

  const TCliResult Truncated = RunCli({"t", Golden("truncated.diz")});
  EXPECT_EQ(Truncated.ExitCode, 2);
  EXPECT_NE(Truncated.Err.find("truncated.diz"), std::string::npos) << Truncated.Err;
}

TEST(CliDamage, ExtractionKeepsWhatIsIntact) {
  TTempFolder Folder;
  const TCliResult Result = RunCli({"x", Golden("damaged-block.diz"), "-o", Folder / "out"});
  EXPECT_EQ(Result.ExitCode, 1);
  std::vector<std::string> Names;
  for (const auto& Item : fs::recursive_directory_iterator(Folder / "out"))
    if (Item.is_regular_file()) Names.push_back(Item.path().filename().string());
  // Sorted, because the directory walk has no set order.
  std::sort(Names.begin(), Names.end());
  // Only the entries around the damaged block survive, and the exit code is 1 rather than 2.
  EXPECT_EQ(Names, (std::vector<std::string>{"after.txt", "good.txt"}));
}

TEST(CliDamage, RandomDamageNeverCrashesTheTool) {
  TTempFolder Folder;
  Folder.WriteFile("in/text.txt", Text(20000));
  Folder.WriteFile("in/noise.bin", Noise(3000, 5));
  Folder.WriteFile("in/small.txt", "small");
  const std::string Box = Folder / "box.diz";
  ASSERT_EQ(RunCli({"a", Box, Folder / "in", "--block-size", "4096"}).ExitCode, 0);
  const std::string Original = ReadWholeFile(Box);
  // A fixed seed makes every round reproducible.
  std::mt19937 Random(77);
  for (int Round = 0; Round < 150; ++Round) {
    std::string Damaged = Original;
    // Bit flips, absurd 32-bit values, or a cut.
    switch (Round % 3) {
      case 0:
        for (int Flip = 0; Flip < 3; ++Flip)
          Damaged[Random() % Damaged.size()] ^= static_cast<char>(1u << (Random() % 8));
        break;
      case 1: {
        // At is at most size − 5, so all four bytes written below stay inside the archive.
        const std::size_t At = Random() % (Damaged.size() - 4);
        // Either 0x7FFFFFFF or a value from 0x80000000 to 0x800003E7.
        const auto Value = static_cast<std::uint32_t>(Random() % 2 ? 0x7FFFFFFFu : 0x80000000u + Random() % 1000);
        for (int Byte = 0; Byte < 4; ++Byte) Damaged[At + Byte] = static_cast<char>(Value >> (8 * Byte));
        break;
      }
      default:
        // The new size runs from 0 to size − 1, so every cut removes at least one byte.
        Damaged.resize(Random() % Damaged.size());
    }
    const std::string Name = Folder.WriteFile("damaged.diz", Damaged);
    for (const char* Command : {"t", "l"}) {
      const TCliResult Result = RunCli({Command, Name});
      // Anything other than 0, 1 or 2 fails, such as 139 (128 + 11) from a crash on SIGSEGV.
      EXPECT_TRUE(Result.ExitCode == 0 || Result.ExitCode == 1 || Result.ExitCode == 2)
          << "round " << Round << " " << Command << " exit " << Result.ExitCode << "\n"
          << Result.Err;
    }
    // -y lets each round overwrite what the previous round extracted.
    const TCliResult Extracted = RunCli({"x", Name, "-o", Folder / "out", "-y"});
    EXPECT_LE(Extracted.ExitCode, 2) << "round " << Round << "\n" << Extracted.Err;
  }
}

}  // namespace
}  // namespace zindora

namespace zindora {
namespace {

// On a failed listing the failure is recorded and an empty set is returned, so comparisons with it
// fail too.
std::set<std::string> ListedPaths(const std::string& Box) {
  const TCliResult Listed = RunCli({"l", Box, "--json"});
  EXPECT_EQ(Listed.ExitCode, 0) << Listed.Err;
  std::set<std::string> Paths;
  if (Listed.ExitCode == 0)
    for (const auto& Entry : nlohmann::json::parse(Listed.Out)) Paths.insert(Entry["path"].get<std::string>());
  return Paths;
}

TEST(CliDelete, AKilledDeleteLeavesTheOldOrTheNewArchiveWhole) {
  TTempFolder Folder;
  // Even indexes go to drop and odd ones to keep, 100 files of 20000 bytes each.
  for (int Index = 0; Index < 200; ++Index)
    Folder.WriteFile("tree/" + std::string(Index % 2 ? "keep" : "drop") + "/f" + std::to_string(Index) + ".bin",
                     Noise(20000, static_cast<std::uint32_t>(Index)));
  const std::string Original = Folder / "original.diz";
  ASSERT_EQ(RunCli({"a", Original, Folder / "tree"}).ExitCode, 0);
  const std::string Box = Folder / "box.diz";
  // The delete works on a copy, so Original keeps the "before" state for every round.
  fs::copy_file(Original, Box);
  ASSERT_EQ(RunCli({"d", Box, "tree/drop"}).ExitCode, 0);
  const std::set<std::string> Before = ListedPaths(Original);
  const std::set<std::string> After = ListedPaths(Box);
  // Guards against a delete that changes nothing, which would make the check below trivially true.
  ASSERT_NE(Before, After);

  std::mt19937 Random(11);
  int Interrupted = 0;
  for (int Round = 0; Round < 40; ++Round) {
    // Every round starts again from the untouched archive.
    fs::copy_file(Original, Box, fs::copy_options::overwrite_existing);
    // Between 0 and 59999 microseconds, so some kills land before the delete ends and some after.
    const auto Delay = std::chrono::microseconds(Random() % 60000);
    // A run that finished returns 0; a killed run returns 137 and counts as interrupted.
    if (testing::RunCliKilledAfter({"d", Box, "tree/drop"}, Delay) != 0) ++Interrupted;
    const std::set<std::string> Now = ListedPaths(Box);
    // After a kill at any moment the box must list exactly the old entries or exactly the new
    // ones, never a mix.
    EXPECT_TRUE(Now == Before || Now == After) << "round " << Round << " after " << Delay.count() << " us";
    EXPECT_LE(RunCli({"t", Box}).ExitCode, 0) << "round " << Round;
  }
  EXPECT_GT(Interrupted, 0);  // the kills did land mid-operation
}

// ---------------------------------------------------------------- self-extracting programs

std::int32_t Int32At(const fs::path& Name, std::int64_t Offset) {
  // substr throws if Offset lies past the end; with fewer than four bytes left, the missing high
  // bytes count as zero.
  const std::string Bytes = ReadWholeFile(Name).substr(static_cast<std::size_t>(Offset), 4);
  std::uint32_t Value = 0;
  for (std::size_t Index = 0; Index < Bytes.size(); ++Index)
    Value |= static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[Index])) << (8 * Index);
  return static_cast<std::int32_t>(Value);
}

// box.diz of the usual tree, whose comment carries the extractor's comments.
class CliSfx : public ::testing::Test {
 protected:
  // Runs after every member below has been initialised, so Box and Program already name paths in
  // Folder.
  CliSfx() {
    MakeTree(Folder);
    fs::create_directories(Folder.Path() / "tmp");
    const TCliResult Added = RunCli({"a", Box, Folder / "tree", "--comment",
                                     "<SFXStartComment>Read me first<SFXEndComment>All done<SFXCommentEnd>Box"});
    EXPECT_EQ(Added.ExitCode, 0) << Added.Err;
  }

  // Builds box.exe next to box.diz with "sfx" and any extra options.
  TCliResult MakeProgram(const std::vector<std::string>& Options = {}) const {
    std::vector<std::string> Arguments{"sfx", Box};
    Arguments.insert(Arguments.end(), Options.begin(), Options.end());
    return RunCli(Arguments);
  }
  TCliResult RunBox(const std::vector<std::string>& Arguments, const std::string& Name = "box.exe") const {
    // Runs the program itself with Folder as the working folder, so relative -o paths land inside
    // it; XDG_CONFIG_HOME points at Folder/config, where the folder-setting test finds its files.
    return testing::RunProgram(Folder / Name, Arguments, "", Folder.Path().string(),
                               {{"TMPDIR", Folder / "tmp"}, {"XDG_CONFIG_HOME", Folder / "config"}});
  }
  // The tag begins right after the stub; the 32-bit value 5 bytes into it must equal the program's
  // file size.
  [[nodiscard]] std::int32_t TagFileSize() const { return Int32At(Program, StubSize + 5); }

  TTempFolder Folder;
  const std::string Box = Folder / "box.diz";
  const std::string Program = Folder / "box.exe";
  // The stub's size on disk is also where the tag starts inside a made program.
  const std::int64_t StubSize = static_cast<std::int64_t>(fs::file_size(ZINDORA_SFX_PATH));
  // A command that leaves the folder it ran in behind as a marker.
  const std::vector<std::string> MarkerCommand = {"--run", "sh", "--args", "-c \"pwd > marker\""};
};

TEST_F(CliSfx, MakesAProgramOfStubTagAndArchive) {
  const TCliResult Made = MakeProgram();
  ASSERT_EQ(Made.ExitCode, 0) << Made.Err;
  // Standard output carries just the path of the made program.
  EXPECT_EQ(Made.Out, Program + "\n");
  const auto Size = static_cast<std::int64_t>(fs::file_size(Program));
  // The program is the stub, a 315-byte tag and the archive: with a stub of S bytes and a box of B
  // bytes it is S + 315 + B bytes long.
  EXPECT_EQ(Size, StubSize + 315 + static_cast<std::int64_t>(fs::file_size(Box)));
  EXPECT_EQ(TagFileSize(), Size);
  // The archive is appended unchanged.
  EXPECT_TRUE(ReadWholeFile(Program).substr(static_cast<std::size_t>(StubSize + 315)) == ReadWholeFile(Box));

  // The stub announces its own size, and the program keeps announcing it.
  for (const std::string& File : {std::string(ZINDORA_SFX_PATH), Program}) {
    TVersionInfo Info;
    ReadVersionInfo(File, Info);
    EXPECT_EQ(Info.Value("SFXCodeSize"), std::to_string(StubSize)) << File;
    EXPECT_EQ(Info.Value("TagInfoSize"), "315") << File;
  }
  // Opened as an archive, the program finds the archive behind stub and tag.
  EXPECT_EQ(RunCli({"l", Program, "--json"}).Out, RunCli({"l", Box, "--json"}).Out);
  EXPECT_EQ(RunCli({"t", Program}).ExitCode, 0);
}

TEST_F(CliSfx, TheProgramExtractsEveryFileAndRunsItsCommand) {
  ASSERT_EQ(MakeProgram(MarkerCommand).ExitCode, 0);
  const TCliResult Ran = RunBox({"--yes", "-o", "out"});
  ASSERT_EQ(Ran.ExitCode, 0) << Ran.Err;
  ExpectSameTree(Folder / "tree", Folder.Path() / "out/tree");
  EXPECT_TRUE(fs::is_directory(Folder.Path() / "out/tree/empty folder"));
  // pwd ran inside the extraction folder.
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/marker"), (Folder.Path() / "out").string() + "\n");
  // The comments come before and after the files.
  const std::size_t Before = Ran.Err.find("Read me first");
  const std::size_t Extracted = Ran.Err.find("extracted to");
  const std::size_t After = Ran.Err.find("All done");
  ASSERT_NE(Before, std::string::npos);
  ASSERT_NE(After, std::string::npos);
  EXPECT_LT(Before, Extracted);
  EXPECT_LT(Extracted, After);
  // The part of the comment after the last marker never appears in the program's messages.
  EXPECT_EQ(Ran.Err.find("Box"), std::string::npos);  // the ordinary comment is the box's

  // Renamed, the program still finds its archive.
  fs::copy_file(Program, Folder / "installer");
  // Renamed, the program must still find the archive inside itself.
  const TCliResult Renamed = RunBox({"-y", "-o", "again", "--no-run"}, "installer");
  ASSERT_EQ(Renamed.ExitCode, 0) << Renamed.Err;
  ExpectSameTree(Folder / "tree", Folder.Path() / "again/tree");
}

TEST_F(CliSfx, TheCommandIsDeclinedOnlyWhereTheTagAllowsIt) {
  ASSERT_EQ(MakeProgram(MarkerCommand).ExitCode, 0);
  // --no-run skips the command while the files are still extracted.
  EXPECT_EQ(RunBox({"-y", "-o", "declined", "--no-run"}).ExitCode, 0);
  EXPECT_TRUE(fs::exists(Folder.Path() / "declined/tree/one.txt"));
  EXPECT_FALSE(fs::exists(Folder.Path() / "declined/marker"));

  std::vector<std::string> MustRun = MarkerCommand;
  MustRun.push_back("--must-run");
  // --must-run makes --no-run ineffective, so the marker appears anyway.
  ASSERT_EQ(MakeProgram(MustRun).ExitCode, 0);
  EXPECT_EQ(RunBox({"-y", "-o", "forced", "--no-run"}).ExitCode, 0);
  EXPECT_TRUE(fs::exists(Folder.Path() / "forced/marker"));

  // A command that cannot start is a warning; the files are there all the same.
  ASSERT_EQ(MakeProgram({"--run", "no-such-program-anywhere"}).ExitCode, 0);
  const TCliResult Failed = RunBox({"-y", "-o", "failed"});
  // A command that cannot start gives exit code 1 and is named in the messages.
  EXPECT_EQ(Failed.ExitCode, 1);
  EXPECT_NE(Failed.Err.find("no-such-program-anywhere"), std::string::npos);
  EXPECT_TRUE(fs::exists(Folder.Path() / "failed/tree/one.txt"));
}

TEST_F(CliSfx, TheTagsFolderAndOverwriteModeAreTheDefaults) {
  Folder.WriteFile("config/unpacked/tree/one.txt", "older");
  // With "skip" from the tag and no options on the run, the older one.txt stays and the other
  // files are extracted.
  ASSERT_EQ(MakeProgram({"--folder", "<WD>unpacked", "--overwrite", "skip"}).ExitCode, 0);
  ASSERT_EQ(RunBox({"--yes"}).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "config/unpacked/tree/one.txt"), "older");
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "config/unpacked/tree/text.txt"),
            ReadWholeFile(Folder.Path() / "tree/text.txt"));

  // "Ask" with nobody to ask keeps files, unless --yes answers.
  ASSERT_EQ(MakeProgram({"--folder", "<WD>unpacked"}).ExitCode, 0);
  // The default "ask" has nobody to answer, so the file is kept and the run still exits with 0.
  ASSERT_EQ(RunBox({}).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "config/unpacked/tree/one.txt"), "older");
  ASSERT_EQ(RunBox({"--yes"}).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "config/unpacked/tree/one.txt"), "x");
}

TEST_F(CliSfx, AddingToTheProgramRefreshesItsSize) {
  ASSERT_EQ(MakeProgram().ExitCode, 0);
  Folder.WriteFile("extra.txt", Noise(5000, 9));
  const TCliResult Added = RunCli({"a", Program, Folder / "extra.txt"});
  ASSERT_EQ(Added.ExitCode, 0) << Added.Err;
  // The size field in the tag tracks the grown program.
  EXPECT_EQ(TagFileSize(), static_cast<std::int64_t>(fs::file_size(Program)));
  EXPECT_EQ(RunCli({"t", Program}).ExitCode, 0);
  ASSERT_EQ(RunBox({"-y", "-o", "out"}).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/extra.txt"), ReadWholeFile(Folder.Path() / "extra.txt"));
}

TEST_F(CliSfx, RefusesProgramsAndSettingsTooLongForTheTag) {
  ASSERT_EQ(MakeProgram().ExitCode, 0);
  // Making a program from a program is refused with 2.
  EXPECT_EQ(RunCli({"sfx", Program}).ExitCode, 2);
  // Removed so that the checks below can show that no refused call creates it.
  fs::remove(Program);
  // A caption of 61 characters, or a command of 70 characters with 10 characters of arguments,
  // does not fit the tag and is refused as a bad command line.
  EXPECT_EQ(MakeProgram({"--caption", std::string(61, 'c')}).ExitCode, 7);
  EXPECT_EQ(MakeProgram({"--run", std::string(70, 'r'), "--args", std::string(10, 'a')}).ExitCode, 7);
  EXPECT_EQ(MakeProgram({"--overwrite", "sometimes"}).ExitCode, 7);
  EXPECT_FALSE(fs::exists(Program));
  // A missing archive gives 2, and neither the archive nor a program is created in its place.
  EXPECT_EQ(RunCli({"sfx", Folder / "missing.diz"}).ExitCode, 2);
  EXPECT_FALSE(fs::exists(Folder / "missing.diz"));
  EXPECT_FALSE(fs::exists(Folder / "missing.exe"));
}

}  // namespace
}  // namespace zindora
