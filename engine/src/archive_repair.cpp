// Repairing a damaged archive: finding its segments, walking their entry
// records with a scan that finds the next trustworthy record after damage,
// verifying each file's blocks and copying the block records of those that
// pass into the new archive.
#include "engine/archive_repair.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "block_pipeline.h"
#include "engine/archiver.h"
#include "engine/text_format.h"
#include "folder_listing.h"
#include "repair_output.h"
#include "scope_exit.h"
#include "support/block_crc.h"
#include "support/file_info.h"
#include "support/ole_time.h"
#include "support/stored_path.h"
#include "support/stream_io.h"

namespace zindora {

std::size_t TRepairReport::Count(TRepairOutcome Outcome) const {
  return static_cast<std::size_t>(
      std::count_if(Items.begin(), Items.end(), [&](const TRepairItem& Item) { return Item.Outcome == Outcome; }));
}

namespace detail {

namespace {

// The scan for the next entry record reads the data in windows of this
// size, overlapping by the longest record head so that none is cut.
constexpr std::int64_t kScanWindow = std::int64_t{1} << 20;
constexpr std::int64_t kScanOverlap = kEntrySizeWithoutName + kMaxStoredNameLength;

// A file, or the part of one, that cannot be copied.
class ERepairLoss : public std::exception {
 public:
  explicit ERepairLoss(TRepairCause Cause) : FCause(Cause) {}
  [[nodiscard]] const char* what() const noexcept override { return "file lost"; }
  [[nodiscard]] TRepairCause Cause() const { return FCause; }

 private:
  TRepairCause FCause;
};

// What a record read at a position is good for.
enum class TRecordCheck {
  Unreadable,  // no record: cut, an absurd name length, or not naming its own position
  Damaged,     // a record, but with fields no writer produces
  DataBeyond,  // sound, but its data runs past the segment's data
  Sound,
};

// The fields of a record that every writer keeps consistent.
bool HasSoundFields(const TFileEntry& Entry) {
  constexpr std::uint8_t kKnownFlags = 0x0F;
  return Entry.Size >= 0 && Entry.CompressedSize >= 0 && Entry.PartStart >= 0 && Entry.PartSize >= 0 &&
         Entry.PartCompressedSize >= 0 && (Entry.Flags.Bits() & ~kKnownFlags) == 0 &&
         std::int64_t{Entry.PartStart} + Entry.PartSize <= Entry.Size &&
         (Entry.PartSize == 0) == (Entry.PartCompressedSize == 0) &&
         (!Entry.Flags.Contains(efEmptyFolder) || Entry.Size == 0);
}

// A header read with the right signature can still hold fields no writer
// produces; then nothing it says (block size, data end, segments) is used.
bool HasSoundFields(const TArchiveHeader& Header) {
  constexpr std::uint8_t kKnownFlags = 0x1F;
  return Header.Version >= 0 && Header.Version <= kArchiveVersion && Header.BlockSize >= kMinBlockSize &&
         Header.BlockSize <= kMaxBlockSize && Header.EndOfData >= HeaderSizeOf(Header) &&
         (Header.ArchiveFlags.Bits() & ~kKnownFlags) == 0;
}

// The block size of a new archive that must read every block seen: the
// largest decoded block rounded up to a power of two, as writers choose
// them. Blocks that were not decoded hide their size: then the largest.
std::int32_t BlockSizeFor(std::int32_t LargestBlock, bool UndecodedBlocks) {
  if (UndecodedBlocks) return kMaxBlockSize;
  if (LargestBlock == 0) return kDefaultBlockSize;
  std::int32_t Size = kMinBlockSize;
  while (Size < LargestBlock) Size *= 2;
  return Size;
}

bool IsSameFile(const TFileEntry& Left, const TFileEntry& Right) {
  return Left.Name == Right.Name && Left.Size == Right.Size && Left.Date == Right.Date;
}

// Whether the bytes at Index of Window can start the record at relative
// position Relative: a sane name length, an Offset field naming Relative and
// sound fields, judged in memory before the record is read from the file
// (records of neighbouring positions overlap, so few positions get that far).
bool HasSoundHeadAt(const std::vector<std::uint8_t>& Window, std::size_t Index, std::int64_t Relative) {
  if (Index + 4 > Window.size()) return false;
  const auto NameLength = static_cast<std::int32_t>(LoadUInt32(&Window[Index]));
  if (NameLength <= 0 || NameLength > kMaxStoredNameLength) return false;
  // The fields after the name: Date, Attr, Segment, Offset, PartStart, Flags and the sizes.
  const std::size_t Fields = Index + 4 + static_cast<std::size_t>(NameLength);
  if (Fields + kEntrySizeWithoutName - 4 > Window.size()) return false;
  const auto Int32At = [&](std::size_t At) { return static_cast<std::int32_t>(LoadUInt32(&Window[Fields + At])); };
  TFileEntry Head;
  Head.Offset = Int32At(16);
  Head.PartStart = Int32At(20);
  Head.Flags = TFileEntryFlags::FromBits(Window[Fields + 24]);
  Head.Size = Int32At(25);
  Head.CompressedSize = Int32At(29);
  Head.PartSize = Int32At(33);
  Head.PartCompressedSize = Int32At(37);
  return Head.Offset == Relative && HasSoundFields(Head);
}

// The progress through one part's block records.
struct TPartCopy {
  std::int64_t Done = 0;   // record bytes taken
  std::int64_t Plain = 0;  // plain bytes they decoded to
};

// A file whose parts are being copied.
struct TPendingFile {
  TFileEntry First;
  std::int64_t Covered = 0;  // file bytes of the parts copied: the next part's PartStart
  std::int32_t BlocksVerified = 0;
  TRepairCause Unverified = TRepairCause::None;  // NoKey or KeyDoesNotFit once copied unverified
};

}  // namespace

// Reads the damaged archive with the component's own block decoding; it
// never writes to it.
class TRepairReader final : public TArchiver {
 public:
  explicit TRepairReader(const TArchiver& Settings);

