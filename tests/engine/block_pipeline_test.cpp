// The parallel block pipeline against the sequential path: the same archive
// bytes, the same extracted files, the same errors for the same files, and
// a clean stop when aborted while blocks are in flight; files of one block
// read ahead when added and decoded ahead when extracted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "archive_image.h"
#include "common/test_data.h"
#include "reader_test_support.h"

namespace zindora {
namespace {

using testing::Noise;
using testing::ReadWholeFile;
using testing::Text;
using testing::TRecordedError;

// Blocks this small turn a few kilobytes of data into many block records.
constexpr std::int32_t kTinyBlock = 1024;
constexpr const char* kKey = "pipeline key 1";

// Files of many blocks (noise stays raw, text shrinks, mixed has both kinds
// of block), around runs of files that fit one block.
const std::vector<std::pair<std::string, std::string>>& Corpus() {
  static const std::vector<std::pair<std::string, std::string>> Files{
      {"empty.bin", ""},
      {"noise.bin", Noise(37 * kTinyBlock + 5, 1)},
      {"small-1.txt", Text(1)},
      {"small-2.bin", Noise(700, 5)},
      {"small-3.txt", Text(kTinyBlock - 1)},
      {"text.txt", Text(53 * kTinyBlock + 17)},
      {"mixed.bin", Noise(20 * kTinyBlock, 2) + Text(20 * kTinyBlock) + Noise(3 * kTinyBlock + 1, 3)},
      {"one.txt", Text(kTinyBlock)},
      {"small-4.bin", Noise(kTinyBlock, 6)},
      {"small-5.txt", Text(300)},
      {"tail.bin", Noise(kTinyBlock + 1, 4)},
  };
  return Files;
}

// One parameter set of the BlockPipeline tests, shown in test names as Name.
struct TSetup {
  std::string Name;
  TCompressionLevel Level = clNormal;
  bool EncryptFiles = false;
  bool CryptArchive = false;
};

class BlockPipeline : public ::testing::TestWithParam<TSetup> {
 protected:
  BlockPipeline() {
    for (const auto& [Name, Content] : Corpus()) Sources.push_back(Scratch.WriteFile("src/" + Name, Content));
  }

  // Both key events return the same fixed key, so encrypted setups never stop to ask.
  void Configure(TArchiver& Archive, int Threads) const {
    const TSetup& Setup = GetParam();
    Archive.SetLanguage(lgEnglish);
    Archive.SetBlockSize(kTinyBlock);
    Archive.SetThreads(Threads);
    Archive.SetCompressionLevel(Setup.Level);
    TOptions Options = Archive.Options();
    // The fluent Set calls switch per-file encryption and archive encryption on or off as the
    // setup says.
    Options.Set(oEncryptFiles, Setup.EncryptFiles).Set(oCrypt, Setup.CryptArchive);
    Archive.SetOptions(Options);
    Archive.OnEnterCryptKey = [](TArchiverRoot&, std::string& Key) { Key = kKey; };
    Archive.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = kKey; };
  }

  // The archive file's bytes, its random archive ID blanked.
  std::string Write(const std::string& Name, int Threads) {
    const std::string ArchiveName = Scratch / Name;
    TArchiver Archive;
    Configure(Archive, Threads);
    Archive.SetFileName(ArchiveName);
    EXPECT_TRUE(Archive.AddFiles(Sources));
    Archive.Close();
    std::string Bytes = ReadWholeFile(ArchiveName);
    // Overwrites bytes 8 to 11 with zeros so archives written with different thread counts can be
    // compared byte for byte.
    Bytes.replace(8, 4, 4, '\0');
    return Bytes;
  }

