// Repairing damaged archives: what is kept comes out byte for byte and
// extracts to the original contents; each kind of damage loses only the
// file it hits, with its cause; encrypted files go along without a key;
// missing segments, cut files and the reference archives; and a repair that
// cannot start leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "archive_image.h"
#include "common/test_data.h"
#include "engine/archive_repair.h"
#include "engine_test_support.h"
#include "reader_test_support.h"
#include "segment_test_support.h"

namespace zindora {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::Noise;
using testing::Text;
using testing::TFixtureFile;
using testing::TFixtureOptions;
using testing::TTempFolder;

// Short names so the expected-item tables below read as rows; Unverified is the outcome the key
// tests expect for encrypted files that go through without a fitting key.
constexpr TRepairOutcome Kept = TRepairOutcome::Kept;
constexpr TRepairOutcome Unverified = TRepairOutcome::KeptUnverified;
constexpr TRepairOutcome Lost = TRepairOutcome::Lost;

// One line per item, for comparisons that print readably.
std::string Describe(TRepairOutcome Outcome, TRepairCause Cause, const std::string& Name) {
  // Indexed by the outcome's integer value, so these three names must follow the order of the
  // enum's values. The cause is printed as its number, and an empty name as "?", so nameless items
  // such as damaged areas still make a line that can be compared.
  static const char* const kOutcomes[] = {"kept", "kept unverified", "lost"};
  return std::string(kOutcomes[static_cast<int>(Outcome)]) + " " + (Name.empty() ? "?" : Name) + " cause " +
         std::to_string(static_cast<int>(Cause));
}

// The report side of each comparison: one line per item in report order, so EXPECT_EQ checks the
// order as well as the outcomes, and a mismatch prints as readable lines.
std::vector<std::string> Describe(const TRepairReport& Report) {
  std::vector<std::string> Lines;
  for (const TRepairItem& Item : Report.Items) Lines.push_back(Describe(Item.Outcome, Item.Cause, Item.Name));
  return Lines;
}

// One row of an expected report; Cause defaults to None, so a kept file needs only its outcome and
// name.
struct TExpectedItem {
  TRepairOutcome Outcome;
  std::string Name;  // empty: a nameless item
  TRepairCause Cause = TRepairCause::None;
};

// Formats expected rows exactly as the report is formatted, so the two vectors compare directly.
std::vector<std::string> Describe(const std::vector<TExpectedItem>& Items) {
  std::vector<std::string> Lines;
  for (const TExpectedItem& Item : Items) Lines.push_back(Describe(Item.Outcome, Item.Cause, Item.Name));
  return Lines;
}

// Extracts every file of Archive into a fresh folder: path -> contents.
std::map<std::string, std::string> ExtractAll(const std::string& Archive, const std::string& Key = "") {
  // A fresh folder for each call, so nothing from an earlier extraction can appear among the
  // results.
  TTempFolder Destination;
  TArchiver Reader;
  Reader.SetLanguage(lgEnglish);
  Reader.SetErrorAction(eaAbort);
  // The key handler is installed only for a nonempty key; otherwise this reader is given no key
  // for encrypted entries.
  if (!Key.empty()) Reader.OnRequestCryptKey = [Key](TArchiverRoot&, std::string& Value) { Value = Key; };
  Reader.SetFileName(Archive);
  Reader.SetExtractPath(Destination.Path().string());
  Reader.ExtractFiles();
  Reader.Close();
  std::map<std::string, std::string> Files;
  // Only the regular files found below the destination become entries, so folders, empty folders
  // among them, never appear in the map.
  for (const std::string& Name : testing::RegularFilesBelow(Destination.Path().string()))
    Files[Name] = testing::ReadWholeFile(Destination / Name);
  return Files;
}

// Names only the direct children of Folder; the "cannot start" test uses it to prove that no extra
// file was left next to the two it expects.
std::set<std::string> FilesIn(const TTempFolder& Folder) {
  std::set<std::string> Names;
  for (const auto& Item : fs::directory_iterator(Folder.Path())) Names.insert(Item.path().filename().string());
  return Names;
}

// Each test gets its own Scratch folder, with Damaged as the fixture the repair reads and Out as
// the archive it writes; Settings is the archiver each repairer is built from.
class ArchiveRepair : public ::testing::Test {
 protected:
  ArchiveRepair() { Settings.SetLanguage(lgEnglish); }

