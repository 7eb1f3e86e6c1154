// Writing segmented archives: where segments end, what their headers,
// continuation records and totals hold, the limits of MaxSegmentSize and
// ReserveSpace, and an archive that stays whole when a segment cannot be
// made.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>

#include "segment_test_support.h"
#include "support/drives.h"

namespace zindora {
namespace {

using testing::ReadArchiveImage;
using testing::TArchiveImage;
using testing::TEntryImage;
using testing::TSegmentedArchiveTest;
using testing::TSourceFile;
using testing::TTempFolder;

// The exact text of the EArchiver that SetMaxSegmentSize throws when it refuses a size; the table
// test compares what() against it character by character, so any change of wording must be made
// here too.
constexpr const char* kTooSmall = "Maximum size of a Segment is too small (property MaxSegmentSize)";

// Images come back in the order of Files; given SegmentFiles(), index i holds segment i + 1, and
// the tests index headers that way.
std::vector<TArchiveImage> ImagesOf(const std::vector<std::string>& Files) {
  std::vector<TArchiveImage> Images;
  for (const std::string& File : Files) Images.push_back(ReadArchiveImage(File));
  return Images;
}

// Adds up what the header of a segment says about the entries it holds.
TArchiveInfo SumOfParts(const TArchiveImage& Image) {
  // Every record counts as one file, even when it is only one part of a file that spans segments,
  // and only part sizes are summed. The result therefore describes this one segment, which is what
  // its header's SegmentInfo is expected to hold.
  TArchiveInfo Sum;
  for (const TEntryImage& Entry : Image.Entries) {
    ++Sum.FileCount;
    Sum.Size += Entry.Entry.PartSize;
    Sum.CompressedSize += Entry.Entry.PartCompressedSize;
  }
  return Sum;
}

using SegmentWriting = TSegmentedArchiveTest;

// The three default sources are written with 65536-byte blocks into segments of at most 727040
// bytes, and every file and record is then checked against the layout the format requires.
TEST_F(SegmentWriting, ABigFileSpansSegmentsLaidOutAsTheFormatSays) {
  std::vector<TFileEntry> Added;
  {
    TArchiver Writer;
    ConfigureWriter(Writer);
    // Each entry the writer reports is copied, so the test can later see which record the writer
    // named for each file.
    Writer.OnFileAdded = [&](TArchiverRoot&, const TFileEntry& Entry) { Added.push_back(Entry); };
    AddSources(Writer, testing::DefaultSourceFiles());
    Writer.Close();
  }
  const std::vector<std::string> Files = SegmentFiles();
  // 2'000'000 bytes cannot fit in two segments of 727040 bytes each (1'454'080 in all), so at
  // least three segment files must exist.
  ASSERT_GE(Files.size(), 3u);
  EXPECT_EQ(Files[1], Scratch / "base-002.diz");
  EXPECT_EQ(Files[2], Scratch / "base-003.diz");
  const std::vector<TArchiveImage> Images = ImagesOf(Files);
  const TArchiveHeader& First = Images.front().Header;
  const TArchiveHeader& Last = Images.back().Header;

  std::vector<const TEntryImage*> BigParts;
  // Pointers into Images are kept in BigParts; this is sound because Images is const and never
  // grows after this point.
  for (std::size_t Index = 0; Index < Images.size(); ++Index) {
    const TArchiveImage& Image = Images[Index];
    const TArchiveHeader& Header = Image.Header;
    SCOPED_TRACE(Files[Index]);
    // A segment may reach the maximum but never pass it. EndOfData equal to the file size means
    // nothing lies after the data.
    EXPECT_LE(Image.FileSize, kMaxSegmentSize);
    EXPECT_EQ(Header.EndOfData, Image.FileSize);
    EXPECT_EQ(Header.Segment, Index + 1);
    EXPECT_EQ(Header.ArchiveID, First.ArchiveID);
    EXPECT_EQ(Header.BlockSize, kBlockSize);
    EXPECT_EQ(Header.Version, 1);
    // Only the segment with the highest number may carry afFinalSegment; a reader relies on it to
    // stop looking for more files.
    EXPECT_EQ(Header.ArchiveFlags.Contains(afFinalSegment), Index + 1 == Images.size());
    EXPECT_EQ(Header.ArchiveFlags.Contains(afCompressed), First.ArchiveFlags.Contains(afCompressed));
    // Each header's SegmentInfo must count only what lies in its own segment.
    EXPECT_EQ(Header.SegmentInfo, SumOfParts(Image));
    for (const TEntryImage& Entry : Image.Entries) {
      // A record's Offset must be where the record actually sits in its own segment file.
      EXPECT_EQ(Entry.Entry.Offset, Entry.Position);
      if (Entry.Entry.Name == "big.bin") BigParts.push_back(&Entry);
    }
  }

  // big.bin: one part per segment, each with blocks, chained by PartStart;
  // a continuation comes first in its segment, a part that goes on last.
  ASSERT_EQ(BigParts.size(), Images.size());
  std::string Data;
  std::int32_t Start = 0;
  // Start follows the uncompressed bytes of big.bin taken so far, and Stored follows its
  // compressed bytes.
  std::int32_t Stored = 0;
  for (std::size_t Part = 0; Part < BigParts.size(); ++Part) {
    const TFileEntry& Entry = BigParts[Part]->Entry;
    const bool IsLast = Part + 1 == BigParts.size();
    SCOPED_TRACE("part " + std::to_string(Part + 1));
    // Every part keeps Segment 1, the segment where big.bin began, not the segment where the part
    // lies.
    EXPECT_EQ(Entry.Segment, 1);
    // PartStart chains the parts: the first starts at 0 and each later one at the sum of the
    // PartSize values before it.
    EXPECT_EQ(Entry.PartStart, Start);
    EXPECT_GT(Entry.PartSize, 0);
    EXPECT_EQ(Entry.Size, 2'000'000);
    EXPECT_EQ(Entry.Date, BigParts[0]->Entry.Date);
    EXPECT_EQ(Entry.Attr, BigParts[0]->Entry.Attr);
    // efLastPart marks only the closing part; a reader that finds a part without it goes on to the
    // next segment.
    EXPECT_EQ(Entry.Flags, (IsLast ? TFileEntryFlags{efFile, efLastPart} : TFileEntryFlags{efFile}));
    if (Part > 0) {
      // HeaderSizeOf(First) is taken as the header size for every segment, so a continuation must
      // sit straight after its segment's header.
      EXPECT_EQ(BigParts[Part]->Position, HeaderSizeOf(First)) << "a continuation comes first";
    }
    if (!IsLast) {
      // The pointers are compared by address: the part that goes on must be the very last record
      // of its segment.
      EXPECT_EQ(&Images[Part].Entries.back(), BigParts[Part]) << "a part that goes on ends its segment";
    }
    Start += Entry.PartSize;
    Stored += Entry.PartCompressedSize;
    // Records before the last hold the running total, the last the whole.
    EXPECT_EQ(Entry.CompressedSize, Stored);
    // Each part is decoded block by block on its own. Their concatenation must rebuild the source
    // file exactly.
    Data += testing::PlainData(*BigParts[Part], kBlockSize);
  }
  EXPECT_TRUE(Data == Contents["big.bin"]);

  // The last header has the final totals, segment 1 a copy of them; middle
  // segments keep the totals of the files complete when they were closed.
  const TArchiveInfo Final{3,
                           static_cast<double>(Contents["first.txt"].size() + 2'000'000 + Contents["last.txt"].size()),
                           static_cast<double>(Stored + Images.front().Entries.front().Entry.CompressedSize +
                                               Images.back().Entries.back().Entry.CompressedSize)};
  // The final totals are 3 files; the plain sizes of first.txt, big.bin and last.txt; and Stored
  // plus the compressed sizes of first.txt (first record of segment 1) and last.txt (last record
  // of the last segment).
  EXPECT_EQ(Last.ArchiveInfo, Final);
  EXPECT_EQ(First.ArchiveInfo, Final);
  const TFileEntry& FirstFile = Images.front().Entries.front().Entry;
  // Middle segments were closed while big.bin was still open, so they count first.txt alone: 1
  // file with first.txt's sizes.
  for (std::size_t Index = 1; Index + 1 < Images.size(); ++Index)
    EXPECT_EQ(Images[Index].Header.ArchiveInfo,
              (TArchiveInfo{1, static_cast<double>(FirstFile.Size), static_cast<double>(FirstFile.CompressedSize)}));

  // OnFileAdded names each file by its first record.
  ASSERT_EQ(Added.size(), 3u);
  // Added[1] is big.bin, named by its first part: segment 1, at that part's position.
  EXPECT_EQ(Added[1].Segment, 1);
  EXPECT_EQ(Added[1].Offset, BigParts[0]->Position);
  // last.txt began in the last segment, so its Segment equals the number of segment files.
  EXPECT_EQ(Added[2].Segment, Images.size());

  // Read back as a whole: listed once per file, checked, extracted.
  TArchiver Reader;
  OpenWithFileList(Reader);
  // A reader lists big.bin once, not once per part.
  ASSERT_EQ(Reader.FileCount(), 3);
  EXPECT_EQ(Reader.Files(1).Entry.Segment, 1);
  EXPECT_EQ(Reader.Files(1).Entry.Offset, BigParts[0]->Position);
  // The listed compressed size is the whole file's, as the last part's running total gives it.
  EXPECT_EQ(Reader.Files(1).Entry.CompressedSize, Stored);
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Reader, Errors);
  // Integrity is checked across all segment files with every error recorded; none may occur, and
  // progress must end at 100.
  Reader.CheckIntegrity();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Reader.Percent(), 100);
  ExpectExtractsEverything(Reader);
}