  [[nodiscard]] TRepairReport Run(const std::string& Damaged, const std::string& Out,
                                  const std::function<void(const TRepairItem&)>& OnItem);

 protected:
  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override { return TArchiveOpenMode::ReadDenyWrite; }
  // A refused or empty key is asked for once: later encrypted files are
  // copied unverified without asking again.
  void RequestCryptKey() override;

 private:
  // ---- Header
  // Opens the file given; false when its header cannot be trusted, and
  // then FHeader holds what the walk assumes instead: one final segment of
  // the largest block size whose data runs to the end of the file.
  // Raises EArchiver when the file cannot be opened at all.
  [[nodiscard]] bool OpenGivenFile();
  // Where the segment's first entry record lies.
  [[nodiscard]] std::int64_t FirstRecordPosition();

  // ---- Segments
  // Every file beside Damaged with its base name whose header has
  // this archive's ArchiveID and BlockSize, by segment number; the name the
  // segment rule gives wins over copies. Ends at the first final segment.
  void FindSegments(const std::string& Damaged);
  // Opens segment Number; false when it is missing or unreadable now.
  [[nodiscard]] bool OpenSegment(std::uint16_t Number);
  void VisitSegment(std::uint16_t Number);
  void WalkSegment();

  // ---- Records
  [[nodiscard]] TRecordCheck CheckRecordAt(std::int64_t Position, TFileEntry& Entry, std::int64_t& RecordEnd);
  // A sound record whose first block record lies inside its part.
  [[nodiscard]] bool IsPlausibleAt(std::int64_t Position);
  // The next plausible record at or after From, else the end of the data.
  [[nodiscard]] std::int64_t FindNextRecord(std::int64_t From);
  // Handles the record at Position; returns where the walk goes on.
  [[nodiscard]] std::int64_t VisitRecord(std::int64_t Position, bool AtSegmentStart);
  [[nodiscard]] std::int64_t StartFile(const TFileEntry& Entry, std::int64_t RecordEnd);
  // Copies the part Part of the pending file whose blocks start at
  // DataStart; returns where the walk goes on.
  [[nodiscard]] std::int64_t ContinueFile(const TFileEntry& Part, std::int64_t DataStart);
  // The cause of a record whose data runs past the segment's data.
  [[nodiscard]] TRepairCause DataBeyondCause();

  // ---- Blocks
  void CopyPart(const TFileEntry& Part, std::int64_t DataStart);
  // The block records of FCurrentEntry's part from the stream's position,
  // verified (or, for a file copied unverified, checked in shape) and
  // appended to the output; one by one, or decoded by Pipeline's workers.
  void CopyBlocks(TPartCopy& Copy);
  void CopyBlocksInParallel(TBlockPipeline& Pipeline, TPartCopy& Copy);
  // Appends the record of RecordLength bytes at Source's position.
  void AppendRecord(TStream& Source, std::int64_t RecordLength, TPartCopy& Copy);
  // Reads the encrypted block record at the stream's position, checking
  // only its shape.
  void CheckBlockShape();
  // Notes the plain length of a block decoded; returns it.
  std::int32_t NoteBlock(std::int32_t PlainLength);