  // Writes the fixture to Damaged and keeps its entry record offsets, which the damage lambdas use
  // to find the bytes they patch; each call replaces Offsets.
  void Write(const std::vector<TFixtureFile>& Files, const TFixtureOptions& Options = {}) {
    Offsets = testing::WriteFixtureArchive(Damaged, Files, Options);
  }
  // A new repairer on each call, built from Settings as it is at that moment, so thread counts and
  // key handlers set just before take effect. It always writes Out, which must not exist yet: an
  // existing output makes Repair throw, so the loops remove Out first.
  TRepairReport Repair(const std::string& From) {
    TArchiveRepair Repairer(Settings);
    return Repairer.Repair(From, Out);
  }
  // Repairs the damaged fixture of Files: the report must be Expected, the
  // damaged archive unchanged, and the new one must extract to the files
  // kept, byte for byte.
  TRepairReport RepairKeepingOnly(const std::vector<TFixtureFile>& Files, const std::vector<TExpectedItem>& Expected) {
    // A snapshot of the input, used to prove that the repair only reads it.
    const std::string Before = FileBytes(Damaged);
    TRepairReport Report = Repair(Damaged);
    EXPECT_EQ(Describe(Report), Describe(Expected));
    EXPECT_TRUE(FileBytes(Damaged) == Before) << "the damaged archive was changed";
    std::map<std::string, std::string> KeptFiles;
    // Builds the files the output must hold: a fixture file counts only when the report has a Kept
    // item with its name; KeptUnverified, lost and nameless items add nothing.
    for (const TFixtureFile& File : Files)
      for (const TRepairItem& Item : Report.Items)
        if (Item.Outcome == Kept && Item.Name == File.Name) KeptFiles[File.Name] = File.Content;
    EXPECT_EQ(ExtractAll(Out), KeptFiles);
    return Report;
  }

