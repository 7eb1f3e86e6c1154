// `repair` through the real executable: its report lines, exit codes and
// JSON, and what the repaired archive extracts to.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_runner.h"
#include "common/temp_folder.h"
#include "common/test_data.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::Noise;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::TCliResult;
using testing::Text;
using testing::TTempFolder;

// Writes Bytes in binary mode, replacing any earlier content of Name; the stream is a temporary,
// so the file is closed before the next statement runs.
void WriteBytes(const fs::path& Name, const std::string& Bytes) { std::ofstream(Name, std::ios::binary) << Bytes; }

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// A box of three files; mid.bin is stored raw (level none), so its bytes can
// be found and damaged in the archive.
class CliRepair : public ::testing::Test {
 protected:
  // Builds box.diz once for each test from three files, with mid.bin in the middle so that damage
  // to it leaves files on both sides.
  CliRepair() {
    Folder.WriteFile("tree/first.txt", Text(4000));
    Folder.WriteFile("tree/mid.bin", MidContent);
    Folder.WriteFile("tree/last.txt", Text(9000));
    // A failed add is only reported here and the test body still runs, so later checks fail with
    // their own messages.
    const TCliResult Added = RunCli({"a", Box, Folder / "tree", "--level", "none"});
    EXPECT_EQ(Added.ExitCode, 0) << Added.Err;
  }

  [[nodiscard]] std::string Extracted(const std::string& Archive, const std::string& Name,
                                      const std::string& Input = "") const {
    // The destination is named from the archive's stem: fixed.diz extracts into x-fixed, which the
    // later checks on x-fixed/... rely on.
    const std::string Destination = Folder / ("x-" + fs::path(Archive).stem().string());
    const TCliResult Result = RunCli({"x", Archive, "-o", Destination}, Input);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    // ReadWholeFile gives "" for a missing file, so a file left out of the extraction compares
    // unequal instead of throwing.
    return ReadWholeFile(fs::path(Destination) / Name);
  }

  TTempFolder Folder;
  const std::string Box = Folder / "box.diz";
  const std::string Out = Folder / "fixed.diz";
  // 200000 bytes of seeded noise do not compress, and with level none they appear verbatim in
  // box.diz for the damage tests to find.
  const std::string MidContent = Noise(200000, 21);
};

TEST_F(CliRepair, AnIntactArchiveKeepsEverythingAndExitsZero) {
  const TCliResult Repaired = RunCli({"repair", Box, Out});
  ASSERT_EQ(Repaired.ExitCode, 0) << Repaired.Err;
  for (const char* Line : {"kept tree/first.txt\n", "kept tree/mid.bin\n", "kept tree/last.txt\n", "3 kept, 0 lost"})
    EXPECT_TRUE(Has(Repaired.Out, Line)) << Repaired.Out;
  // Nothing was lost, so the repaired archive is expected to be a byte-for-byte copy of the
  // original.
  EXPECT_EQ(ReadWholeFile(Out), ReadWholeFile(Box));
  EXPECT_EQ(Extracted(Out, "tree/mid.bin"), MidContent);
}