// With oNoSpanning the maximum segment size is ignored. The whole archive stays in one file larger
// than 727040 bytes.
TEST_F(SegmentWriting, WithoutSpanningOneFileTakesEverything) {
  WriteSegmented(testing::DefaultSourceFiles(), kBlockSize, kMaxSegmentSize, TOptions{oNoSpanning});
  EXPECT_EQ(SegmentFiles().size(), 1u);
  EXPECT_GT(std::filesystem::file_size(ArchiveName), static_cast<std::uintmax_t>(kMaxSegmentSize));
}

// Accepted tells whether SetMaxSegmentSize must take MaxSegmentSize for the given BlockSize or
// refuse it.
struct TSizeLimitCase {
  std::int32_t BlockSize;
  std::int32_t MaxSegmentSize;
  bool Accepted;
};

class MaxSegmentSizeLimit : public ::testing::TestWithParam<TSizeLimitCase> {};

// The rule under test is a minimum of three blocks, or 0 for no limit. For 65536-byte blocks,
// 196608 is taken and 196607 refused; for 1024-byte blocks, 3072 is taken and 3071 refused.
TEST_P(MaxSegmentSizeLimit, IsThreeBlocksOrNoLimitAtAll) {
  TArchiver Archive;
  Archive.SetLanguage(lgEnglish);
  Archive.SetBlockSize(GetParam().BlockSize);
  // A valid size is set first, so that a refused value can be shown to leave the old value in
  // place.
  Archive.SetMaxSegmentSize(1'000'000);
  if (GetParam().Accepted) {
    Archive.SetMaxSegmentSize(GetParam().MaxSegmentSize);
    EXPECT_EQ(Archive.MaxSegmentSize(), GetParam().MaxSegmentSize);
    return;
  }
  // A refusal must throw an EArchiver with kTooSmall; returning normally is a failure of its own.
  try {
    Archive.SetMaxSegmentSize(GetParam().MaxSegmentSize);
    ADD_FAILURE() << "accepted " << GetParam().MaxSegmentSize;
  } catch (const EArchiver& Error) {
    EXPECT_STREQ(Error.what(), kTooSmall);
  }
  EXPECT_EQ(Archive.MaxSegmentSize(), 1'000'000);
}