  // Declared before Damaged and Out, since members initialise in declaration order and both paths
  // are built from Scratch.
  TTempFolder Scratch;
  const std::string Damaged = Scratch / "damaged.diz";
  const std::string Out = Scratch / "out.diz";
  // One offset per fixture file, in the order written, so At[1] is the middle file's record.
  std::vector<std::int32_t> Offsets;  // of the fixture's entry records
  TArchiver Settings;
};

TEST_F(ArchiveRepair, AnIntactArchiveComesOutByteForByte) {
  // A text file, an empty file, an entry whose name ends in "\." with its fifth field set (the
  // report marks it EmptyFolder) and binary noise, so each kind of entry passes through an
  // undamaged repair.
  Write({{"docs\\a.txt", Text(3000), 0x21, 45000.5},
         {"docs\\empty.txt", ""},
         {"docs\\hollow\\.", "", 0x10, 0, true},
         {"b.bin", Noise(5000, 1), 0x20, 44000.25}});
  std::vector<TRepairItem> Fired;
  TArchiveRepair Repairer(Settings);
  // OnItem is called as items are found; the size check below requires exactly one call per
  // reported item.
  Repairer.OnItem = [&](const TRepairItem& Item) { Fired.push_back(Item); };
  const TRepairReport Report = Repairer.Repair(Damaged, Out);

  EXPECT_EQ(Describe(Report),
            Describe({{Kept, "docs\\a.txt"}, {Kept, "docs\\empty.txt"}, {Kept, "docs\\hollow\\."}, {Kept, "b.bin"}}));
  EXPECT_TRUE(Report.Items[2].EmptyFolder);
  EXPECT_EQ(Fired.size(), Report.Items.size());
  // Same records, same blocks, same header: nothing was recompressed.
  EXPECT_TRUE(FileBytes(Out) == FileBytes(Damaged));
}

// A fixture of three files; each row damages the middle one (or cuts the
// last) and says what the repair must make of it.
struct TDamageCase {
  const char* Damage;
  // Patches the freshly written archive in place, given its path and the record offsets from
  // Write.
  std::function<void(const std::string& Archive, const std::vector<std::int32_t>& Offsets)> Apply;
  std::vector<TExpectedItem> Expected;
};

// Offsets of the fields of a record named "b.bin" (five bytes) at Record.
std::int64_t FieldOf(std::int32_t Record, std::int32_t (testing::TEntryFieldOffsets::*Field)() const) {
  // Field offsets depend on the name's length, so the helper is built for a five-byte name and
  // gives right answers only for records like "b.bin" or "s.bin".
  return Record + (testing::TEntryFieldOffsets(5).*Field)();
}
// The first block record follows right after the fixed part of the entry record and the five name
// bytes: a record at 1000 has its first block at 1000 + kEntrySizeWithoutName + 5.
std::int64_t FirstBlockOf(std::int32_t Record) { return Record + kEntrySizeWithoutName + 5; }
std::int64_t SecondBlockOf(const std::string& Archive, std::int32_t Record) {
  const std::int64_t First = FirstBlockOf(Record);
  // The first block's stored length is its leading Int32, taken as a magnitude, so a stored 1200
  // or -1200 both put the second block 1200 + kBlockRecordHeadSize bytes after the first.
  return First + kBlockRecordHeadSize + std::abs(testing::ReadInt32At(Archive, First));
}

TEST_F(ArchiveRepair, DamageLosesOnlyTheFileItHits) {
  using testing::PatchInt32;
  using testing::TEntryFieldOffsets;
  const std::vector<TFixtureFile> Files = {{"a.txt", Text(3000)}, {"b.bin", Noise(5000, 2)}, {"c.txt", Text(2000)}};
  const std::vector<TDamageCase> Cases = {
      {"a flipped bit in the second block",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         // Ten bytes past the block head, so the lengths stay intact and only the block's checksum
         // can notice the flipped bit.
         const std::int64_t Byte = SecondBlockOf(Archive, At[1]) + kBlockRecordHeadSize + 10;
         testing::PatchByte(Archive, Byte, static_cast<std::uint8_t>(testing::ReadByteAt(Archive, Byte) ^ 0x10));
       },
       {{Kept, "a.txt"}, {Lost, "b.bin", TRepairCause::BadChecksum}, {Kept, "c.txt"}}},
      {"a block length out of range",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         // 1 << 24 is 16777216, far more than the 5000-byte file could need; the expected cause is
         // still a bad checksum, not a damaged record.
         PatchInt32(Archive, SecondBlockOf(Archive, At[1]), 1 << 24);
       },
       {{Kept, "a.txt"}, {Lost, "b.bin", TRepairCause::BadChecksum}, {Kept, "c.txt"}}},
      {"a record whose name length is absurd",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) { PatchInt32(Archive, At[1], 0x7FFFFFF0); },
       {{Kept, "a.txt"}, {Lost, "", TRepairCause::DamagedArea}, {Kept, "c.txt"}}},
      {"a record that does not name its own position",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         // 12345 is not where the record lies, so the record is rejected whole and its bytes are
         // reported as a nameless damaged area.
         PatchInt32(Archive, FieldOf(At[1], &TEntryFieldOffsets::Offset), 12345);
       },
       {{Kept, "a.txt"}, {Lost, "", TRepairCause::DamagedArea}, {Kept, "c.txt"}}},
      {"a record with an unknown flag",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         // The name is still readable here, so the loss is reported under the file's name, as a
         // damaged entry record.
         testing::PatchByte(Archive, FieldOf(At[1], &TEntryFieldOffsets::Flags), 0x85);
       },
       {{Kept, "a.txt"}, {Lost, "b.bin", TRepairCause::DamagedEntryRecord}, {Kept, "c.txt"}}},
      {"a record whose data would run past the end",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         // 1 << 30 bytes of compressed data would reach far past the end of the small fixture.
         PatchInt32(Archive, FieldOf(At[1], &TEntryFieldOffsets::PartCompressedSize), 1 << 30);
       },
       {{Kept, "a.txt"}, {Lost, "b.bin", TRepairCause::DamagedEntryRecord}, {Kept, "c.txt"}}},
      {"a record whose size disagrees with its blocks",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         // 6000 against the 5000 bytes the blocks actually hold.
         PatchInt32(Archive, FieldOf(At[1], &TEntryFieldOffsets::Size), 6000);
       },
       {{Kept, "a.txt"}, {Lost, "b.bin", TRepairCause::SizeMismatch}, {Kept, "c.txt"}}},
      {"noise over the record and its first blocks",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         // The stream is closed when the lambda returns, so the noise is written before the repair
         // reads the archive; 2500 bytes from the record's start cover the record and its first
         // blocks.
         TFileStream Stream(Archive, TFileMode::ReadWrite);
         Stream.SetPosition(At[1]);
         const std::string Garbage = Noise(2500, 3);
         Stream.WriteBuffer(Garbage.data(), Garbage.size());
       },
       {{Kept, "a.txt"}, {Lost, "", TRepairCause::DamagedArea}, {Kept, "c.txt"}}},
      {"the archive cut inside the last file",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) { fs::resize_file(Archive, At[2] + 60); },
       {{Kept, "a.txt"}, {Kept, "b.bin"}, {Lost, "c.txt", TRepairCause::Truncated}}},
  };
  // Blocks are verified one by one, or by a pool of workers.
  for (const int Threads : {1, 3}) {
    // Every case runs once with one thread and once with three, so both ways of verifying blocks
    // must give the same report.
    for (const TDamageCase& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Damage) + " with threads: " + std::to_string(Threads));
      // Set on Settings before Repair builds its repairer, so the count reaches this case's
      // repair.
      Settings.SetThreads(Threads);
      fs::remove(Out);
      // Rewriting the fixture undoes the previous case's damage and refreshes Offsets before the
      // new damage is applied.
      Write(Files);
      Case.Apply(Damaged, Offsets);
      (void)RepairKeepingOnly(Files, Case.Expected);
    }
  }
}