TEST_F(CliRepair, AFlippedBitLosesOneFileWithAWarning) {
  std::string Bytes = ReadWholeFile(Box);
  // Finds a 64-byte slice of mid.bin taken from offset 70000; a run of noise this long is unlikely
  // to match anywhere else in the archive.
  const std::size_t Inside = Bytes.find(MidContent.substr(70000, 64));
  ASSERT_NE(Inside, std::string::npos);
  // XOR with 0x40 flips exactly one bit of that byte, which is enough to break mid.bin's checksum.
  Bytes[Inside] = static_cast<char>(Bytes[Inside] ^ 0x40);
  WriteBytes(Box, Bytes);

  const TCliResult Repaired = RunCli({"repair", Box, Out});
  EXPECT_EQ(Repaired.ExitCode, 1) << Repaired.Err;
  EXPECT_TRUE(Has(Repaired.Out, "lost tree/mid.bin: bad checksum\n")) << Repaired.Out;
  EXPECT_TRUE(Has(Repaired.Out, "2 kept, 1 lost")) << Repaired.Out;
  EXPECT_EQ(ReadWholeFile(Box), Bytes) << "the damaged archive is only read";
  EXPECT_EQ(Extracted(Out, "tree/last.txt"), Text(9000));
  // Only the two kept files are extracted; mid.bin must not appear, not even as an empty or
  // partial file.
  EXPECT_FALSE(fs::exists(Folder.Path() / "x-fixed/tree/mid.bin"));

  // Quiet: only the losses and the summary; JSON for scripts.
  fs::remove(Out);
  // -q goes before the subcommand; the losses and the summary are still printed, but the kept
  // lines are not.
  const TCliResult Quiet = RunCli({"-q", "repair", Box, Out});
  EXPECT_FALSE(Has(Quiet.Out, "kept tree/")) << Quiet.Out;
  EXPECT_TRUE(Has(Quiet.Out, "lost tree/mid.bin")) << Quiet.Out;
  fs::remove(Out);
  const TCliResult Json = RunCli({"repair", Box, Out, "--json"});
  EXPECT_EQ(Json.ExitCode, 1);
  const nlohmann::json Report = nlohmann::json::parse(Json.Out);
  EXPECT_EQ(Report.at("kept"), 2);
  EXPECT_EQ(Report.at("lost"), 1);
  nlohmann::json Causes;
  // Kept items carry no "cause", so value() maps each of them to "", giving one map to compare
  // with a single expected object.
  for (const auto& Item : Report.at("items")) Causes[Item.at("path").get<std::string>()] = Item.value("cause", "");
  EXPECT_EQ(Causes, (nlohmann::json{{"tree/first.txt", ""}, {"tree/mid.bin", "bad checksum"}, {"tree/last.txt", ""}}));
}

TEST_F(CliRepair, ADamagedHeaderIsSaidAndEveryFileStillKept) {
  std::string Bytes = ReadWholeFile(Box);
  // Only the first four bytes, the signature, are overwritten; the blocks after them are left
  // intact.
  Bytes.replace(0, 4, "junk");  // the signature
  WriteBytes(Box, Bytes);

  const TCliResult Repaired = RunCli({"repair", Box, Out});
  ASSERT_EQ(Repaired.ExitCode, 0) << Repaired.Err;
  EXPECT_TRUE(Has(Repaired.Out, "the header is damaged: read as one unsegmented, non-solid archive")) << Repaired.Out;
  // Once the header is unreadable, the block size has to be inferred from the blocks themselves;
  // 65536 is what this archive holds.
  EXPECT_TRUE(Has(Repaired.Out, "block size 65536 learnt from the blocks")) << Repaired.Out;
  EXPECT_TRUE(Has(Repaired.Out, "3 kept, 0 lost")) << Repaired.Out;
  EXPECT_EQ(ReadWholeFile(Box), Bytes) << "the damaged archive is only read";
  EXPECT_EQ(Extracted(Out, "tree/mid.bin"), MidContent);
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "x-fixed/tree/last.txt"), Text(9000));

  fs::remove(Out);
  const nlohmann::json Report = nlohmann::json::parse(RunCli({"repair", Box, Out, "--json"}).Out);
  EXPECT_EQ(Report.at("header_damaged"), true);
  EXPECT_EQ(Report.at("block_size"), 65536);
}

// Exit code 2 marks a fatal refusal, unlike 1, which means the repair went ahead but lost files.
TEST_F(CliRepair, AnExistingOutputIsRefusedAndLeftAlone) {
  WriteBytes(Out, "not to be overwritten");
  const TCliResult Refused = RunCli({"repair", Box, Out});
  EXPECT_EQ(Refused.ExitCode, 2);
  EXPECT_TRUE(Has(Refused.Err, "exists")) << Refused.Err;
  EXPECT_EQ(ReadWholeFile(Out), "not to be overwritten");
  // An unreadable archive is as fatal, and leaves no output.
  const TCliResult Missing = RunCli({"repair", Folder / "no-such.diz", Folder / "other.diz"});
  // A missing input is fatal as well, and the output path is never created.
  EXPECT_EQ(Missing.ExitCode, 2);
  EXPECT_FALSE(fs::exists(Folder.Path() / "other.diz"));
}