  // ---- Results
  void Report(TRepairItem Item);
  // Reports Entry lost, unless it is a later part of the file lost last.
  void LoseEntry(const TFileEntry& Entry, TRepairCause Cause);
  void LosePending(TRepairCause Cause);
  void KeepPending();
  void ShowFile(const TFileEntry& Entry);
  void Progress();

  std::map<std::uint16_t, std::string> FSegments;
  std::uint16_t FLastSegment = 0;
  std::uint16_t FSegmentNumber = 0;  // the segment being walked
  // Of the file given: every segment must have them.
  std::int32_t FArchiveID = 0;
  std::int32_t FBlockSize = 0;
  bool FHeaderTrusted = true;
  // What the blocks copied tell of the block size, for a header not trusted.
  std::int32_t FLargestBlock = 0;
  bool FUndecodedBlocks = false;
  std::unique_ptr<TRepairOutput> FOutput;
  // The bytes of the open segment from FWindowStart that the last scan
  // read (FWindowStart -1: none).
  std::vector<std::uint8_t> FWindow;
  std::int64_t FWindowStart = -1;
  std::optional<TPendingFile> FPending;
  TFileEntry FLastLost;
  bool FAfterMissingSegment = false;
  bool FKeyRefused = false;
  double FBytesBeforeSegment = 0;
  TRepairReport FReport;
  std::function<void(const TRepairItem&)> FOnItem;
};

TRepairReader::TRepairReader(const TArchiver& Settings) {
  Assign(Settings);
  OnRequestCryptKey = Settings.OnRequestCryptKey;
  OnFileProgress = Settings.OnFileProgress;
  OnShowTiming = Settings.OnShowTiming;
  OnDisplayMessage = Settings.OnDisplayMessage;
  OnAddToLog = Settings.OnAddToLog;
  OnStartOperation = Settings.OnStartOperation;
  OnFinishOperation = Settings.OnFinishOperation;
  OnGetSignature = Settings.OnGetSignature;
  OnUncompressBlock = Settings.OnUncompressBlock;
  OnDecryptBlock = Settings.OnDecryptBlock;
  // Nothing that would write to the damaged archive or walk it on its own.
  TOptions ReaderOptions = Options();
  ReaderOptions.Exclude(oCreateReadOnly).Exclude(oMaintainFileDirectory).Exclude(oEnumerateAfterOpen);
  ReaderOptions.Exclude(oOpenSingleSegment);
  SetOptions(ReaderOptions);
}

void TRepairReader::RequestCryptKey() {
  if (FKeyRefused) return;
  try {
    TArchiver::RequestCryptKey();
  } catch (const EAbort&) {
    FCryptKey.clear();  // a cancelled prompt: no key, the files go along encrypted
  }
  FKeyRefused = FCryptKey.empty();
}

TRepairReport TRepairReader::Run(const std::string& Damaged, const std::string& Out,
                                 const std::function<void(const TRepairItem&)>& OnItem) {
  FOnItem = OnItem;
  FReport = TRepairReport{};
  FPending.reset();
  FLastLost = TFileEntry{};
  FKeyRefused = false;
  FAfterMissingSegment = false;
  FBytesBeforeSegment = 0;
  FLargestBlock = 0;
  FUndecodedBlocks = false;
  StoreFileName(Damaged);
  FNameSegment = 1;
  FHeaderTrusted = OpenGivenFile();
  detail::CleanUpAfter(
      [&] {
        FReport.HeaderDamaged = !FHeaderTrusted;
        FReport.Solid = FHeader.ArchiveFlags.Contains(afSolid);
        FindSegments(Damaged);
        FOutput = std::make_unique<TRepairOutput>(Out, FHeader, GetSignature(), Messages());
        FOperation = opCheckingIntegrity;
        RunInBracket([&] {
          for (const auto& Segment : FSegments) FBytesToProcess += static_cast<double>(FileSizeOf(Segment.second));
          for (std::uint32_t Number = 1; Number <= FLastSegment; ++Number)
            VisitSegment(static_cast<std::uint16_t>(Number));
          // The archive ends before the file does.
          if (FPending) LosePending(TRepairCause::MissingSegment);
          FReport.BlockSize = FHeaderTrusted ? FHeader.BlockSize : BlockSizeFor(FLargestBlock, FUndecodedBlocks);
          FOutput->SetBlockSize(FReport.BlockSize);
          FOutput->Commit();
        });
      },
      [&] {
        FOutput.reset();
        CloseArchiveFile();
      });
  return std::move(FReport);
}

// ---------------------------------------------------------------- header

bool TRepairReader::OpenGivenFile() {
  try {
    OpenArchiveFile();
    if (HasSoundFields(FHeader)) return true;
  } catch (const EGeneralError&) {
    // A bad signature or version; a file that cannot be opened fails again below.
  }
  CloseArchiveFile();
  DetectSFX(FileName());
  FStream = OpenFile(FileName(), TArchiveOpenMode::ReadDenyWrite);
  TArchiveHeader Assumed;
  Assumed.Signature = GetSignature();
  Assumed.ArchiveID = TickCount();
  // Every block a writer makes fits; the new archive gets the size learnt.
  Assumed.BlockSize = kMaxBlockSize;
  Assumed.EndOfData = static_cast<std::int32_t>(
      std::min<std::int64_t>(FStream->Size() - EffectiveStartOffset(), std::numeric_limits<std::int32_t>::max()));
  Assumed.Segment = 1;
  Assumed.ArchiveFlags = TArchiveFlags{afFinalSegment, afCompressed};
  FHeader = Assumed;
  return false;
}

std::int64_t TRepairReader::FirstRecordPosition() {
  const std::int64_t Start = EffectiveStartOffset();
  if (FHeaderTrusted) return Start + GetHeaderSize();
  // The comment's length, the header's last field, may have survived the
  // damage: it names where the records begin when a record starts there.
  // Otherwise the walk starts right after the fixed fields, and its scan
  // finds the first record, reporting the bytes before it as damaged.
  const std::int64_t Fixed = Start + kHeaderSizeWithoutComment;
  if (Fixed > SegmentDataEnd()) return SegmentDataEnd();
  FStream->SetPosition(Fixed - 4);
  const std::int64_t AfterComment = Fixed + ReadInt32(*FStream);
  if (AfterComment > Fixed && (AfterComment == SegmentDataEnd() || IsPlausibleAt(AfterComment))) return AfterComment;
  return Fixed;
}

// ---------------------------------------------------------------- segments

void TRepairReader::FindSegments(const std::string& Damaged) {
  const TArchiveHeader Given = FHeader;
  FArchiveID = Given.ArchiveID;
  FBlockSize = Given.BlockSize;
  if (!FHeaderTrusted) {
    // Without a header the file given is all there is: other files cannot
    // be told to belong to it.
    FSegments = {{std::uint16_t{1}, Damaged}};
    FLastSegment = 1;
    return;
  }
  const std::uint16_t GivenNumber = std::max<std::uint16_t>(Given.Segment, 1);
  const TArchiveNameParts Parts = SplitArchiveName(Damaged);
  FSegments = {{GivenNumber, Damaged}};
  std::map<std::uint16_t, bool> Final = {{GivenNumber, Given.ArchiveFlags.Contains(afFinalSegment)}};
  const std::string Folder = Parts.Drive + Parts.Folder;
  std::vector<TFolderEntry> Entries;
  if (ListFolder(Folder.empty() ? "." : Folder, Entries)) {
    for (const TFolderEntry& Entry : Entries) {
      const std::string Name = Folder + Entry.Name;
      TArchiveHeader Candidate;
      if (Entry.Kind != TFolderEntryKind::File || Name == Damaged ||
          SplitArchiveName(Name).BaseName != Parts.BaseName || !IsSegmentOf(Name, Candidate) ||
          Candidate.BlockSize != Given.BlockSize || Candidate.Segment == 0)
        continue;
      const auto [Place, Added] = FSegments.emplace(Candidate.Segment, Name);
      if (!Added && Place->second != Damaged && Name == SegmentFileName(Parts, Candidate.Segment)) Place->second = Name;
      if (Added || Place->second == Name) Final[Candidate.Segment] = Candidate.ArchiveFlags.Contains(afFinalSegment);
    }
  }
  FLastSegment = FSegments.rbegin()->first;
  const auto FirstFinal = std::find_if(Final.begin(), Final.end(), [](const auto& Item) { return Item.second; });
  if (FirstFinal != Final.end()) FLastSegment = FirstFinal->first;
}

bool TRepairReader::OpenSegment(std::uint16_t Number) {
  const auto Found = FSegments.find(Number);
  if (Found == FSegments.end()) return false;
  // A file whose header is not trusted stays open as it was opened.
  if (!FHeaderTrusted) return true;
  CloseArchiveFile();
  StoreFileName(Found->second);
  FNameSegment = Number;
  try {
    OpenArchiveFile();
  } catch (const EGeneralError&) {
    return false;  // gone or changed since it was found: as good as missing
  }
  // The number was checked when it was found (the file given keeps its own,
  // whatever its header says).
  return FHeader.ArchiveID == FArchiveID && FHeader.BlockSize == FBlockSize;
}

void TRepairReader::VisitSegment(std::uint16_t Number) {
  FSegmentNumber = Number;
  FWindowStart = -1;
  if (!OpenSegment(Number)) {
    if (FPending) LosePending(TRepairCause::MissingSegment);
    TRepairItem Missing;
    Missing.Outcome = TRepairOutcome::Lost;
    Missing.Cause = TRepairCause::MissingSegment;
    Missing.Segment = Number;
    Report(Missing);
    FAfterMissingSegment = true;
    return;
  }
  WalkSegment();
  FAfterMissingSegment = false;
  FBytesBeforeSegment += static_cast<double>(FStream->Size());
}

void TRepairReader::WalkSegment() {
  std::int64_t Position = FirstRecordPosition();
  bool AtSegmentStart = true;
  while (Position < SegmentDataEnd()) {
    FStream->SetPosition(Position);
    Progress();
    Position = VisitRecord(Position, AtSegmentStart);
    AtSegmentStart = false;
  }
  // A file that goes on needs a next segment whose first record continues it.
  if (FPending && (AtSegmentStart || FHeader.ArchiveFlags.Contains(afFinalSegment)))
    LosePending(AtSegmentStart ? TRepairCause::BrokenContinuation : TRepairCause::Truncated);
}

// ---------------------------------------------------------------- records

TRecordCheck TRepairReader::CheckRecordAt(std::int64_t Position, TFileEntry& Entry, std::int64_t& RecordEnd) {
  FStream->SetPosition(Position);
  try {
    Entry = ReadEntryRecord(*FStream);
  } catch (const EStreamError&) {
    return TRecordCheck::Unreadable;
  }
  RecordEnd = FStream->Position();
  if (RecordEnd > SegmentDataEnd() || Entry.Name.empty() || Entry.Offset != Position - EffectiveStartOffset())
    return TRecordCheck::Unreadable;
  if (!HasSoundFields(Entry)) return TRecordCheck::Damaged;
  if (RecordEnd + Entry.PartCompressedSize > SegmentDataEnd()) return TRecordCheck::DataBeyond;
  return TRecordCheck::Sound;
}

bool TRepairReader::IsPlausibleAt(std::int64_t Position) {
  TFileEntry Entry;
  std::int64_t RecordEnd = 0;
  if (CheckRecordAt(Position, Entry, RecordEnd) != TRecordCheck::Sound) return false;
  if (Entry.PartCompressedSize == 0) return true;
  if (Entry.PartCompressedSize <= kBlockRecordHeadSize) return false;
  std::uint8_t Head[kBlockRecordHeadSize];
  FStream->ReadBuffer(Head, sizeof Head);
  const TBlockLength Length = UnpackBlockLength(static_cast<std::int32_t>(LoadUInt32(Head)));
  return Length.Length > 0 && Length.Length <= static_cast<std::int32_t>(FSourceBuffer.size()) &&
         std::int64_t{Length.Length} + kBlockRecordHeadSize <= Entry.PartCompressedSize;
}

std::int64_t TRepairReader::FindNextRecord(std::int64_t From) {
  const std::int64_t End = SegmentDataEnd();
  for (std::int64_t Position = From; Position < End;) {
    // Scans that follow each other closely share one window, so that
    // damage every few bytes still costs one read per window.
    const auto WindowEnd = [&] { return FWindowStart + static_cast<std::int64_t>(FWindow.size()); };
    const auto LastCandidate = [&] { return WindowEnd() == End ? End : WindowEnd() - kScanOverlap; };
    if (FWindowStart < 0 || Position < FWindowStart || Position >= LastCandidate()) {
      FWindowStart = Position;
      FWindow.resize(static_cast<std::size_t>(std::min(kScanWindow + kScanOverlap, End - Position)));
      FStream->SetPosition(Position);
      FStream->ReadBuffer(FWindow.data(), FWindow.size());
    }
    for (const std::int64_t Last = LastCandidate(); Position < Last; ++Position) {
      const auto Index = static_cast<std::size_t>(Position - FWindowStart);
      if (HasSoundHeadAt(FWindow, Index, Position - EffectiveStartOffset()) && IsPlausibleAt(Position)) return Position;
    }
    FStream->SetPosition(Position);
    Progress();
  }
  return End;
}

TRepairCause TRepairReader::DataBeyondCause() {
  // A file shorter than its header says was cut; otherwise the record lies.
  return FStream->Size() < EffectiveStartOffset() + std::int64_t{FHeader.EndOfData} ? TRepairCause::Truncated
                                                                                    : TRepairCause::DamagedEntryRecord;
}

std::int64_t TRepairReader::VisitRecord(std::int64_t Position, bool AtSegmentStart) {
  TFileEntry Entry;
  std::int64_t RecordEnd = Position;
  const TRecordCheck Check = CheckRecordAt(Position, Entry, RecordEnd);
  Entry.Segment = FSegmentNumber;  // where it lies, for the report
  const bool HasRecord = Check == TRecordCheck::Sound || Check == TRecordCheck::DataBeyond;
  if (AtSegmentStart && FPending) {
    // Only the segment's first record can continue the file left pending.
    if (HasRecord && IsSameFile(Entry, FPending->First) && Entry.PartStart == FPending->Covered) {
      if (Check == TRecordCheck::Sound) return ContinueFile(Entry, RecordEnd);
      LosePending(DataBeyondCause());
      return FindNextRecord(RecordEnd);
    }
    LosePending(TRepairCause::BrokenContinuation);
  }
  switch (Check) {
    case TRecordCheck::Unreadable:
    case TRecordCheck::Damaged: {
      const std::int64_t Next = FindNextRecord(Position + 1);
      const std::int64_t Relative = Position - EffectiveStartOffset();
      if (Check == TRecordCheck::Damaged) {
        LoseEntry(Entry, TRepairCause::DamagedEntryRecord);
      } else {
        TRepairItem Area;
        Area.Outcome = TRepairOutcome::Lost;
        Area.Cause = TRepairCause::DamagedArea;
        Area.Segment = FSegmentNumber;
        Area.Offset = Relative;
        Area.Length = Next - Position;
        Report(Area);
      }
      return Next;
    }
    case TRecordCheck::DataBeyond:
      LoseEntry(Entry, DataBeyondCause());
      return FindNextRecord(RecordEnd);
    case TRecordCheck::Sound:
      break;
  }
  if (Entry.PartStart > 0) {
    // The tail of a file whose beginning is lost.
    LoseEntry(Entry, FAfterMissingSegment ? TRepairCause::MissingSegment : TRepairCause::BrokenContinuation);
    return RecordEnd + Entry.PartCompressedSize;
  }
  return StartFile(Entry, RecordEnd);
}

std::int64_t TRepairReader::StartFile(const TFileEntry& Entry, std::int64_t RecordEnd) {
  ShowFile(Entry);
  if (Entry.Size == 0) {
    // Empty folders and empty files have no blocks to verify.
    if (!FOutput->AddEntry(Entry)) {
      LoseEntry(Entry, TRepairCause::TooLarge);
    } else {
      TRepairItem Kept;
      Kept.Name = Entry.Name;
      Kept.EmptyFolder = Entry.Flags.Contains(efEmptyFolder);
      Kept.Segment = Entry.Segment;
      Kept.Offset = Entry.Offset;
      Report(Kept);
    }
    return RecordEnd;
  }
  FPending = TPendingFile{Entry};
  if (!FOutput->BeginFile(Entry)) {
    LosePending(TRepairCause::TooLarge);
    return RecordEnd + Entry.PartCompressedSize;
  }
  return ContinueFile(Entry, RecordEnd);
}

std::int64_t TRepairReader::ContinueFile(const TFileEntry& Part, std::int64_t DataStart) {
  const std::int64_t PartEnd = DataStart + Part.PartCompressedSize;
  try {
    try {
      CopyPart(Part, DataStart);
    } catch (const ERepairLoss& Loss) {
      // The first block of an encrypted file fails: most likely the key
      // does not fit it, so it goes along as stored.
      if (Loss.Cause() != TRepairCause::KeyDoesNotFit) throw;
      FPending->Unverified = TRepairCause::KeyDoesNotFit;
      FOutput->DropFile();
      if (!FOutput->BeginFile(FPending->First)) throw ERepairLoss(TRepairCause::TooLarge);
      CopyPart(Part, DataStart);
    }
  } catch (const ERepairLoss& Loss) {
    LosePending(Loss.Cause());
    // Trust the part's end only when a record starts there.
    return PartEnd == SegmentDataEnd() || IsPlausibleAt(PartEnd) ? PartEnd : FindNextRecord(DataStart);
  }
  if (!Part.Flags.Contains(efLastPart)) {
    // A part that goes on in the next segment ends this one's data.
    if (PartEnd != SegmentDataEnd()) LosePending(TRepairCause::DamagedEntryRecord);
    return PartEnd;
  }
  KeepPending();
  return PartEnd;
}

// ---------------------------------------------------------------- blocks

void TRepairReader::CopyPart(const TFileEntry& Part, std::int64_t DataStart) {
  TPendingFile& File = *FPending;
  const bool FirstPart = Part.PartStart == 0;
  if (FirstPart) File.Covered = 0;
  FCurrentEntry = Part;
  if (Part.Flags.Contains(efEncrypted) && File.Unverified == TRepairCause::None) {
    EnsureCryptKey();
    if (FCryptKey.empty()) File.Unverified = TRepairCause::NoKey;
  }
  FStream->SetPosition(DataStart);
  TPartCopy Copy;
  try {
    TBlockPipeline* Pipeline = File.Unverified == TRepairCause::None ? PipelineFor(false, Part.Size) : nullptr;
    if (Pipeline != nullptr)
      CopyBlocksInParallel(*Pipeline, Copy);
    else
      CopyBlocks(Copy);
  } catch (const EArchiverBadKey&) {
    // The first block of an encrypted file fails: most likely the key does
    // not fit it, so it goes along as stored.
    throw ERepairLoss(FirstPart && File.BlocksVerified == 0 ? TRepairCause::KeyDoesNotFit : TRepairCause::BadChecksum);
  } catch (const EArchiverBadCRC&) {
    throw ERepairLoss(TRepairCause::BadChecksum);
  } catch (const EArchiverUncompress&) {
    throw ERepairLoss(TRepairCause::DoesNotUncompress);
  } catch (const EReadError&) {
    throw ERepairLoss(TRepairCause::DamagedBlockRecord);  // a length that runs past the file
  }
  // Compressed blocks tell their plain size only when decoded.
  if (File.Unverified == TRepairCause::None && Copy.Plain != Part.PartSize)
    throw ERepairLoss(TRepairCause::SizeMismatch);
  File.Covered += Part.PartSize;
  if (Part.Flags.Contains(efLastPart) && File.Covered != File.First.Size) throw ERepairLoss(TRepairCause::SizeMismatch);
}

void TRepairReader::CopyBlocks(TPartCopy& Copy) {
  while (Copy.Done < FCurrentEntry.PartCompressedSize) {
    const std::int64_t RecordStart = FStream->Position();
    if (FPending->Unverified == TRepairCause::None)
      Copy.Plain += NoteBlock(ReadBlock(FWorkBuffer.data()));
    else
      CheckBlockShape();
    const std::int64_t RecordLength = FStream->Position() - RecordStart;
    FStream->SetPosition(RecordStart);
    AppendRecord(*FStream, RecordLength, Copy);
  }
}

void TRepairReader::CopyBlocksInParallel(TBlockPipeline& Pipeline, TPartCopy& Copy) {
  TCodecSettings Settings;
  Settings.BlockSize = FHeader.BlockSize;
  if (FCurrentEntry.Flags.Contains(efEncrypted)) Settings.Schedule = BuiltInSchedule(false);
  // The stream reads ahead; the copy follows the records in order.
  TFileStream Source(FileName(), TFileMode::Read);
  Source.SetPosition(FStream->Position());
  std::int64_t PartRead = 0;
  Pipeline.Decode(
      Settings, FSourceBuffer.size(),
      [&](TDecodeSlot& Slot) {
        if (PartRead >= FCurrentEntry.PartCompressedSize) return false;
        Slot.PayloadLength = ReadBlockRecord(Slot.Payload.data(), Slot.IsCompressed, Slot.StoredChecksum);
        Slot.RecordLength = Slot.PayloadLength + kBlockRecordHeadSize;
        PartRead += Slot.RecordLength;
        return true;
      },
      [&](TDecodeSlot& Slot) {
        if (Slot.Outcome == TBlockOutcome::UncompressFailed)
          throw EArchiverUncompress(Messages().CouldNotUncompressBlock);
        if (Slot.Outcome != TBlockOutcome::Done) FailCorruptedBlock();
        Copy.Plain += NoteBlock(Slot.PlainLength);
        AppendRecord(Source, Slot.RecordLength, Copy);
      });
}

void TRepairReader::AppendRecord(TStream& Source, std::int64_t RecordLength, TPartCopy& Copy) {
  Copy.Done += RecordLength;
  if (Copy.Done > FCurrentEntry.PartCompressedSize) throw ERepairLoss(TRepairCause::DamagedBlockRecord);
  if (!FOutput->AppendRecords(Source, RecordLength)) throw ERepairLoss(TRepairCause::TooLarge);
  if (FPending->Unverified == TRepairCause::None) ++FPending->BlocksVerified;
  Progress();
}

std::int32_t TRepairReader::NoteBlock(std::int32_t PlainLength) {
  FLargestBlock = std::max(FLargestBlock, PlainLength);
  return PlainLength;
}

void TRepairReader::CheckBlockShape() {
  FUndecodedBlocks = true;
  bool IsCompressed = false;
  std::uint32_t Checksum = 0;
  std::int32_t Length = 0;
  try {
    Length = ReadBlockRecord(FSourceBuffer.data(), IsCompressed, Checksum);
  } catch (const EArchiver&) {
    throw ERepairLoss(TRepairCause::DamagedBlockRecord);  // a length out of range
  } catch (const EReadError&) {
    throw ERepairLoss(TRepairCause::DamagedBlockRecord);
  }
  // An encrypted payload is whole cipher units and one pad byte below 8.
  const std::uint8_t Pad = FSourceBuffer[static_cast<std::size_t>(Length - 1)];
  const std::int32_t DataLength = Length - 1 - Pad;
  if ((Length - 1) % 8 != 0 || Pad > 7 || (!IsCompressed && DataLength > FHeader.BlockSize))
    throw ERepairLoss(TRepairCause::DamagedBlockRecord);
}

// ---------------------------------------------------------------- results

void TRepairReader::Report(TRepairItem Item) {
  if (FOnItem) FOnItem(Item);
  FReport.Items.push_back(std::move(Item));
}

void TRepairReader::LoseEntry(const TFileEntry& Entry, TRepairCause Cause) {
  if (Entry.PartStart > 0 && IsSameFile(Entry, FLastLost)) return;
  FLastLost = Entry;
  TRepairItem Lost;
  Lost.Outcome = TRepairOutcome::Lost;
  Lost.Cause = Cause;
  Lost.Name = Entry.Name;
  Lost.EmptyFolder = Entry.Flags.Contains(efEmptyFolder);
  Lost.Segment = Entry.Segment;
  Lost.Offset = Entry.Offset;
  Report(Lost);
}

void TRepairReader::LosePending(TRepairCause Cause) {
  FOutput->DropFile();
  const TFileEntry First = FPending->First;
  FPending.reset();
  LoseEntry(First, Cause);
}

void TRepairReader::KeepPending() {
  FOutput->EndFile();
  TRepairItem Kept;
  Kept.Outcome = FPending->Unverified == TRepairCause::None ? TRepairOutcome::Kept : TRepairOutcome::KeptUnverified;
  Kept.Cause = FPending->Unverified;
  Kept.Name = FPending->First.Name;
  Kept.Segment = FPending->First.Segment;
  Kept.Offset = FPending->First.Offset;
  FPending.reset();
  Report(Kept);
}

void TRepairReader::ShowFile(const TFileEntry& Entry) {
  const std::string Name = NameEncoding().ToNative(Entry.Name);
  DisplayMessage(FormatText(Messages().CheckingFile, {ExtractStoredFileName(Name), Entry.Size}));
  AddToLog(FormatText(Messages().CheckingFile, {Name, Entry.Size}));
}

void TRepairReader::Progress() {
  FBytesProcessed = FBytesBeforeSegment + static_cast<double>(FStream->Position());
  DoProgress();
}

}  // namespace detail

TArchiveRepair::TArchiveRepair(const TArchiver& Settings)
    : FReader(std::make_unique<detail::TRepairReader>(Settings)) {}

TArchiveRepair::~TArchiveRepair() = default;

TRepairReport TArchiveRepair::Repair(const std::string& Damaged, const std::string& Out) {
  return FReader->Run(Damaged, Out, OnItem);
}

}  // namespace zindora
