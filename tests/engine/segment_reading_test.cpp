// Reading segmented archives written by the engine: following a file across
// segments, asking for a missing segment and taking only a genuine one,
// refusing a continuation of another file, and the totals of segment 1.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "segment_test_support.h"
#include "support/drives.h"

namespace zindora {
namespace {

using testing::TSegmentedArchiveTest;
using testing::TTempFolder;

constexpr const char* kWrongNextSegment = "This segment is not the next in the sequence";

class SegmentReading : public TSegmentedArchiveTest {
 protected:
  void SetUp() override {
    WriteSegmented();
    ASSERT_EQ(SegmentFiles().size(), 3u);
    Reader.SetLanguage(lgEnglish);
    Reader.SetFileName(ArchiveName);
    Reader.OnSegmentChanged = [this](TArchiverRoot&) { ++SegmentChanges; };
  }

  // Answers the file prompt from Answers, recording what it was offered.
  void AnswerFilePrompts(std::deque<std::string> Answers) {
    Reader.OnLocateSegment = [this, Answers](TArchiverRoot&, std::int32_t Segment, std::string& Name) mutable {
      Asked.emplace_back(Segment, Name);
      if (Answers.empty()) throw EAbort();
      Name = Answers.front();
      Answers.pop_front();
    };
  }

  testing::TScriptedDialogs Dialogs;  // records warnings; cancels anything unexpected
  TArchiver Reader;
  int SegmentChanges = 0;
  std::vector<std::pair<std::int32_t, std::string>> Asked;
};

TEST_F(SegmentReading, FollowsAFileAcrossSegmentsWithoutAsking) {
  Reader.SetOptions(Reader.Options().Include(oMaintainFileDirectory));
  Reader.Open();
  ASSERT_EQ(Reader.FileCount(), 3);
  EXPECT_EQ(Reader.Files(1).Entry.Name, "big.bin");
  EXPECT_EQ(Reader.Files(1).Entry.Segment, 1);
  SegmentChanges = 0;
  ExpectExtractsEverything(Reader);
  EXPECT_EQ(SegmentChanges, 3);  // back to 1, then 2 and 3
  EXPECT_EQ(Reader.Percent(), 100);
  EXPECT_TRUE(Dialogs.Prompts.empty());
}

TEST_F(SegmentReading, OpenedAtItsLastSegmentItReadsFromTheFirst) {
  Reader.SetFileName(SegmentName(3));
  Reader.Open();
  EXPECT_EQ(Reader.Header().Segment, 3);
  ExpectExtractsEverything(Reader);
  EXPECT_EQ(Reader.Percent(), 100);
}

TEST_F(SegmentReading, OneSegmentOnItsOwnIsReadAloneWithProgressByFiles) {
  MoveSegment(1, "away");
  MoveSegment(2, "away");
  Reader.SetFileName(SegmentName(3));
  Reader.SetOptions(Reader.Options().Include(oOpenSingleSegment));
  std::set<std::int32_t> Percents;
  Reader.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) { Percents.insert(Percent); };
  TTempFolder Destination;
  Reader.SetExtractPath(Destination.Path().string());
  Reader.ExtractFiles();
  // The last part of big.bin, then last.txt: half done at the second file.
  EXPECT_EQ(Percents, (std::set<std::int32_t>{0, 50}));
  EXPECT_EQ(testing::ReadWholeFile(Destination / "last.txt"), Contents["last.txt"]);
  const std::string Tail = testing::ReadWholeFile(Destination / "big.bin");
  ASSERT_EQ(Tail.size(), Contents["big.bin"].size());
  EXPECT_TRUE(Tail.substr(Tail.size() - 1000) == Contents["big.bin"].substr(Tail.size() - 1000));
  EXPECT_EQ(SegmentChanges, 0);
  EXPECT_TRUE(Dialogs.Prompts.empty());
}

TEST_F(SegmentReading, SegmentsReadOnTheirOwnContinueOnlyTheFileTheirComponentBegan) {
  TTempFolder Destination;
  const auto ReadAlone = [&](TArchiver& Archive, std::uint16_t Segment) {
    Archive.SetLanguage(lgEnglish);
    Archive.SetOptions(Archive.Options().Include(oOpenSingleSegment));
    Archive.SetRestoreAction(raOverwrite);
    Archive.SetExtractPath(Destination.Path().string());
    Archive.SetFileName(SegmentName(Segment));
    Archive.ExtractFiles();
  };
  for (std::uint16_t Segment = 1; Segment <= 3; ++Segment) ReadAlone(Reader, Segment);
  EXPECT_TRUE(testing::ReadWholeFile(Destination / "big.bin") == Contents["big.bin"]);
  Reader.Close();

  // Another component began no file: its later part is damage, and the
  // file there stays as it is.
  TArchiver Later;
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Later, Errors);
  ReadAlone(Later, 3);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "big.bin");
  EXPECT_EQ(Errors[0].Message, "The archive " + SegmentName(3) + " is damaged");
  EXPECT_TRUE(testing::ReadWholeFile(Destination / "big.bin") == Contents["big.bin"]);
}