  testing::TTempFolder Scratch;
  std::vector<std::string> Sources;
};

TEST_P(BlockPipeline, ManyThreadsWriteTheBytesOfOne) {
  const std::string One = Write("one.diz", 1);
  // Four and two workers must produce the same bytes as one worker.
  EXPECT_EQ(Write("four.diz", 4), One);
  EXPECT_EQ(Write("two.diz", 2), One);
}

TEST_P(BlockPipeline, ManyThreadsExtractAndCheckWhatOneWrote) {
  (void)Write("box.diz", 1);
  for (const int Threads : {1, 4}) {
    SCOPED_TRACE(Threads);
    TArchiver Archive;
    Configure(Archive, Threads);
    std::vector<TRecordedError> Errors;
    testing::RecordErrors(Archive, Errors);
    const std::string Destination = Scratch / ("out" + std::to_string(Threads));
    Archive.SetFileName(Scratch / "box.diz");
    Archive.SetExtractPath(Destination);
    Archive.ExtractFiles();
    // Each thread count both extracts and checks integrity, with no errors allowed.
    Archive.CheckIntegrity();
    EXPECT_TRUE(Errors.empty());
    for (const auto& [Name, Content] : Corpus()) EXPECT_EQ(ReadWholeFile(Destination + "/" + Name), Content) << Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, BlockPipeline,
                         ::testing::Values(TSetup{"Normal"}, TSetup{"Stored", clNone}, TSetup{"Maximum", clMaximum},
                                           TSetup{"EncryptedFiles", clNormal, true},
                                           TSetup{"CryptedArchive", clFast, false, true}),
                         [](const ::testing::TestParamInfo<TSetup>& Info) { return Info.param.Name; });

// Damage and stopping, with four workers.
class PipelineFaults : public testing::TFixtureArchiveTest {
 protected:
  // Three multi-block files. broken.bin, in the middle, is the one the tests damage or stop in.
  void SetUp() override {
    WriteArchive({{"first.txt", Text(30 * kTinyBlock)},
                  {"broken.bin", Noise(40 * kTinyBlock, 7)},
                  {"last.txt", Text(25 * kTinyBlock + 3)}});
    Archive.SetThreads(4);
    Archive.SetExtractPath(Scratch / "out");
    // raOverwrite means a second extraction into the same folder never stops to ask.
    Archive.SetRestoreAction(raOverwrite);
    testing::RecordErrors(Archive, Errors);
  }

  std::vector<TRecordedError> Errors;
};

TEST_F(PipelineFaults, ABadBlockMidFileFailsThatFileOnly) {
  // A payload byte of broken.bin's 20th block record: past the entry
  // record, 19 raw records of 8 + 1024 bytes, and the record's own head.
  const testing::TArchiveImage Image = testing::ReadArchiveImage(ArchiveName);
  const testing::TEntryImage& Broken = Image.Named("broken.bin");
  const std::int64_t BlocksStart = Broken.Position + EntrySizeOf(Broken.Entry);
  const std::int64_t Target = BlocksStart + 19 * (kBlockRecordHeadSize + kTinyBlock) + kBlockRecordHeadSize + 100;
  // XOR with 0x5A changes the payload byte, so that block's checksum no longer matches.
  testing::PatchByte(ArchiveName, Target, static_cast<std::uint8_t>(testing::ReadByteAt(ArchiveName, Target) ^ 0x5A));

  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "broken.bin");
  EXPECT_EQ(Errors[0].Kind, "BadCRC");
  EXPECT_EQ(ReadWholeFile(Scratch / "out/first.txt"), Text(30 * kTinyBlock));
  EXPECT_EQ(ReadWholeFile(Scratch / "out/last.txt"), Text(25 * kTinyBlock + 3));
  // The damaged file must not be left half-written.
  EXPECT_FALSE(std::filesystem::exists(Scratch / "out/broken.bin"));

  Errors.clear();
  Archive.CheckIntegrity();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "broken.bin");
}

TEST_F(PipelineFaults, AbortMidFileStopsWithBlocksInFlight) {
  int Progress = 0;
  Archive.OnFileProgress = [&](TArchiverRoot& Self, std::int32_t) {
    // Mid-way through broken.bin: later blocks are being read and decoded.
    if (++Progress == 45) Self.RequestAbort();
  };
  EXPECT_THROW(Archive.ExtractFiles(), EAbort);
  EXPECT_EQ(ReadWholeFile(Scratch / "out/first.txt"), Text(30 * kTinyBlock));
  EXPECT_FALSE(std::filesystem::exists(Scratch / "out/broken.bin"));
  EXPECT_FALSE(std::filesystem::exists(Scratch / "out/last.txt"));
  // The component is usable again afterwards.
  Archive.CheckIntegrity();
  EXPECT_TRUE(Errors.empty());
}

TEST_F(PipelineFaults, AbortWhileAddingLeavesTheFilesBefore) {
  const std::string Big = Scratch.WriteFile("src/big.txt", Text(200 * kTinyBlock));
  TArchiver Writer;
  Writer.SetBlockSize(kTinyBlock);
  Writer.SetThreads(4);
  Writer.SetFileName(Scratch / "new.diz");
  int Progress = 0;
  Writer.OnFileProgress = [&](TArchiverRoot& Self, std::int32_t) {
    // small.txt has 100 blocks and big.txt 200, so the 250th call is meant to stop inside big.txt.
    if (++Progress == 250) Self.RequestAbort();
  };
  EXPECT_THROW((void)Writer.AddFiles({Scratch.WriteFile("src/small.txt", Text(100 * kTinyBlock)), Big}), EAbort);
  Writer.Close();
  const testing::TArchiveImage Image = testing::ReadArchiveImage(Scratch / "new.diz");
  // Only the completed file before the abort stays in the archive.
  EXPECT_EQ(Image.Names(), std::vector<std::string>{"small.txt"});
}

