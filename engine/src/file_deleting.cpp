// Deleting files: the archive is rebuilt without them into a working copy,
// block record by block record, which then takes the archive's place.
#include "engine/custom_archiver.h"
#include "engine/text_format.h"
#include "replacement_file.h"
#include "support/block_crc.h"
#include "support/native_path.h"
#include "support/stored_path.h"
#include "support/stream_io.h"

namespace zindora {

void TCustomArchiver::DeleteFiles() {
  if (!PassBusyGuard()) return;
  if (!OnDeleteFile || !OnDeleteFileByIndex) Fail(Messages().DeleteFileEventNeeded);
  RunOperation(opDeleting, [&] {
    CheckReadOnly();
    if (IsSegmented()) Fail(Messages().UnableToDeleteFiles);
    FBytesToProcess = FArchiveTotal;
    RebuildWithoutDeletedFiles();
  });
  // The listing is an operation of its own, after this one's bracket has
  // closed: the busy guard would refuse it inside.
  if (Options().Contains(oMaintainFileDirectory)) EnumerateFiles();
}

void TCustomArchiver::RebuildWithoutDeletedFiles() {
  // Until the swap the archive is not touched; on failure the working copy goes.
  detail::TReplacementFile Replacement(ReserveReplacementFile(FileName()));
  {
    const std::unique_ptr<TCustomArchiver> WorkingCopy = CreateWorkingCopy(Replacement.Name());
    DisplayMessage(Messages().DeletingFiles);
    const std::int64_t Start = EffectiveStartOffset();
    // A self-extracting prefix goes along unchanged.
    if (Start > 0) {
      FStream->SetPosition(0);
      WorkingCopy->FStream->SetPosition(0);
      WorkingCopy->FStream->CopyFrom(*FStream, Start);
    }
    ReadArchiveHeader();
    WorkingCopy->FHeader = FHeader;
    WorkingCopy->FHeader.ArchiveInfo = TArchiveInfo{};
    WorkingCopy->FHeader.SegmentInfo = TArchiveInfo{};
    WorkingCopy->FHeader.EndOfData = WorkingCopy->GetHeaderSize();
    WorkingCopy->WriteHeader();
    for (std::int32_t Index = 0; !AtEndOfSegmentData(); ++Index) {
      DisplayMessage(Messages().DeletingFiles);
      ReadNextEntry();
      // An empty-folder entry goes too when it is chosen: a folder deleted
      // with everything below it leaves no empty sub-folder behind.
      if (AcceptDeletion(Index)) {
        const std::string Name = NameEncoding().ToNative(FCurrentEntry.Name);
        DisplayMessage(FormatText(Messages().DeleteFile, {ExtractStoredFileName(Name)}));
        AddToLog(FormatText(Messages().DeleteFile, {Name}));
        SkipFile(FCurrentEntry.Offset);
      } else {
        CopyEntry(*WorkingCopy);
      }
    }
    WorkingCopy->WriteHeader();
    // The prefix came along with the old program size in its tag.
    RefreshSFXTag(*WorkingCopy->FStream);
    WorkingCopy->FStream->Flush();
    WorkingCopy->Close();
  }
  // The old archive stays locked until the new one, locked as well, has
  // taken its name: no other writer slips in between.
  std::unique_ptr<TFileStream> OldArchive = DetachArchiveFile();
  std::unique_ptr<TFileStream> NewArchive = ReplaceArchiveFile(Replacement.Name(), FileName());
  Replacement.Keep() = true;  // it is the archive now, or it was copied there
  FModified = true;
  OldArchive.reset();
  AdoptArchiveFile(std::move(NewArchive));
  FArchiveTotal = FHeader.ArchiveInfo.CompressedSize;
}

std::unique_ptr<TCustomArchiver> TCustomArchiver::CreateWorkingCopy(const std::string& WorkingFile) {
  auto WorkingCopy = std::make_unique<TCustomArchiver>();
  WorkingCopy->SetLanguage(Language());
  WorkingCopy->SetMessages(Messages());
  // Only copying happens there: no key, no prefix code, no listing, no solid wrapping.
  TOptions WorkingOptions = Options();
  for (const TOption Option : {oMaintainFileDirectory, oEnumerateAfterOpen, oCreateSolidArchives, oCrypt, oWriteSFXCode,
                               oEraseFirstDisk, oCreateReadOnly})
    WorkingOptions.Exclude(Option);
  // It replaces an archive of one segment file, so it stays one file.
  WorkingOptions.Include(oNoSpanning);
  WorkingCopy->SetOptions(WorkingOptions);
  WorkingCopy->FStartOffset = FStartOffset;
  WorkingCopy->FCheckFreeSpace = ExtractFolder(WorkingFile) == ExtractFolder(FileName());
  // The header is written as this component writes it: same signature, same user data.
  WorkingCopy->OnGetSignature = [this](TArchiverRoot&, std::int32_t& Signature) { Signature = GetSignature(); };
  if (OnWriteUserData)
    WorkingCopy->OnWriteUserData = [this](TArchiverRoot&, TUserData& UserData) { OnWriteUserData(*this, UserData); };
  WorkingCopy->SetFileName(WorkingFile);
  WorkingCopy->Open();
  return WorkingCopy;
}

bool TCustomArchiver::AcceptDeletion(std::int32_t Index) {
  bool Accept = false;
  OnDeleteFile(*this, FCurrentEntry, Accept);
  OnDeleteFileByIndex(*this, Index, Accept);
  return Accept;
}

void TCustomArchiver::CopyEntry(TCustomArchiver& WorkingCopy) {
  TFileEntry Entry = FCurrentEntry;
  WorkingCopy.WriteEntry(Entry);
  TStream& Target = *WorkingCopy.FStream;
  std::int64_t Remaining = FCurrentEntry.PartCompressedSize;
  while (Remaining > 0) {
    std::uint8_t Head[kBlockRecordHeadSize];
    FStream->ReadBuffer(Head, sizeof Head);
    const TBlockLength Length = UnpackBlockLength(static_cast<std::int32_t>(LoadUInt32(Head)));
    const std::int64_t RecordLength = std::int64_t{Length.Length} + kBlockRecordHeadSize;
    // A record that overruns its entry is damage; copying it would carry the damage on.
    if (Length.Length <= 0 || RecordLength > Remaining) throw EArchiverBadCRC(Messages().BadCRC);
    Target.WriteBuffer(Head, sizeof Head);
    Target.CopyFrom(*FStream, Length.Length);
    Remaining -= RecordLength;
    FBytesProcessed += static_cast<double>(RecordLength);
    DoProgress();
  }
  TArchiveHeader& Header = WorkingCopy.FHeader;
  Header.EndOfData = static_cast<std::int32_t>(Target.Position() - WorkingCopy.EffectiveStartOffset());
  ++Header.ArchiveInfo.FileCount;
  ++Header.SegmentInfo.FileCount;
  Header.ArchiveInfo.Size += FCurrentEntry.Size;
  Header.SegmentInfo.Size += FCurrentEntry.PartSize;
  Header.ArchiveInfo.CompressedSize += FCurrentEntry.CompressedSize;
  Header.SegmentInfo.CompressedSize += FCurrentEntry.PartCompressedSize;
  WorkingCopy.FArchiveTotal += FCurrentEntry.CompressedSize;
}

}  // namespace zindora
