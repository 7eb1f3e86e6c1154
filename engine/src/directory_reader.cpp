// Walking the entry records of an archive: the directory read, the checks
// that keep a walk over a damaged archive finite, and passing over a file.
#include "engine/custom_extractor.h"
#include "engine/text_format.h"
#include "state_scope.h"

namespace zindora {

void TCustomExtractor::EnumerateFiles() {
  if (!PassBusyGuard()) return;
  if (!Active()) {
    Open();
    if (ListsDirectoryAfterOpen()) return;  // opening has just read it
  }
  RunOperation(opEnumerating, [&] {
    StartWalk();
    ClearFileList();
    DisplayMessage(Messages().LoadingArchiveContnent);
    AddToLog(Messages().LoadingArchiveContnent);
    WalkEntries([&] {
      AddToFileList(FCurrentEntry);
      SkipFile(FCurrentEntry.Offset);
      // Writers may leave only the running total of stored bytes in the
      // records before a file's last part; the last part has the whole.
      if (Options().Contains(oMaintainFileDirectory) && FCurrentEntry.Flags.Contains(efLastPart))
        Files(FileCount() - 1).Entry.CompressedSize = FCurrentEntry.CompressedSize;
      if (OnEnumeration && (!FCurrentEntry.Flags.Contains(efEmptyFolder) || Options().Contains(oShowEmptyFolders)))
        OnEnumeration(*this, FCurrentEntry);
    });
  });
}

void TCustomExtractor::StartWalk() {
  CheckOpen();
  FBytesToProcess = FArchiveTotal;
  FBytesProcessed = 0;
  GoToFirstSegment();
  ReadArchiveHeader();
}

void TCustomExtractor::WalkEntries(const std::function<void()>& Visit) {
  for (;;) {
    if (AtEndOfSegmentData()) {
      if (FHeader.ArchiveFlags.Contains(afFinalSegment) || Options().Contains(oOpenSingleSegment)) return;
      // A segment that neither ends the archive nor leads on is damage.
      if (!CheckSegmentEnd()) FailDamaged();
      continue;
    }
    ReadNextEntry();
    Visit();
  }
}

void TCustomExtractor::ReadNextEntry() {
  (void)CheckSegmentEnd();
  const std::int64_t Position = FStream->Position();
  try {
    FCurrentEntry = ReadEntryRecord(*FStream);
  } catch (const EStreamError&) {
    FailDamaged();  // cut inside the record, or a name of impossible length
  }
  const TFileEntry& Entry = FCurrentEntry;
  const std::int64_t DataEnd = FStream->Position() + std::int64_t{Entry.PartCompressedSize};
  // Every record names its own position: a walk that seeks back to it can
  // then only move forward, and so always ends.
  const bool Consistent = Entry.Offset == Position - EffectiveStartOffset() && Entry.Size >= 0 &&
                          Entry.CompressedSize >= 0 && Entry.PartStart >= 0 && Entry.PartSize >= 0 &&
                          Entry.PartCompressedSize >= 0 && DataEnd <= SegmentDataEnd() &&
                          (Entry.PartCompressedSize == 0 || (Entry.Size > 0 && !Entry.Flags.Contains(efEmptyFolder))) &&
                          // A record still waiting for its rewrite (no blocks, not the last
                          // part) is a write that a power cut left half done.
                          (Entry.PartCompressedSize > 0 || Entry.Flags.Contains(efLastPart));
  if (!Consistent) FailDamaged();
}

void TCustomExtractor::ReadEntryAt(std::int32_t Offset) {
  if (Offset < 0) FailDamaged();
  FStream->SetPosition(EffectiveStartOffset() + std::int64_t{Offset});
  ReadNextEntry();
}

void TCustomExtractor::FailDamaged() const { Fail(FormatText(Messages().ArchiveDamaged, {ArchiveDisplayName()})); }

void TCustomExtractor::SkipFile(std::int32_t Offset) {
  {
    const detail::TStateScope Skipping(FState, asSkippingFile);
    ReadEntryAt(Offset);
    for (;;) {
      FStream->Seek(FCurrentEntry.PartCompressedSize, TSeekOrigin::Current);
      FBytesProcessed += FCurrentEntry.PartCompressedSize;
      DoProgress();
      if (FCurrentEntry.Flags.Contains(efLastPart) || Options().Contains(oOpenSingleSegment)) break;
      // The file goes on in the next segment; the list keeps its first record.
      const std::uint16_t FirstSegment = FCurrentEntry.Segment;
      const std::int32_t FirstOffset = FCurrentEntry.Offset;
      // A part that is not the last one must end its segment's data.
      if (!CheckSegmentEnd()) FailDamaged();
      FCurrentEntry.Segment = FirstSegment;
      FCurrentEntry.Offset = FirstOffset;
    }
    ++FFilesProcessed;
  }
  (void)CheckSegmentEnd();
}

}  // namespace zindora