TEST_F(ArchiveRepair, NothingButNoiseAfterTheHeaderEndsAsOneDamagedArea) {
  // No files: the archive is a bare header, and everything appended after it is noise.
  Write({});
  {
    TFileStream Stream(Damaged, TFileMode::ReadWrite);
    Stream.Seek(0, TSeekOrigin::End);
    // 3 << 20 is 3145728 bytes.
    const std::string Garbage = Noise(3 << 20, 4);  // longer than one scan window
    Stream.WriteBuffer(Garbage.data(), Garbage.size());
  }
  // EndOfData is moved by the same amount, so the appended noise lies inside the data the repair
  // walks.
  testing::RewriteHeader(Damaged, [](TArchiveHeader& Header) { Header.EndOfData += 3 << 20; });
  const TRepairReport Report = Repair(Damaged);
  ASSERT_EQ(Describe(Report), Describe({{Lost, "", TRepairCause::DamagedArea}}));
  // The single area spans all the noise, 3145728 bytes.
  EXPECT_EQ(Report.Items[0].Length, 3 << 20);
  // Nothing was recovered, so the output is a header with no comment and nothing else.
  EXPECT_EQ(fs::file_size(Out), std::uintmax_t{kHeaderSizeWithoutComment});
}

struct TKeyCase {
  const char* Situation;
  // A value of std::nullopt makes the handler throw EAbort, which is how a cancelled prompt is
  // played.
  std::optional<std::string> Key;  // nullopt: the prompt is cancelled
  TRepairOutcome Outcome;
  TRepairCause Cause;
};