INSTANTIATE_TEST_SUITE_P(Table, MaxSegmentSizeLimit,
                         ::testing::Values(TSizeLimitCase{65536, 3 * 65536 - 1, false},
                                           TSizeLimitCase{65536, 3 * 65536, true}, TSizeLimitCase{65536, 0, true},
                                           TSizeLimitCase{1024, 3071, false}, TSizeLimitCase{1024, 3072, true}));

// FirstSegmentLimit is the most that segment 1 may hold once ReserveSpace is kept free in it.
struct TReserveCase {
  std::int32_t ReserveSpace;
  std::int64_t FirstSegmentLimit;
};

class ReserveSpace : public TSegmentedArchiveTest, public ::testing::WithParamInterface<TReserveCase> {};

// The reserve keeps room only in segment 1. Segment 2 is expected to grow past that limit while
// every file still stays within the maximum.
TEST_P(ReserveSpace, KeepsRoomInSegmentOneUpToThreeQuartersOfTheMaximum) {
  TArchiver Writer;
  ConfigureWriter(Writer);
  Writer.SetReserveSpace(GetParam().ReserveSpace);
  AddSources(Writer, testing::DefaultSourceFiles());
  Writer.Close();
  const std::vector<std::string> Files = SegmentFiles();
  ASSERT_GE(Files.size(), 3u);
  EXPECT_LE(static_cast<std::int64_t>(std::filesystem::file_size(Files[0])), GetParam().FirstSegmentLimit);
  // The next segment is not held back: it fills up further.
  EXPECT_GT(static_cast<std::int64_t>(std::filesystem::file_size(Files[1])), GetParam().FirstSegmentLimit);
  for (const std::string& File : Files) EXPECT_LE(std::filesystem::file_size(File), kMaxSegmentSize) << File;
  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  // The reader is given only the name; ExtractFiles opens the archive itself.
  ExpectExtractsEverything(Reader);
}