TEST(PipelineEvents, AnAssignedBlockEventRunsOnTheCallingThreadInOrder) {
  testing::TTempFolder Scratch;
  const std::string Content = Text(10 * kTinyBlock);
  TArchiver Archive;
  Archive.SetBlockSize(kTinyBlock);
  Archive.SetThreads(4);
  Archive.SetFileName(Scratch / "box.diz");
  std::vector<std::string> Seen;
  bool OtherThread = false;
  const auto Caller = std::this_thread::get_id();
  Archive.OnCompressBlock = [&](TArchiverRoot&, void* Dest, std::int32_t& DestSize, const void* Src,
                                std::int32_t SrcSize, int) {
    // Records whether any call came from a thread other than the test's own.
    OtherThread = OtherThread || std::this_thread::get_id() != Caller;
    Seen.emplace_back(static_cast<const char*>(Src), static_cast<std::size_t>(SrcSize));
    std::memcpy(Dest, Src, static_cast<std::size_t>(SrcSize));
    DestSize = SrcSize;
    return true;
  };
  ASSERT_TRUE(Archive.AddFiles({Scratch.WriteFile("src/text.txt", Content)}));
  // With an event assigned, compression must run on the calling thread even with four workers, and
  // blocks must arrive in order.
  EXPECT_FALSE(OtherThread);
  ASSERT_EQ(Seen.size(), 10u);
  std::string Joined;
  for (const std::string& Block : Seen) Joined += Block;
  // Joining the blocks in arrival order must rebuild the file.
  EXPECT_EQ(Joined, Content);
}

// A run of files of one block each, with four workers.
class SmallFiles : public ::testing::Test {
 protected:
  SmallFiles() {
    for (int Index = 0; Index < 40; ++Index) {
      const std::string Name = "s" + std::to_string(10 + Index) + ".txt";
      // Sizes stay under one block: noise reaches 100 + 20 × 39 = 880 bytes and text 50 + 23 × 38
      // = 924.
      Contents[Name] = Index % 3 == 0 ? Noise(100 + 20 * Index, Index) : Text(50 + 23 * Index);
      // Names run from s10 to s49, so every name has two digits.
      Sources.push_back(Scratch.WriteFile("src/" + Name, Contents[Name]));
    }
    Archive.SetLanguage(lgEnglish);
    Archive.SetBlockSize(kTinyBlock);
    Archive.SetThreads(4);
    Archive.SetFileName(ArchiveName);
    Archive.SetExtractPath(Scratch / "out");
    testing::RecordErrors(Archive, Errors);
  }

  // Every file extracted as Contents has it, except the Missing ones.
  void ExpectExtracted(const std::set<std::string>& Missing = {}) const {
    for (const auto& [Name, Content] : Contents) {
      if (Missing.count(Name) != 0)
        EXPECT_FALSE(std::filesystem::exists(Scratch / ("out/" + Name))) << Name;
      else
        EXPECT_EQ(ReadWholeFile(Scratch / ("out/" + Name)), Content) << Name;
    }
  }

  testing::TTempFolder Scratch;
  const std::string ArchiveName = Scratch / "box.diz";
  std::map<std::string, std::string> Contents;
  std::vector<std::string> Sources;
  TArchiver Archive;
  std::vector<TRecordedError> Errors;
};

TEST_F(SmallFiles, AFileChangedAfterItWasReadAheadIsStoredAsItIsAtItsTurn) {
  bool Changed = false;
  Archive.OnAddFile = [&](TArchiverRoot&, TFileEntry&, bool&) {
    if (Changed) return;
    Changed = true;
    // Time for the workers to read the files after the first one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string Rewritten = Scratch / "src/s15.txt";  // same size, new content and date
    // s15.txt keeps its size and gets new content and a later write time. s17.txt grows by five
    // bytes.
    Contents["s15.txt"] = std::string(Contents["s15.txt"].size(), 'R');
    (void)Scratch.WriteFile("src/s15.txt", Contents["s15.txt"]);
    testing::SetLastWrite(Rewritten, testing::LastWriteOf(Rewritten) + 10);
    Contents["s17.txt"] += "grown";
    (void)Scratch.WriteFile("src/s17.txt", Contents["s17.txt"]);
  };
  ASSERT_TRUE(Archive.AddFiles(Sources));
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  // Each file must hold its content as of its own turn, not as read ahead.
  ExpectExtracted();
}