TEST_F(ArchiveRepair, EncryptedFilesGoAlongEncryptedWithoutAFittingKey) {
  const TFixtureOptions Options;  // its Key encrypts
  // s1.txt and s2.bin have their sixth field set and are encrypted with Options.Key; p.txt is
  // plain and is expected kept in every case.
  const std::vector<TFixtureFile> Files = {{"s1.txt", Text(3000), 0x20, 0, false, true},
                                           {"p.txt", Text(100)},
                                           {"s2.bin", Noise(4000, 5), 0x20, 0, false, true}};
  const std::vector<TKeyCase> Cases = {
      {"the prompt is cancelled", std::nullopt, Unverified, TRepairCause::NoKey},
      {"an empty key", "", Unverified, TRepairCause::NoKey},
      {"a wrong key", "wrong key 99", Unverified, TRepairCause::KeyDoesNotFit},
      {"the right key", Options.Key, Kept, TRepairCause::None},
  };
  for (const TKeyCase& Case : Cases) {
    SCOPED_TRACE(Case.Situation);
    fs::remove(Out);
    Write(Files, Options);
    int Asked = 0;
    // Counts the calls; one repair must ask a single time, however many encrypted files it meets.
    Settings.OnRequestCryptKey = [&](TArchiverRoot&, std::string& Key) {
      ++Asked;
      if (!Case.Key) throw EAbort();
      Key = *Case.Key;
    };
    const TRepairReport Report = Repair(Damaged);
    EXPECT_EQ(Describe(Report),
              Describe({{Case.Outcome, "s1.txt", Case.Cause}, {Kept, "p.txt"}, {Case.Outcome, "s2.bin", Case.Cause}}));
    EXPECT_EQ(Asked, 1) << "the key is asked for once";
    // Still encrypted, and whole: the right key opens them.
    EXPECT_EQ(ExtractAll(Out, Options.Key),
              (std::map<std::string, std::string>{
                  {"s1.txt", Files[0].Content}, {"p.txt", Files[1].Content}, {"s2.bin", Files[2].Content}}));
  }
}

TEST_F(ArchiveRepair, WithTheRightKeyADamagedLaterBlockLosesTheFile) {
  const TFixtureOptions Options;
  Write({{"s.bin", Noise(4000, 6), 0x20, 0, false, true}, {"t.txt", Text(500)}}, Options);
  // Three bytes into the payload of the second block of s.bin, whose five-byte name suits
  // SecondBlockOf; the first block stays sound.
  const std::int64_t Byte = SecondBlockOf(Damaged, Offsets[0]) + kBlockRecordHeadSize + 3;
  testing::PatchByte(Damaged, Byte, static_cast<std::uint8_t>(testing::ReadByteAt(Damaged, Byte) ^ 1));
  const std::string Key = Options.Key;
  Settings.OnRequestCryptKey = [Key](TArchiverRoot&, std::string& Value) { Value = Key; };
  // With the right key the damaged block fails its checksum and the whole file is lost, while the
  // plain file after it is kept.
  EXPECT_EQ(Describe(Repair(Damaged)), Describe({{Lost, "s.bin", TRepairCause::BadChecksum}, {Kept, "t.txt"}}));
}