TEST_F(SegmentReading, AMissingSegmentIsAskedForAndLaterOnesAreLookedForBesideIt) {
  const std::string Moved2 = MoveSegment(2, "moved");
  const std::string Moved3 = MoveSegment(3, "moved");
  // Segment 3 where 2 is wanted, a file that does not exist, then the right one.
  AnswerFilePrompts({Moved3, Scratch / "nowhere/base-002.diz", Moved2});
  ExpectExtractsEverything(Reader);
  ASSERT_EQ(Asked.size(), 3u);
  for (const auto& [Segment, Offered] : Asked) EXPECT_EQ(Segment, 2);
  EXPECT_EQ(Asked[0].second, SegmentName(2));  // the name where it was expected
  EXPECT_EQ(Dialogs.Messages, std::vector<std::string>(2, "This was not the segment #2 of Archive base !"));
  EXPECT_EQ(Reader.FileName(), Moved3);
}

TEST_F(SegmentReading, OnlyASegmentOfThisArchiveWithTheRightNumberIsTaken) {
  // A segment of another archive lies where segment 2 belongs.
  const std::string Genuine = MoveSegment(2, "kept");
  const std::string Third = MoveSegment(3, "kept");
  std::filesystem::copy_file(Genuine, SegmentName(2));
  const std::int32_t OwnId = testing::ReadInt32At(Genuine, 8);
  testing::PatchInt32(SegmentName(2), 8, OwnId + 1);
  // That one, then this archive's segment 3, then the genuine segment 2.
  AnswerFilePrompts({SegmentName(2), Third, Genuine});
  ExpectExtractsEverything(Reader);
  EXPECT_EQ(Asked.size(), 3u);
  EXPECT_EQ(Dialogs.Messages.size(), 2u);
}

TEST_F(SegmentReading, ACancelledPromptStopsSilentlyAndTheArchiveStaysUsable) {
  const std::string Moved = MoveSegment(2, "moved");
  TTempFolder Destination;
  Reader.SetExtractPath(Destination.Path().string());
  // The built-in prompt goes through the dialogs, which cancel.
  EXPECT_THROW(Reader.ExtractFiles(), EAbort);
  EXPECT_EQ(Dialogs.Prompts, std::vector<std::string>{"Locate segment #2 of Archive base"});
  EXPECT_TRUE(Reader.Active());
  EXPECT_FALSE(Reader.IsBusy());
  EXPECT_EQ(Reader.FileName(), ArchiveName);
  EXPECT_TRUE(std::filesystem::exists(Destination / "first.txt"));
  EXPECT_FALSE(std::filesystem::exists(Destination / "big.bin"));

  std::filesystem::rename(Moved, SegmentName(2));
  ExpectExtractsEverything(Reader);
}

TEST_F(SegmentReading, AMissingSegmentIsNoSingleFilesFailure) {
  MoveSegment(2, "moved");
  Reader.OnLocateSegment = [](TArchiverRoot&, std::int32_t, std::string&) { throw EArchiver("segment 2 is gone"); };
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Reader, Errors);  // would go on with the next file
  TTempFolder Destination;
  Reader.SetExtractPath(Destination.Path().string());
  try {
    Reader.ExtractFiles();
    ADD_FAILURE() << "went on without segment 2";
  } catch (const EArchiver& Error) {
    EXPECT_STREQ(Error.what(), "segment 2 is gone");
  }
  EXPECT_TRUE(Errors.empty());
  EXPECT_THROW(Reader.CheckIntegrity(), EArchiver);
}

struct TContinuationDamage {
  const char* Label;
  std::int64_t Position;  // in segment 2, whose continuation record starts at 273
};

class AContinuationOfAnotherFile : public SegmentReading, public ::testing::WithParamInterface<TContinuationDamage> {};

