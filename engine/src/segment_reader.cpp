// Moving between the segment files of an archive while reading: stepping
// into the next segment, finding a given or the last segment, asking for a
// missing disk or file, and checking that a continued file goes on where it
// stopped.
#include <algorithm>
#include <limits>

#include "drive_answer.h"
#include "engine/custom_extractor.h"
#include "engine/text_format.h"
#include "folder_listing.h"
#include "scope_exit.h"
#include "state_scope.h"
#include "stored_name.h"
#include "support/drives.h"

namespace zindora {

namespace {

constexpr const char* kSegmentExtension = ".diz";

bool IsFinal(const TArchiveHeader& Header) { return Header.ArchiveFlags.Contains(afFinalSegment); }

bool HasPrefixAndSuffix(const std::string& Name, const std::string& Prefix, const std::string& Suffix) {
  return Name.size() >= Prefix.size() + Suffix.size() && Name.compare(0, Prefix.size(), Prefix) == 0 &&
         Name.compare(Name.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

}  // namespace

std::int64_t TCustomExtractor::SegmentDataEnd() {
  // Nothing beyond EndOfData is trusted, and a cut file ends earlier.
  return std::min<std::int64_t>(EffectiveStartOffset() + std::int64_t{FHeader.EndOfData}, FStream->Size());
}

bool TCustomExtractor::AtEndOfSegmentData() { return FStream->Position() >= SegmentDataEnd(); }

bool TCustomExtractor::CheckSegmentEnd() {
  if (!FStream || IsFinal(FHeader) || Options().Contains(oOpenSingleSegment) || !AtEndOfSegmentData()) return false;
  // No segment can follow the last number the format holds.
  if (FHeader.Segment == std::numeric_limits<std::uint16_t>::max()) FailDamaged();
  const detail::TStateScope Changing(FState, asChangingSegment);
  GoToSegment(static_cast<std::uint16_t>(FHeader.Segment + 1));
  return true;
}

void TCustomExtractor::GoToFirstSegment() { GoToSegment(1); }

void TCustomExtractor::GoToSegment(std::uint16_t Segment) {
  if (FHeader.Segment == Segment || Options().Contains(oOpenSingleSegment)) return;
  SearchSegment([&] {
    UseSegmentFile(GetSegmentName(Segment));
    TArchiveHeader Candidate;
    if (IsSegmentOf(FileName(), Candidate) && Candidate.Segment == Segment) return;
    if (IsRemovableDrive(FNameParts.Drive))
      AskForSegmentDisk(Segment);
    else
      AskForSegmentFile(Segment);
  });
  UpdateProgressTotal();
  if (OnSegmentChanged) OnSegmentChanged(*this);
  if (FState.Contains(asExtractingFile) || FState.Contains(asSkippingFile)) ReadContinuation();
}

void TCustomExtractor::GoToLastSegment() {
  if (IsFinal(FHeader) || Options().Contains(oOpenSingleSegment)) return;
  SearchSegment([&] {
    std::uint32_t Segment = FHeader.Segment;
    bool Found = false;
    while (!Found && Segment < std::numeric_limits<std::uint16_t>::max()) {
      UseSegmentFile(GetSegmentName(++Segment));
      TArchiveHeader Candidate;
      if (!IsSegmentOf(FileName(), Candidate) || Candidate.Segment != Segment) break;
      Found = IsFinal(Candidate);
    }
    if (Found) return;
    if (IsRemovableDrive(FNameParts.Drive))
      AskForLastDisk();
    else
      AskForLastSegmentFile(Segment);
  });
}

void TCustomExtractor::SearchSegment(const std::function<void()>& Find) {
  const std::string OpenFileName = FileName();
  const TArchiveNameParts OpenNameParts = FNameParts;
  const std::uint32_t OpenNameSegment = FNameSegment;
  PauseTiming();
  detail::UndoOnFailure(
      [&] {
        CloseArchiveFile();
        Find();
        OpenArchiveFile();
      },
      [&] {
        UseSegmentFile(OpenFileName);
        FNameParts = OpenNameParts;
        FNameSegment = OpenNameSegment;
        ResumeTiming();
      });
  ResumeTiming();
}

void TCustomExtractor::UseSegmentFile(const std::string& Name) {
  const TArchiveNameParts Parts = FNameParts;
  StoreFileName(Name);
  FNameParts = Parts;
}

bool TCustomExtractor::IsSegmentOf(const std::string& Name, TArchiveHeader& Candidate) {
  return ReadHeaderOf(Name, Candidate) && Candidate.ArchiveID == FHeader.ArchiveID;
}

void TCustomExtractor::ReadContinuation() {
  const TFileEntry Previous = FCurrentEntry;
  // A continuation record beyond EndOfData is the trace of an interrupted write.
  if (AtEndOfSegmentData()) FailDamaged();
  ReadNextEntry();
  const TFileEntry Found = FCurrentEntry;
  try {
    CheckContinuation(Previous, Found);
  } catch (const EArchiver&) {
    // The failure is the file's that was being read; passing over it goes
    // on from the record found here.
    FCurrentEntry = Previous;
    FCurrentEntry.Offset = Found.Offset;
    throw;
  }
}

void TCustomExtractor::CheckContinuation(const TFileEntry& Previous, const TFileEntry& Current) const {
  if (Current.Name != Previous.Name || Current.Size != Previous.Size || Current.Date != Previous.Date)
    Fail(Messages().WrongNextSegment);
}

void TCustomExtractor::UpdateProgressTotal() {
  if (FOperation != opExtracting && FOperation != opEnumerating && FOperation != opCheckingIntegrity) return;
  const double Total = FHeader.ArchiveInfo.CompressedSize;
  if (Total <= FArchiveTotal) return;
  if (FBytesToProcess == FArchiveTotal) FBytesToProcess = Total;
  FArchiveTotal = Total;
  DoProgress();
}

// ---------------------------------------------------------------- prompts

void TCustomExtractor::AskForSegmentDisk(std::uint16_t Segment) {
  const std::string Text = FormatText(Messages().InsertDisk, {Segment, detail::DriveDisplayName(FNameParts.Drive)});
  for (;;) {
    std::string Drive = FNameParts.Drive;
    if (OnInsertDisk)
      OnInsertDisk(*this, Segment, Drive);
    else if (!InputQuery(Messages().SystemMessage, Text, Drive))
      Abort();
    FNameParts.Drive = detail::DriveOfAnswer(Drive, FNameParts.Drive);
    TArchiveHeader Candidate;
    if (DiskInDrive(FNameParts.Drive) && IsSegmentOf(GetSegmentName(Segment), Candidate) &&
        Candidate.Segment == Segment)
      break;
  }
  UseSegmentFile(GetSegmentName(Segment));
}

void TCustomExtractor::AskForSegmentFile(std::uint16_t Segment) {
  const std::string Text = FormatText(Messages().LocateSegment, {Segment, FNameParts.BaseName});
  for (;;) {
    std::string Name = GetSegmentName(Segment);
    if (OnLocateSegment)
      OnLocateSegment(*this, Segment, Name);
    else if (!SelectFile(Text, Name))
      Abort();
    Name = detail::AbsoluteNativePath(Name);
    TArchiveHeader Candidate;
    if (IsSegmentOf(Name, Candidate) && Candidate.Segment == Segment) {
      // Later segments are looked for next to the file picked.
      StoreFileName(Name);
      return;
    }
    (void)MessageDlg(FormatText(Messages().WrongSegment, {Segment, FNameParts.BaseName}), mtWarning, mbOK);
  }
}

void TCustomExtractor::AskForLastDisk() {
  const std::string Text = FormatText(Messages().InsertLastSegment, {detail::DriveDisplayName(FNameParts.Drive)});
  for (;;) {
    std::string Drive = FNameParts.Drive;
    if (OnInsertLastDisk)
      OnInsertLastDisk(*this, Drive);
    else if (!InputQuery(Messages().SystemMessage, Text, Drive))
      Abort();
    FNameParts.Drive = detail::DriveOfAnswer(Drive, FNameParts.Drive);
    if (!DiskInDrive(FNameParts.Drive)) continue;
    const std::string Found = FindLastSegmentOnDisk();
    if (!Found.empty()) {
      UseSegmentFile(Found);
      return;
    }
  }
}

std::string TCustomExtractor::FindLastSegmentOnDisk() {
  const std::string Folder = FNameParts.Drive + FNameParts.Folder;
  std::vector<detail::TFolderEntry> Entries;
  if (!detail::ListFolder(Folder, Entries)) return "";
  for (const detail::TFolderEntry& Entry : Entries) {
    if (Entry.Kind != detail::TFolderEntryKind::File ||
        !HasPrefixAndSuffix(Entry.Name, FNameParts.BaseName, kSegmentExtension))
      continue;
    TArchiveHeader Candidate;
    if (IsSegmentOf(Folder + Entry.Name, Candidate) && IsFinal(Candidate)) return Folder + Entry.Name;
  }
  return "";
}

void TCustomExtractor::AskForLastSegmentFile(std::uint32_t Segment) {
  const std::string Text = FormatText(Messages().LocateLastSegment, {FNameParts.BaseName});
  for (;;) {
    std::string Name = GetSegmentName(Segment);
    if (OnLocateLastSegment)
      OnLocateLastSegment(*this, Name);
    else if (!SelectFile(Text, Name))
      Abort();
    Name = detail::AbsoluteNativePath(Name);
    TArchiveHeader Candidate;
    if (IsSegmentOf(Name, Candidate) && IsFinal(Candidate)) {
      StoreFileName(Name);
      return;
    }
    (void)MessageDlg(Messages().WrongLastSegment, mtWarning, mbOK);
  }
}

}  // namespace zindora