TEST_F(ArchiveRepair, ARepairThatCannotStartLeavesNothingBehind) {
  Write({{"a.txt", Text(100)}});
  {
    SCOPED_TRACE("the output exists");
    // The temporary stream writes and closes within this statement, so Out exists before the
    // repair begins.
    std::ofstream(Out) << "precious";
    EXPECT_THROW((void)Repair(Damaged), EArchiver);
    EXPECT_EQ(testing::ReadWholeFile(Out), "precious");
    // The throwing repair left the existing output as it was and created no other file.
    EXPECT_EQ(FilesIn(Scratch), (std::set<std::string>{"damaged.diz", "out.diz"}));
    fs::remove(Out);
  }
  {
    SCOPED_TRACE("the damaged archive is missing");
    // A missing input throws as well, and no output is created.
    EXPECT_THROW((void)Repair(Scratch / "missing.diz"), EArchiver);
    EXPECT_EQ(FilesIn(Scratch), (std::set<std::string>{"damaged.diz"}));
  }
}

// Each row damages the header of a fixture of three files (and perhaps more);
// the files must come out as a repair of a sound header would give them.
struct THeaderDamageCase {
  const char* Damage;
  std::string Comment;
  std::function<void(const std::string& Archive, const std::vector<std::int32_t>& Offsets)> Apply;
  std::vector<TExpectedItem> Expected;
};

// Fills [From, To) with noise from a fixed seed, so each run damages the header in the same way.
void OverwriteWithNoise(const std::string& Archive, std::int64_t From, std::int64_t To) {
  TFileStream Stream(Archive, TFileMode::ReadWrite);
  Stream.SetPosition(From);
  const std::string Garbage = Noise(static_cast<std::size_t>(To - From), 9);
  Stream.WriteBuffer(Garbage.data(), Garbage.size());
}

TEST_F(ArchiveRepair, ADamagedHeaderIsWalkedAroundAndItsBlockSizeLearnt) {
  const std::vector<TExpectedItem> AllKept = {{Kept, "a.txt"}, {Kept, "b.bin"}, {Kept, "c.txt"}};
  // The comment length is the last Int32 of the fixed header, so the cases that keep it intact let
  // the repair step over the comment.
  constexpr std::int64_t kCommentLengthField = kHeaderSizeWithoutComment - 4;
  const std::vector<THeaderDamageCase> Cases = {
      {"a damaged signature", "",
       [](const std::string& Archive, const std::vector<std::int32_t>&) { testing::PatchInt32(Archive, 0, 1234); },
       AllKept},
      {"noise in every field after the signature but the comment length", "",
       [&](const std::string& Archive, const std::vector<std::int32_t>&) {
         // From just after the signature up to, but not including, the comment length field.
         OverwriteWithNoise(Archive, 4, kCommentLengthField);
       },
       AllKept},
      {"the whole header noise", "",
       [&](const std::string& Archive, const std::vector<std::int32_t>&) {
         // The comment is empty in this case, so the whole header is the fixed part.
         OverwriteWithNoise(Archive, 0, kHeaderSizeWithoutComment);
       },
       AllKept},
      {"a damaged signature before a comment", "a comment of the box",
       [](const std::string& Archive, const std::vector<std::int32_t>&) { testing::PatchInt32(Archive, 0, 1234); },
       AllKept},
      {"a damaged signature and comment length: the comment is a damaged area",
       "a comment of the box",
       [](const std::string& Archive, const std::vector<std::int32_t>&) {
         testing::PatchInt32(Archive, 0, 1234);
         // 5000 claims more comment than was written, so the repair cannot trust it and reports
         // the comment's bytes as a damaged area ahead of the files.
         testing::PatchInt32(Archive, kCommentLengthField, 5000);
       },
       {{Lost, "", TRepairCause::DamagedArea}, {Kept, "a.txt"}, {Kept, "b.bin"}, {Kept, "c.txt"}}},
      {"a damaged signature and a damaged first entry record",
       "",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         testing::PatchInt32(Archive, 0, 1234);
         // The first record's name length is made absurd, so a.txt is lost as a nameless area.
         testing::PatchInt32(Archive, At[0], 0x7FFFFFF0);
       },
       {{Lost, "", TRepairCause::DamagedArea}, {Kept, "b.bin"}, {Kept, "c.txt"}}},
      {"a damaged signature and a damaged entry record mid-way",
       "",
       [](const std::string& Archive, const std::vector<std::int32_t>& At) {
         testing::PatchInt32(Archive, 0, 1234);
         testing::PatchInt32(Archive, FieldOf(At[1], &testing::TEntryFieldOffsets::Offset), 12345);
       },
       {{Kept, "a.txt"}, {Lost, "", TRepairCause::DamagedArea}, {Kept, "c.txt"}}},
  };
  const std::vector<TFixtureFile> Files = {{"a.txt", Text(3000)}, {"b.bin", Noise(5000, 2)}, {"c.txt", Text(700)}};
  for (const THeaderDamageCase& Case : Cases) {
    SCOPED_TRACE(Case.Damage);
    fs::remove(Out);
    TFixtureOptions Options;
    // A fresh Options for each case, so only this case's comment goes into the fixture.
    Options.Comment = Case.Comment;
    Write(Files, Options);
    Case.Apply(Damaged, Offsets);
    const TRepairReport Report = RepairKeepingOnly(Files, Case.Expected);
    EXPECT_TRUE(Report.HeaderDamaged);
    // Options.BlockSize is the size the fixture was written with.
    EXPECT_EQ(Report.BlockSize, Options.BlockSize) << "learnt from the full blocks";
  }
}