TEST_P(AContinuationOfAnotherFile, IsTheWrongNextSegment) {
  const std::uint8_t Byte = testing::ReadByteAt(SegmentName(2), GetParam().Position);
  testing::PatchByte(SegmentName(2), GetParam().Position, static_cast<std::uint8_t>(Byte ^ 0x5A));
  Reader.SetOptions(Reader.Options().Include(oMaintainFileDirectory));
  try {
    Reader.Open();
    ADD_FAILURE() << "listed a file continued by another";
  } catch (const EArchiver& Error) {
    EXPECT_STREQ(Error.what(), kWrongNextSegment);
  }

  TArchiver Extractor;
  Extractor.SetLanguage(lgEnglish);
  Extractor.SetFileName(ArchiveName);
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Extractor, Errors);
  TTempFolder Destination;
  Extractor.SetExtractPath(Destination.Path().string());
  // Reported for the file; the walk cannot go on past the broken chain.
  EXPECT_THROW(Extractor.ExtractFiles(), EArchiver);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "big.bin");
  EXPECT_EQ(Errors[0].Message, kWrongNextSegment);
  EXPECT_EQ(testing::RegularFilesBelow(Destination.Path().string()), std::set<std::string>{"first.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, AContinuationOfAnotherFile,
                         // a byte of "big.bin"; a mantissa byte of the date that a double keeps
                         ::testing::Values(TContinuationDamage{"Name", 273 + 4},
                                           TContinuationDamage{"Date", 273 + 4 + 7 + 5}),
                         [](const ::testing::TestParamInfo<TContinuationDamage>& Info) { return Info.param.Label; });

TEST_F(SegmentReading, ASegmentOneWithoutFinalTotalsSendsTheReaderToTheLast) {
  testing::RewriteHeader(ArchiveName, [](TArchiveHeader& Header) { Header.ArchiveInfo = Header.SegmentInfo; });
  Reader.Open();
  EXPECT_EQ(Reader.Header().Segment, 3);
  EXPECT_TRUE(Dialogs.Prompts.empty());
  ExpectExtractsEverything(Reader);
  EXPECT_EQ(Reader.Percent(), 100);
}

TEST_F(SegmentReading, ALaterSegmentRaisesAnOutdatedProgressTotal) {
  // Segment 1 claims a little more than it holds, far less than the archive.
  testing::RewriteHeader(ArchiveName, [](TArchiveHeader& Header) {
    Header.ArchiveInfo.CompressedSize = Header.SegmentInfo.CompressedSize + 1;
  });
  Reader.CheckIntegrity();
  EXPECT_EQ(Reader.Percent(), 100);  // the last segment's header told the real total
}

// ---------------------------------------------------------------- disk prompt

class TDiskPromptProbe : public TArchiver {
 public:
  using TArchiver::AskForSegmentDisk;
};

TEST_F(SegmentReading, ADiskAnswerIsTheDriveAskedAboutOrAMountedDirectory) {
  TDiskPromptProbe Probe;
  Probe.SetFileName(ArchiveName);
  Probe.Open();
  const std::string Drive = Probe.NameParts().Drive;
  const std::string MountAnswer = Drive.empty() ? "/" : Drive;
  // The disk is "inserted" with the last answer; until then the drive asked
  // about, given back as it was or as an empty answer, is looked at again.
  const std::string Away = MoveSegment(2, "away");
  std::deque<std::string> Answers = {Drive, "", MountAnswer};
  std::vector<std::string> Offered;
  Probe.OnInsertDisk = [&](TArchiverRoot&, std::int32_t Segment, std::string& Answer) {
    EXPECT_EQ(Segment, 2);
    Offered.push_back(Answer);
    if (Answers.size() == 1) std::filesystem::rename(Away, SegmentName(2));
    Answer = Answers.front();
    Answers.pop_front();
  };
  Probe.AskForSegmentDisk(2);
  EXPECT_EQ(Offered, std::vector<std::string>(3, Drive));
  EXPECT_EQ(Probe.FileName(), SegmentName(2));
}

TEST_F(SegmentReading, ADiskAnswerThatIsNoMountedDirectoryIsNoValidDrive) {
  TDiskPromptProbe Probe;
  Probe.SetFileName(ArchiveName);
  Probe.Open();
  for (const std::string& Answer : {std::string("B:"), std::string("relative/folder"), Scratch.Path().string()}) {
    SCOPED_TRACE(Answer);
    int Calls = 0;
    Probe.OnInsertDisk = [&](TArchiverRoot&, std::int32_t, std::string& Value) {
      ++Calls;
      Value = Answer;
    };
    try {
      Probe.AskForSegmentDisk(2);
      ADD_FAILURE() << "taken";
    } catch (const EInvalidDrive& Error) {
      EXPECT_STREQ(Error.what(), "Not a valid drive ID");
    }
    EXPECT_EQ(Calls, 1);
  }
}

}  // namespace
}  // namespace zindora
