// Writing across segment files: the room left in the open segment, the
// start of a new segment (on a new disk or in a new folder when the old
// place is full), clearing a new removable disk, and the final totals in
// the first segment when the archive is closed.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "drive_answer.h"
#include "engine/custom_archiver.h"
#include "engine/text_format.h"
#include "scope_exit.h"
#include "state_scope.h"
#include "stored_name.h"
#include "support/drives.h"
#include "support/native_path.h"

namespace zindora {

namespace {

// Free space a segment never takes from its volume.
constexpr std::int64_t kVolumeMargin = 65536;
constexpr std::int64_t kLargestRoom = std::numeric_limits<std::int32_t>::max();
constexpr std::uint16_t kLastSegmentNumber = std::numeric_limits<std::uint16_t>::max();

}  // namespace

// ---------------------------------------------------------------- settings

void TCustomArchiver::SetMaxSegmentSize(std::int32_t Value) {
  // A segment must hold a header, an entry record and a whole block record.
  if (Value > 0 && Value < 3 * std::int64_t{BlockSize()}) Fail(Messages().MaxSegmentSizeTooSmall);
  FMaxSegmentSize = Value;
}

std::int64_t TCustomArchiver::SegmentReserve() const {
  if (FHeader.Segment != 1 || FMaxSegmentSize <= 0) return 0;
  return std::clamp<std::int64_t>(FReserveSpace, 0, std::llround(0.75 * FMaxSegmentSize));
}

// ---------------------------------------------------------------- room

std::int32_t TCustomArchiver::FreeSpaceFor(const std::string& Drive) {
  const std::int64_t Reserve = SegmentReserve();
  std::int64_t Room = -1;
  if (FCheckFreeSpace) {
    const double Free = DiskSpace(Drive).FreeBytes;
    // A volume whose free space cannot be read counts as full.
    Room = Free > static_cast<double>(kLargestRoom)
               ? kLargestRoom
               : std::max<std::int64_t>(std::llround(Free) - kVolumeMargin - Reserve, 0);
  }
  if (FMaxSegmentSize > 0) {
    // Bytes beyond the position get overwritten, so they take no room; a
    // segment already beyond the limit (set lower since) has none left.
    const std::int64_t Used = FStream ? FStream->Position() : 0;
    const std::int64_t SegmentRoom = std::max<std::int64_t>(FMaxSegmentSize - Used - Reserve, 0);
    Room = Room < 0 ? SegmentRoom : std::min(Room, SegmentRoom);
  }
  return static_cast<std::int32_t>(Room);
}

bool TCustomArchiver::HasEnoughSpace(const std::string& Drive) {
  const std::int32_t Room = FreeSpaceFor(Drive);
  return Room == -1 || Room >= FMinFreeSpace || (FMaxSegmentSize > 0 && Room >= FMaxSegmentSize);
}

bool TCustomArchiver::CheckSegmentSpace(std::int32_t Bytes) {
  if (FState.Contains(asChangingSegment) || Options().Contains(oNoSpanning)) return false;
  if (FStream->Position() + Bytes <= FStream->Size()) return false;
  const std::int32_t Room = FreeSpaceFor(FNameParts.Drive);
  if (Room < 0 || Bytes <= Room || !NewSegmentHelps(Bytes)) return false;
  NewSegment();
  return true;
}

bool TCustomArchiver::NewSegmentHelps(std::int32_t Bytes) {
  const bool WritingFile = FState.Contains(asWritingFile);
  // A new segment holds its header and the record of the file it continues.
  const std::int64_t Fixed = GetHeaderSize() + (WritingFile ? EntrySizeOf(FCurrentEntry) : 0);
  if (FMaxSegmentSize > 0 && Bytes > FMaxSegmentSize - Fixed) Fail(Messages().MaxSegmentSizeTooSmall);
  // A segment with nothing to leave behind would only be followed by another
  // as empty; segment 1 may stay without data, as the next lacks its reserve.
  return FHeader.Segment == 1 || FHeader.EndOfData > GetHeaderSize() ||
         (WritingFile && FCurrentEntry.PartCompressedSize > 0);
}

// ---------------------------------------------------------------- a new segment

void TCustomArchiver::NewSegment() {
  // Segment numbers are 16 bits wide in memory and in entry records.
  if (FHeader.Segment == kLastSegmentNumber) Fail(Messages().MaxSegmentSizeTooSmall);
  const detail::TStateScope Changing(FState, asChangingSegment);
  const TSegmentLeft Left{FileName(), FNameParts, FNameSegment, FHeader, FCurrentEntry};
  const bool PartHasBlocks = FState.Contains(asWritingFile) && FCurrentEntry.PartCompressedSize > 0;
  detail::UndoOnFailure(
      [&] {
        CloseSegment(PartHasBlocks);
        ++FHeader.Segment;
        FHeader.SegmentInfo = TArchiveInfo{};
        // A record without blocks in the old segment moves whole: the file (or
        // the record about to be written) begins in the new one.
        if (!PartHasBlocks) FCurrentEntry.Segment = FHeader.Segment;
        PauseTiming();
        if (IsRemovableDrive(FNameParts.Drive))
          NeedNewDisk();
        else if (!HasEnoughSpace(FNameParts.Drive))
          NeedNewFolder();
        ResumeTiming();
        CreateSegmentFile();
      },
      [&] { ReturnToSegment(Left); });
  if (OnSegmentChanged) OnSegmentChanged(*this);
}

void TCustomArchiver::CloseSegment(bool PartHasBlocks) {
  const std::int64_t Start = EffectiveStartOffset();
  if (PartHasBlocks) {
    FHeader.EndOfData = static_cast<std::int32_t>(FStream->Position() - Start);
    FStream->SetPosition(Start + FCurrentEntry.Offset);
    WriteEntry(FCurrentEntry);
  }
  FHeader.ArchiveFlags.Exclude(afFinalSegment);
  WriteHeaderCounting(PartHasBlocks);
  // Not CloseArchiveFile: the read-only marking belongs to closing the archive.
  FStream.reset();
}

void TCustomArchiver::WriteHeaderCounting(bool CountFileInProgress) {
  const bool Writing = FState.Contains(asWritingFile);
  FState.Set(asWritingFile, CountFileInProgress);
  detail::CleanUpAfter([&] { WriteHeader(); }, [&] { FState.Set(asWritingFile, Writing); });
}

void TCustomArchiver::CreateSegmentFile() {
  CloseArchiveFile();
  const std::string Name = GetSegmentName(FHeader.Segment);
  // An earlier segment of this archive under that name (the archive itself
  // named like a later segment) is never overwritten.
  TArchiveHeader Existing;
  if (IsSegmentOf(Name, Existing) && Existing.Segment < FHeader.Segment)
    Fail(FormatText(Messages().CannotCreateFile, {Name}));
  // Anything else of that name gives way; a link there is not followed.
  (void)::unlink(Name.c_str());
  UseSegmentFile(Name);
  FHeader.SegmentInfo.FileCount = 0;
  FHeader.ArchiveFlags.Include(afFinalSegment);
  FHeader.EndOfData = GetHeaderSize();
  CreateArchiveFile();
  FWrittenSegments.emplace_back(FHeader.Segment, Name);
  if (!FState.Contains(asWritingFile)) return;
  FCurrentEntry.PartSize = 0;
  FCurrentEntry.PartCompressedSize = 0;
  WriteEntry(FCurrentEntry);
  if (FCurrentEntry.Segment == FHeader.Segment) FFirstPartOffset = FCurrentEntry.Offset;
}

void TCustomArchiver::ReturnToSegment(const TSegmentLeft& Left) {
  // A file begun for the new segment holds nothing worth keeping.
  if (FileName() != Left.FileName) {
    FStream.reset();
    (void)::unlink(FileName().c_str());
  }
  FStream.reset();
  UseSegmentFile(Left.FileName);
  FNameParts = Left.NameParts;
  FNameSegment = Left.NameSegment;
  DetectSFX(FileName());
  FHeader = Left.Header;
  FCurrentEntry = Left.Entry;
  // The part of a file that began here lies beyond EndOfData again; the
  // part of a file continued from earlier segments is sealed by the writer.
  if (FState.Contains(asWritingFile) && FCurrentEntry.Segment == FHeader.Segment) {
    FHeader.SegmentInfo.Size -= FCurrentEntry.PartSize;
    FHeader.SegmentInfo.CompressedSize -= FCurrentEntry.PartCompressedSize;
  }
  try {
    FStream = OpenFile(FileName(), GetOpenMode());
    WriteHeaderCounting(false);
  } catch (const std::exception&) {
    // Out of reach (its disk was taken out): it stays as the change left it.
    FStream.reset();
  }
}

void TCustomArchiver::SealInterruptedFile() {
  try {
    const std::int64_t Start = EffectiveStartOffset();
    FCurrentEntry.Flags.Include(efLastPart);
    FStream->SetPosition(Start + FCurrentEntry.Offset);
    WriteEntry(FCurrentEntry);
    FHeader.EndOfData = FCurrentEntry.Offset + EntrySizeOf(FCurrentEntry) + FCurrentEntry.PartCompressedSize;
    ++FHeader.ArchiveInfo.FileCount;
    ++FHeader.SegmentInfo.FileCount;
    FHeader.ArchiveInfo.Size += FCurrentEntry.Size;
    FHeader.ArchiveInfo.CompressedSize += FCurrentEntry.CompressedSize;
    FArchiveTotal += FCurrentEntry.CompressedSize;
    FModified = true;
    WriteHeader();
    // Counted in the header, so listed too, by its first record.
    TFileEntry Listed = FCurrentEntry;
    Listed.Offset = FFirstPartOffset;
    AddToFileList(Listed);
  } catch (const std::exception&) {
    // Out of room or reach: the archive then ends in this damaged file, as
    // after a crash; the failure the caller reports is the first one.
  }
}

// ---------------------------------------------------------------- the place of the next segment

void TCustomArchiver::NeedNewDisk() {
  const std::string Text =
      FormatText(Messages().InsertNewDisk, {FHeader.Segment, detail::DriveDisplayName(FNameParts.Drive)});
  for (;;) {
    std::string Drive = FNameParts.Drive;
    if (OnNeedNewDisk)
      OnNeedNewDisk(*this, FHeader.Segment, Drive);
    else if (!InputQuery(Messages().SystemMessage, Text, Drive))
      Abort();
    FNameParts.Drive = detail::DriveOfAnswer(Drive, FNameParts.Drive);
    if (DiskInDrive(FNameParts.Drive) && CheckDrive(FNameParts.Drive)) return;
  }
}

bool TCustomArchiver::CheckDrive(const std::string& Drive) {
  try {
    if (Options().Contains(oEraseNewDisk) && IsRemovableDrive(Drive)) ClearDisk(Drive);
    if (HasEnoughSpace(Drive)) return true;
    (void)MessageDlg(FormatText(Messages().NotEnoughFreeSpaceOn, {detail::DriveDisplayName(Drive)}), mtWarning, mbOK);
  } catch (const std::exception&) {
    // A disk that cannot be checked or cleared (the clearing refused with
    // Cancel included) is not taken: the disk prompt comes again.
  }
  return false;
}

void TCustomArchiver::ClearDisk(const std::string& Drive) {
  // Only a removable volume mounted on its own, never the root file system,
  // and never the disk of an earlier segment put back into the drive.
  if (Drive.empty() || !IsMountPoint(Drive) || !IsRemovableDrive(Drive) || HoldsEarlierSegment(Drive)) return;
  if (GetFolderSize(Drive) == 0) return;
  if (Options().Contains(oConfirmFileDeletion)) {
    const int Answer =
        MessageDlg(FormatText(Messages().ConfirmFileDeletion, {Drive}), mtConfirmation, mbYes | mbNo | mbCancel);
    if (Answer == mrCancel) Abort();
    if (Answer != mrYes) return;
  }
  if (OnClearDisk)
    OnClearDisk(*this, Drive);
  else
    (void)EraseDrive(AddTrailingSlash(Drive));
}

bool TCustomArchiver::HoldsEarlierSegment(const std::string& Drive) {
  TArchiveNameParts Parts = FNameParts;
  Parts.Drive = Drive;
  for (std::uint32_t Segment = 1; Segment < FHeader.Segment; ++Segment) {
    TArchiveHeader Candidate;
    if (IsSegmentOf(SegmentFileName(Parts, Segment), Candidate)) return true;
  }
  return false;
}

void TCustomArchiver::NeedNewFolder() {
  for (;;) {
    std::string Path = FNameParts.Drive + FNameParts.Folder;
    if (OnNeedNewFolder) {
      OnNeedNewFolder(*this, FHeader.Segment, Path);
    } else {
      (void)MessageDlg(FormatText(Messages().SelectNewPlace, {FHeader.Segment, FNameParts.BaseName}), mtInformation,
                       mbOK);
      if (!SelectDirectory(Path)) Abort();
    }
    const TArchiveNameParts Place = SplitArchiveName(AddTrailingSlash(detail::AbsoluteNativePath(Path)));
    FNameParts.Drive = Place.Drive;
    FNameParts.Folder = Place.Folder;
    if (HasEnoughSpace(FNameParts.Drive)) return;
    (void)MessageDlg(FormatText(Messages().NotEnoughFreeSpaceOn, {detail::DriveDisplayName(FNameParts.Drive)}),
                     mtWarning, mbOK);
  }
}

// ---------------------------------------------------------------- opening and closing

void TCustomArchiver::UpdateFirstSegment() {
  if (!IsSegmented() || !FModified || Options().Contains(oOpenSingleSegment)) return;
  const TArchiveInfo Totals = FHeader.ArchiveInfo;
  try {
    if (!FStream) OpenArchiveFile();
    GoToFirstSegment();
    FHeader.ArchiveInfo = Totals;
    WriteHeader();
  } catch (const std::exception&) {
    // Segment 1 keeps older totals; readers then take them from the last segment.
  }
}

void TCustomArchiver::BeforeOpen() {
  FSavedMaxSegmentSize = FMaxSegmentSize;
  FWrittenSegments.clear();
  TCustomExtractor::BeforeOpen();
}

void TCustomArchiver::BeforeClose() {
  UpdateFirstSegment();
  TCustomExtractor::BeforeClose();
}

void TCustomArchiver::OpenSolid() {
  TCustomExtractor::OpenSolid();
  if (!IsSolid()) return;
  // The solid archive is what gets segmented, never its inner archive, not
  // even when the temporary folder's volume fills up.
  FMaxSegmentSize = 0;
  SetOptions(Options().Include(oNoSpanning));
}

// ---------------------------------------------------------------- segments of a rebuilt archive

void TCustomArchiver::MoveWrittenSegments(const std::string& FirstSegment, const std::string& Archive) {
  for (const auto& [Segment, Written] : FWrittenSegments) {
    const std::string Folder =
        ExtractFolder(Written) == ExtractFolder(FirstSegment) ? ExtractFolder(Archive) : ExtractFolder(Written);
    (void)ReplaceArchiveFile(Written, SegmentFileName(SplitArchiveName(Folder + ExtractFileName(Archive)), Segment));
  }
  FWrittenSegments.clear();
}

void TCustomArchiver::RemoveWrittenSegments() {
  for (const auto& Written : FWrittenSegments) (void)::unlink(Written.second.c_str());
  FWrittenSegments.clear();
}

}  // namespace zindora