TEST_F(ArchiveRepair, AHeaderlessRepairLearnsTheBlockSizeItsBlocksNeed) {
  struct TBlockCase {
    const char* Situation;
    std::vector<TFixtureFile> Files;
    std::int32_t Expected;
  };
  const TFixtureOptions Options;  // blocks of 1024 bytes
  const std::vector<TBlockCase> Cases = {
      {"only short files: their largest block, rounded up", {{"a.txt", Text(1500)}, {"b.txt", Text(600)}}, 1024},
      {"nothing but empty entries: the default", {{"e.txt", ""}}, kDefaultBlockSize},
      {"an encrypted file not decoded: the largest there is",
       {{"s.txt", Text(3000), 0x20, 0, false, true}},
       kMaxBlockSize},
  };
  // An empty key, so the encrypted case stays undecoded and its block size cannot be read from its
  // contents.
  Settings.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key.clear(); };
  for (const TBlockCase& Case : Cases) {
    SCOPED_TRACE(Case.Situation);
    fs::remove(Out);
    Write(Case.Files, Options);
    // Only the signature is broken, so the header counts as damaged and the block size must be
    // learnt from the blocks.
    testing::PatchInt32(Damaged, 0, 1234);
    const TRepairReport Report = Repair(Damaged);
    EXPECT_EQ(Report.BlockSize, Case.Expected);
    // No case loses a file; the undecoded encrypted file is carried along and still extracts with
    // the right key.
    EXPECT_EQ(Report.Count(Lost), 0U);
    std::map<std::string, std::string> Expected;
    for (const TFixtureFile& File : Case.Files) Expected[File.Name] = File.Content;
    EXPECT_EQ(ExtractAll(Out, Options.Key), Expected);
  }
}

// ---------------------------------------------------------------- segments

class SegmentedArchiveRepair : public testing::TSegmentedArchiveTest {
 protected:
  // A repairer with default settings apart from the language, writing Out in the base fixture's
  // Scratch folder.
  TRepairReport Repair(const std::string& From) {
    TArchiver Settings;
    Settings.SetLanguage(lgEnglish);
    TArchiveRepair Repairer(Settings);
    return Repairer.Repair(From, Out);
  }
  const std::string Out = Scratch / "out.diz";
};