TEST_F(SmallFiles, ADamagedBlockAmongThemFailsThatFileOnly) {
  ASSERT_TRUE(Archive.AddFiles(Sources));
  Archive.Close();
  const testing::TArchiveImage Image = testing::ReadArchiveImage(ArchiveName);
  const testing::TEntryImage& Broken = Image.Named("s27.txt");
  // Aims 5 bytes into the payload of s27.txt's only block record.
  const std::int64_t Target = Broken.Position + EntrySizeOf(Broken.Entry) + kBlockRecordHeadSize + 5;
  testing::PatchByte(ArchiveName, Target, static_cast<std::uint8_t>(testing::ReadByteAt(ArchiveName, Target) ^ 0x5A));

  Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "s27.txt");
  EXPECT_EQ(Errors[0].Kind, "BadCRC");
  ExpectExtracted({"s27.txt"});

  Errors.clear();
  Archive.CheckIntegrity();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "s27.txt");
}

TEST_F(SmallFiles, FilesTheEventSkipsLeaveTheOthersWhole) {
  ASSERT_TRUE(Archive.AddFiles(Sources));
  std::set<std::string> Skipped;
  int Seen = 0;
  Archive.OnExtractFile = [&](TArchiverRoot&, const TFileEntry& Entry, std::string&, bool& Accept) {
    // Skips every third file starting at the second. Of 40 files these are indices 1, 4, …, 37,
    // which is 13.
    Accept = Seen++ % 3 != 1;
    if (!Accept) Skipped.insert(Entry.Name);
  };
  Archive.ExtractFiles();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Skipped.size(), 13u);
  ExpectExtracted(Skipped);
}

// Many times the read-ahead window, so that the workers are handed
// files in several rounds while the walk takes them, some are passed over,
// and a stop leaves tasks behind.
TEST(SmallFileRuns, ComeOutWholeOverManyRoundsOfDecodingAhead) {
  testing::TTempFolder Scratch;
  std::map<std::string, std::string> Contents;
  std::vector<std::string> Sources;
  for (int Index = 0; Index < 400; ++Index) {
    const std::string Name = "f" + std::to_string(1000 + Index) + ".txt";
    // Every fifth file is noise and the rest are text. All are smaller than one block.
    Contents[Name] = Index % 5 == 0 ? Noise(200 + Index, Index) : Text(30 + Index);
    Sources.push_back(Scratch.WriteFile("src/" + Name, Contents[Name]));
  }
  for (const int Threads : {1, 2}) {
    SCOPED_TRACE(Threads);
    TArchiver Archive;
    Archive.SetBlockSize(kTinyBlock);
    Archive.SetThreads(Threads);
    Archive.SetFileName(Scratch / ("box" + std::to_string(Threads) + ".diz"));
    ASSERT_TRUE(Archive.AddFiles(Sources));
    const std::string Destination = Scratch / ("out" + std::to_string(Threads));
    Archive.SetExtractPath(Destination);
    Archive.OnExtractFile = [](TArchiverRoot&, const TFileEntry& Entry, std::string&, bool& Accept) {
      // Names f1000 to f1399 include 40 ending in 7.txt, and those are passed over.
      Accept = !Entry.Name.ends_with("7.txt");
    };
    Archive.ExtractFiles();
    for (const auto& [Name, Content] : Contents) {
      if (Name.ends_with("7.txt"))
        EXPECT_FALSE(std::filesystem::exists(Destination + "/" + Name)) << Name;
      else
        EXPECT_EQ(ReadWholeFile(Destination + "/" + Name), Content) << Name;
    }
    // Stopped with files handed out, and the component gone at once.
    Archive.OnExtractFile = nullptr;
    Archive.SetExtractPath(Scratch / ("stopped" + std::to_string(Threads)));
    int Extracted = 0;
    Archive.OnFileExtracted = [&](TArchiverRoot& Self, const TFileEntry&, const std::string&) {
      // The abort is requested from inside the 150th extraction event. Exactly 150 files must
      // exist afterwards.
      if (++Extracted == 150) Self.RequestAbort();
    };
    EXPECT_THROW(Archive.ExtractFiles(), EAbort);
    EXPECT_EQ(testing::RegularFilesBelow(Scratch / ("stopped" + std::to_string(Threads))).size(), 150u);
  }
}

}  // namespace
}  // namespace zindora