TEST(CliRepairKeys, EncryptedFilesWithoutTheKeyStayEncryptedAndExtractLater) {
  TTempFolder Folder;
  Folder.WriteFile("secret.txt", Text(7000));
  const std::string Box = Folder / "box.diz";
  // The key is typed on standard input, followed by a newline.
  ASSERT_EQ(RunCli({"a", Box, Folder / "secret.txt", "--encrypt"}, "abcd\n").ExitCode, 0);
  const std::string Out = Folder / "fixed.diz";

  // With empty input the key prompt meets end of input, and the file is copied unverified instead
  // of being counted as lost.
  const TCliResult NoKey = RunCli({"repair", Box, Out});  // standard input ends: no key
  EXPECT_EQ(NoKey.ExitCode, 0) << NoKey.Err;
  EXPECT_TRUE(Has(NoKey.Out, "kept secret.txt (encrypted, not verified: no key)\n")) << NoKey.Out;
  // The unverified copy still decrypts with the original key, so repair copied the encrypted data
  // unchanged.
  const TCliResult Extracted = RunCli({"x", Out, "-o", Folder / "out"}, "abcd\n");
  ASSERT_EQ(Extracted.ExitCode, 0) << Extracted.Err;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/secret.txt"), Text(7000));

  fs::remove(Out);
  const TCliResult WithKey = RunCli({"repair", Box, Out}, "abcd\n");
  EXPECT_TRUE(Has(WithKey.Out, "kept secret.txt\n")) << WithKey.Out;
}

TEST(CliRepairSegments, AMissingMiddleSegmentLosesTheFileInIt) {
  TTempFolder Folder;
  Folder.WriteFile("tree/big.bin", Noise(600000, 11));
  Folder.WriteFile("tree/small.txt", Text(1000));
  const std::string Box = Folder / "box.diz";
  // Volumes of 200k split the 600000 bytes of noise over several files; box-003.diz confirms there
  // are at least three.
  ASSERT_EQ(RunCli({"a", Box, Folder / "tree", "--block-size", "4096", "--volume-size", "200k"}).ExitCode, 0);
  ASSERT_TRUE(fs::exists(Folder.Path() / "box-003.diz"));
  // Renaming box-002.diz hides it from repair while keeping it on disk.
  fs::rename(Folder.Path() / "box-002.diz", Folder.Path() / "elsewhere.diz");

  const std::string Out = Folder / "fixed.diz";
  // Repair starts from the last segment, and the segments before it are found by their names.
  const TCliResult Repaired = RunCli({"repair", Folder / "box-003.diz", Out});
  EXPECT_EQ(Repaired.ExitCode, 1) << Repaired.Err;
  EXPECT_TRUE(Has(Repaired.Out, "lost tree/big.bin: missing segment\n")) << Repaired.Out;
  // Besides naming big.bin, the report adds one line for whatever else lay only in the missing
  // segment.
  EXPECT_TRUE(Has(Repaired.Out, "lost the files of segment 2: missing segment\n")) << Repaired.Out;
  EXPECT_TRUE(Has(Repaired.Out, "kept tree/small.txt\n")) << Repaired.Out;
  const TCliResult Extracted = RunCli({"x", Out, "-o", Folder / "out"});
  ASSERT_EQ(Extracted.ExitCode, 0) << Extracted.Err;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "out/tree/small.txt"), Text(1000));
  EXPECT_FALSE(fs::exists(Folder.Path() / "out/tree/big.bin"));
}

}  // namespace
}  // namespace zindora