TEST_F(SegmentedArchiveRepair, StartsAtAnySegmentAndJoinsTheParts) {
  WriteSegmented();
  ASSERT_GE(SegmentFiles().size(), 3u);
  // Starting from the first or the second segment must find the same three files.
  for (std::uint32_t Start : {1u, 2u}) {
    SCOPED_TRACE(Start);
    fs::remove(Out);
    const TRepairReport Report = Repair(SegmentName(Start));
    EXPECT_EQ(Describe(Report), Describe({{Kept, "first.txt"}, {Kept, "big.bin"}, {Kept, "last.txt"}}));
    EXPECT_EQ(ExtractAll(Out), Contents);
    // One segment file holds it all now.
    const TArchiveHeader Header = testing::ReadArchiveImage(Out).Header;
    // The output is a single segment numbered 1 that carries the final-segment flag.
    EXPECT_EQ(Header.Segment, 1);
    EXPECT_TRUE(Header.ArchiveFlags.Contains(afFinalSegment));
  }
}

TEST_F(SegmentedArchiveRepair, AMissingSegmentLosesOnlyTheFilesInIt) {
  WriteSegmented();
  const std::vector<std::string> Segments = SegmentFiles();
  ASSERT_GE(Segments.size(), 3u);
  (void)MoveSegment(2, "elsewhere");
  const TRepairReport Report = Repair(Segments.back());
  // big.bin reaches into the missing segment and is lost under its name; the missing segment also
  // yields a nameless item of its own, the third in order.
  EXPECT_EQ(Describe(Report), Describe({{Kept, "first.txt"},
                                        {Lost, "big.bin", TRepairCause::MissingSegment},
                                        {Lost, "", TRepairCause::MissingSegment},
                                        {Kept, "last.txt"}}));
  EXPECT_EQ(Report.Items[2].Segment, 2);
  // Once big.bin is dropped, the expected contents are the files that were kept.
  Contents.erase("big.bin");
  EXPECT_EQ(ExtractAll(Out), Contents);
}

// ---------------------------------------------------------------- reference archives

const nlohmann::json& Expected() {
  // Parsed once, on the first call, and kept for the rest of the run; an unreadable file makes the
  // parse throw.
  static const nlohmann::json Document = nlohmann::json::parse(std::ifstream(testing::GoldenPath("expected.json")));
  return Document;
}

TEST(ReferenceArchiveRepair, KeepsWhatStillExtractsAndNamesWhatIsLost) {
  struct TCase {
    const char* Archive;
    std::vector<TExpectedItem> Items;
  };
  const std::vector<TCase> Cases = {
      {"damaged-block", {{Kept, "good.txt"}, {Lost, "bad.bin", TRepairCause::BadChecksum}, {Kept, "after.txt"}}},
      {"truncated", {{Kept, "first.txt"}, {Lost, "cut.bin", TRepairCause::Truncated}}},
      // The inner archive is the one entry of a solid archive, kept whole.
      {"solid", {{Kept, "~Archiv-1.tmp"}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Archive);
    TTempFolder Scratch;
    TArchiver Settings;
    TArchiveRepair Repairer(Settings);
    const TRepairReport Report =
        Repairer.Repair(testing::GoldenPath(std::string(Case.Archive) + ".diz"), Scratch / "out.diz");
    EXPECT_EQ(Describe(Report), Describe(Case.Items));
    std::map<std::string, std::string> Hashes;
    // Each extracted file is written to a scratch copy and hashed, giving a map from name to
    // SHA-256 that the reference document must match exactly.
    for (const auto& [Name, Content] : ExtractAll(Scratch / "out.diz")) {
      const std::string Copy = Scratch.WriteFile("copy", Content);
      Hashes[Name] = testing::Sha256OfFile(Copy);
    }
    // A map of strings converts to a JSON object, which is compared with the archive's
    // "contents_sha256" object.
    EXPECT_EQ(nlohmann::json(Hashes), Expected().at(Case.Archive).at("contents_sha256"));
  }
}

}  // namespace
}  // namespace zindora