// 727040 − 100'000 = 627040. A reserve of 600'000 is more than three quarters of the maximum, so
// only 545280 is kept, leaving 181760 bytes.
INSTANTIATE_TEST_SUITE_P(Table, ReserveSpace,
                         ::testing::Values(TReserveCase{100'000, 727040 - 100'000},
                                           // above 0.75 x 727040 = 545280 only that much is kept
                                           TReserveCase{600'000, 727040 - 545280}));

// a.bin fills segment 1 (3072 bytes) up to 677 - Tail bytes; what b's
// record and first block need (145 and 508 bytes) does not fit there.
struct TMoveCase {
  // The label becomes the test name's suffix and names which piece fails to fit.
  const char* Label;
  // Tail is how many bytes a.bin has beyond its two full 1024-byte blocks; it also sets the size
  // of a.bin's third block.
  std::size_t Tail;
};

class ARecordThatDoesNotFit : public TSegmentedArchiveTest, public ::testing::WithParamInterface<TMoveCase> {};

// The 96 b's make b's record 145 bytes long, so the space left in segment 1 decides whether the
// record fits.
TEST_P(ARecordThatDoesNotFit, MovesWholeIntoTheNextSegment) {
  const std::string LongName = std::string(96, 'b') + ".bin";
  std::vector<TFileEntry> Added;
  TArchiver Writer;
  // 3072 is three 1024-byte blocks, the smallest segment size allowed for this block size.
  ConfigureWriter(Writer, 1024, 3072);
  Writer.OnFileAdded = [&](TArchiverRoot&, const TFileEntry& Entry) { Added.push_back(Entry); };
  AddSources(Writer, {{"a.bin", testing::Noise(2048 + GetParam().Tail, 1)}, {LongName, testing::Noise(500, 2)}});
  Writer.Close();

  const std::vector<std::string> Files = SegmentFiles();
  ASSERT_EQ(Files.size(), 2u);
  const TArchiveImage First = ReadArchiveImage(Files[0]);
  const TArchiveImage Second = ReadArchiveImage(Files[1]);
  ASSERT_EQ(First.Names(), std::vector<std::string>{"a.bin"});
  // The header takes 273 bytes and a.bin's record 50, then two full blocks of 1024 + 8 bytes and a
  // tail of Tail + 8. With Tail 600 the data ends at 2995, leaving 77 bytes, too few for the
  // 145-byte record. With Tail 400 it ends at 2795, leaving 277: the record fits, but record and
  // first block together need 653.
  EXPECT_EQ(First.Header.EndOfData, 273 + 50 + 2 * 1032 + static_cast<std::int32_t>(GetParam().Tail) + 8);
  EXPECT_EQ(First.Header.SegmentInfo.FileCount, 1);
  ASSERT_EQ(Second.Names(), std::vector<std::string>{LongName});
  const TFileEntry& Moved = Second.Entries[0].Entry;
  EXPECT_EQ(Moved.Segment, 2);
  // 273 is straight after segment 2's header: the record moved there whole, with no part left
  // behind in segment 1.
  EXPECT_EQ(Moved.Offset, 273);
  EXPECT_EQ(Moved.PartStart, 0);
  EXPECT_EQ(Moved.PartSize, 500);
  EXPECT_EQ(Moved.Flags, (TFileEntryFlags{efFile, efLastPart}));
  ASSERT_EQ(Added.size(), 2u);
  EXPECT_EQ(Added[1].Segment, 2);
  EXPECT_EQ(Added[1].Offset, 273);

  TArchiver Reader;
  OpenWithFileList(Reader);
  ASSERT_EQ(Reader.FileCount(), 2);
  EXPECT_EQ(Reader.Files(1).Entry.Segment, 2);
  ExpectExtractsEverything(Reader);
}

// "EntryRecord" is the case where the record itself does not fit (Tail 600). "FirstBlock" is the
// case where the record fits but its first block does not (Tail 400).
INSTANTIATE_TEST_SUITE_P(Table, ARecordThatDoesNotFit,
                         ::testing::Values(TMoveCase{"EntryRecord", 600}, TMoveCase{"FirstBlock", 400}),
                         [](const ::testing::TestParamInfo<TMoveCase>& Info) { return Info.param.Label; });

// A second session appends to the last segment without opening a new one. Segment 1 gets a copy of
// the updated totals, now counting 4 files.
TEST_F(SegmentWriting, AddingLaterGoesOnInTheLastSegmentAndUpdatesSegmentOne) {
  WriteSegmented();
  const std::size_t SegmentsBefore = SegmentFiles().size();
  {
    TArchiver Writer;
    ConfigureWriter(Writer);
    AddSources(Writer, {{"after.txt", "added in a second session\n"}});
    Writer.Close();
  }
  const std::vector<std::string> Files = SegmentFiles();
  ASSERT_EQ(Files.size(), SegmentsBefore);
  EXPECT_EQ(ReadArchiveImage(Files.back()).Names().back(), "after.txt");
  EXPECT_EQ(ReadArchiveImage(Files[0]).Header.ArchiveInfo, ReadArchiveImage(Files.back()).Header.ArchiveInfo);
  EXPECT_EQ(ReadArchiveImage(Files[0]).Header.ArchiveInfo.FileCount, 4);
  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  ExpectExtractsEverything(Reader);
}

// A file that fails once it has moved on to a new segment is sealed where
// it stopped and counted: the open component lists it as a reader will.
TEST_F(SegmentWriting, AFileCutOffInALaterSegmentIsListedAsItIsCounted) {
  // With eaContinue the failure on big.bin does not stop the session, and last.txt is still added
  // after it.
  TArchiver Writer;
  ConfigureWriter(Writer);
  Writer.SetThreads(1);
  Writer.SetErrorAction(eaContinue);
  Writer.SetOptions(Writer.Options().Include(oMaintainFileDirectory));
  const std::string Big = Scratch.WriteFile("in/big.bin", testing::Noise(2'000'000, 7));
  // Each time the writer moves to a new segment, big.bin is cut to 800'000 bytes, so reading it
  // fails after it has already spanned into a later segment.
  Writer.OnSegmentChanged = [&](TArchiverRoot&) { std::filesystem::resize_file(Big, 800'000); };
  ASSERT_TRUE(
      Writer.AddFiles({Scratch.WriteFile("in/first.txt", "first"), Big, Scratch.WriteFile("in/last.txt", "last")}));
  std::vector<std::string> Listed;
  for (std::int32_t Index = 0; Index < Writer.FileCount(); ++Index) Listed.push_back(Writer.Files(Index).Entry.Name);
  // The writer's in-memory list must agree with the file count in its own header before Close.
  EXPECT_EQ(static_cast<std::int32_t>(Listed.size()), Writer.Header().ArchiveInfo.FileCount);
  Writer.Close();

  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  Reader.SetOptions(Reader.Options().Include(oMaintainFileDirectory));
  Reader.EnumerateFiles();
  std::vector<std::string> Read;
  for (std::int32_t Index = 0; Index < Reader.FileCount(); ++Index) Read.push_back(Reader.Files(Index).Entry.Name);
  EXPECT_EQ(Listed, Read);
  // The cut-off big.bin stays listed between the other two, in the order they were added.
  EXPECT_EQ(Read, (std::vector<std::string>{"first.txt", "big.bin", "last.txt"}));
}

// Every segment of the solid archive must respect the maximum size and carry afSolid.
TEST_F(SegmentWriting, ASolidArchiveIsSegmentedUnderItsOwnName) {
  // The inner archive is written without segments, the solid one with them.
  WriteSegmented(testing::DefaultSourceFiles(), kBlockSize, kMaxSegmentSize, TOptions{oCreateSolidArchives});
  const std::vector<std::string> Files = SegmentFiles();
  ASSERT_GE(Files.size(), 3u);
  for (const std::string& File : Files) {
    EXPECT_LE(std::filesystem::file_size(File), kMaxSegmentSize) << File;
    EXPECT_TRUE(ReadArchiveImage(File).Header.ArchiveFlags.Contains(afSolid)) << File;
  }
  // Nothing of the rebuild is left beside it.
  std::set<std::string> Names;
  // Only regular files are gathered, so the "in" folder of sources is left out. Any other file
  // left by the rebuild would break the equality.
  for (const auto& Item : std::filesystem::directory_iterator(Scratch.Path()))
    if (Item.is_regular_file()) Names.insert(Item.path().string());
  EXPECT_EQ(Names, std::set<std::string>(Files.begin(), Files.end()));
  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  ExpectExtractsEverything(Reader);
}

// A directory in the place of a segment file makes that segment impossible
// to create while a big file is being written.
struct TBlockedCase {
  // The label becomes the test name's suffix.
  const char* Label;
  // BlockedSegment is the number of the segment whose file name is taken by a directory.
  std::uint32_t BlockedSegment;
  // BigFileBeganInTheLastSegment is true when big.bin's first part lies in the segment that ends
  // up as the last one.
  bool BigFileBeganInTheLastSegment;
};

class ASegmentThatCannotBeCreated : public TSegmentedArchiveTest, public ::testing::WithParamInterface<TBlockedCase> {};

TEST_P(ASegmentThatCannotBeCreated, LeavesAWholeArchiveThatTakesFurtherFiles) {
  // A directory under the segment's name makes its creation fail with EISDIR, which the expected
  // message quotes.
  std::filesystem::create_directory(SegmentName(GetParam().BlockedSegment));
  std::vector<testing::TRecordedError> AddErrors;
  {
    TArchiver Writer;
    ConfigureWriter(Writer);
    testing::RecordErrors(Writer, AddErrors);
    AddSources(Writer, testing::DefaultSourceFiles());
    Writer.Close();
  }
  // Exactly one error is expected, raised on big.bin; first.txt and last.txt are added without
  // error.
  ASSERT_EQ(AddErrors.size(), 1u);
  EXPECT_EQ(AddErrors[0].Name, "big.bin");
  EXPECT_EQ(AddErrors[0].Message,
            "Can not create " + SegmentName(GetParam().BlockedSegment) + ": " + std::strerror(EISDIR));

  // The segment before the blocked one ends the archive.
  const TArchiveImage Last = ReadArchiveImage(SegmentName(GetParam().BlockedSegment - 1));
  EXPECT_TRUE(Last.Header.ArchiveFlags.Contains(afFinalSegment));
  EXPECT_EQ(Last.Names().back(), "last.txt");

  TArchiver Reader;
  Reader.SetFileName(ArchiveName);
  std::vector<testing::TRecordedError> ReadErrors;
  testing::RecordErrors(Reader, ReadErrors);
  TTempFolder Destination;
  Reader.SetExtractPath(Destination.Path().string());
  Reader.ExtractFiles();
  EXPECT_EQ(testing::ReadWholeFile(Destination / "first.txt"), Contents["first.txt"]);
  EXPECT_EQ(testing::ReadWholeFile(Destination / "last.txt"), Contents["last.txt"]);
  // With segment 2 blocked, big.bin began in segment 1, which is now the last, so its stored
  // blocks lie past EndOfData and the reader passes over it silently. With segment 3 blocked,
  // big.bin's parts in segments 1 and 2 remain, and the reader reports BadCRC.
  if (GetParam().BigFileBeganInTheLastSegment) {
    // Left out: its blocks lie beyond the data of its segment.
    EXPECT_TRUE(ReadErrors.empty());
  } else {
    // Its earlier parts could not be taken back: it ends short, as damage of its own.
    ASSERT_EQ(ReadErrors.size(), 1u);
    EXPECT_EQ(ReadErrors[0].Name, "big.bin");
    EXPECT_EQ(ReadErrors[0].Kind, "BadCRC");
  }
  // In both cases big.bin is not left in the destination.
  EXPECT_FALSE(std::filesystem::exists(Destination / "big.bin"));
}

INSTANTIATE_TEST_SUITE_P(Table, ASegmentThatCannotBeCreated,
                         ::testing::Values(TBlockedCase{"WhileTheFileBeganThere", 2, true},
                                           TBlockedCase{"AfterTheFileWentOn", 3, false}),
                         [](const ::testing::TestParamInfo<TBlockedCase>& Info) { return Info.param.Label; });

// ---------------------------------------------------------------- new disks

class TDiskProbe : public TArchiver {
 public:
  using TArchiver::CheckDrive;
  using TArchiver::ClearDisk;
  using TArchiver::NeedNewDisk;
  // This gives the test write access to the protected header, so a later segment can be set
  // without writing one.
  TArchiveHeader& MutableHeader() { return FHeader; }
};

TEST_F(SegmentWriting, ANewDiskAnswerThatIsNoMountedDirectoryIsNoValidDrive) {
  TDiskProbe Writer;
  Writer.SetFileName(ArchiveName);
  Writer.Open();
  const std::string Drive = Writer.NameParts().Drive;
  // With Segment set to 2, the writer asks the callback for segment 2's disk.
  Writer.MutableHeader().Segment = 2;
  // The answers are a drive letter, a relative path and an existing folder that is not a mount
  // point. NeedNewDisk must refuse each of them with EInvalidDrive after one call and keep the old
  // drive.
  for (const std::string& Answer : {std::string("B:"), std::string("relative/folder"), Scratch.Path().string()}) {
    SCOPED_TRACE(Answer);
    int Calls = 0;
    // Value arrives holding the current drive, and the callback overwrites it with the answer.
    Writer.OnNeedNewDisk = [&](TArchiverRoot&, std::int32_t Segment, std::string& Value) {
      EXPECT_EQ(Segment, 2);
      EXPECT_EQ(Value, Drive);
      ++Calls;
      Value = Answer;
    };
    EXPECT_THROW(Writer.NeedNewDisk(), EInvalidDrive);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Writer.NameParts().Drive, Drive);
  }
  // The drive asked about, given back, is taken: it has room.
  for (const std::string& Answer : {Drive, std::string()}) {
    Writer.OnNeedNewDisk = [&](TArchiverRoot&, std::int32_t, std::string& Value) { Value = Answer; };
    Writer.NeedNewDisk();
    EXPECT_EQ(Writer.NameParts().Drive, Drive);
    EXPECT_EQ(Writer.NameParts().Folder, SplitArchiveName(ArchiveName).Folder);
  }
}

// Takes every drive for a removable one.
class TRemovableDriveProbe : public TArchiver {
 public:
  // Every drive is reported as removable, so the removable-drive branches run on the scratch
  // folder.
  [[nodiscard]] bool IsRemovableDrive(const std::string&) const override { return true; }
};

TEST_F(SegmentWriting, EraseFirstDiskAsksForTheDiskOfANewArchiveOnARemovableDrive) {
  for (const bool EraseFirstDisk : {false, true}) {
    SCOPED_TRACE(EraseFirstDisk);
    TRemovableDriveProbe Writer;
    // Nothing may be cleared: the scratch volume is nobody's new disk.
    Writer.SetOptions(Writer.Options().Exclude(oEraseNewDisk).Set(oEraseFirstDisk, EraseFirstDisk));
    // Clearing must never be reached in either round.
    Writer.OnClearDisk = [](TArchiverRoot&, const std::string&) { ADD_FAILURE() << "cleared"; };
    std::vector<std::int32_t> Asked;
    Writer.OnNeedNewDisk = [&](TArchiverRoot&, std::int32_t Segment, std::string&) { Asked.push_back(Segment); };
    const std::string Name = Scratch / (EraseFirstDisk ? "first-disk.diz" : "no-question.diz");
    Writer.SetFileName(Name);
    Writer.Open();
    // A new archive asks for its first disk (segment 1) only when oEraseFirstDisk is set;
    // otherwise it asks nothing. Either way, the file is created as segment 1.
    EXPECT_EQ(Asked, EraseFirstDisk ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
    EXPECT_TRUE(std::filesystem::exists(Name));
    EXPECT_EQ(Writer.Header().Segment, 1);
  }
}

TEST_F(SegmentWriting, ClearingNeverTouchesTheRootOrAFixedVolume) {
  Scratch.WriteFile("keep.txt", "not to be erased");
  TDiskProbe Writer;
  // Erasing is on and confirmation is off, so any clear that got through the checks would go ahead
  // without asking.
  Writer.SetOptions(Writer.Options().Include(oEraseNewDisk).Exclude(oConfirmFileDeletion));
  Writer.SetFileName(ArchiveName);
  Writer.Open();
  int Cleared = 0;
  Writer.OnClearDisk = [&](TArchiverRoot&, const std::string&) { ++Cleared; };
  // The three drives tried are an empty name, the mount point that holds the scratch folder, and
  // the scratch folder itself. None of them may reach OnClearDisk.
  for (const std::string& Drive : {std::string(), MountPointOf(Scratch.Path().string()), Scratch.Path().string()})
    Writer.ClearDisk(Drive);
  // The mount point is still a valid drive; it is only the clearing that is refused.
  EXPECT_TRUE(Writer.CheckDrive(MountPointOf(Scratch.Path().string())));
  EXPECT_EQ(Cleared, 0);
  EXPECT_TRUE(std::filesystem::exists(Scratch / "keep.txt"));
}

}  // namespace
}  // namespace zindora
