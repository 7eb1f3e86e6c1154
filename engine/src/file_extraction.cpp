// Turning entries back into files (ExtractFiles, ExtractFile, ExtractFileTo)
// and decoding them without writing (CheckIntegrity): the destination rules,
// RestoreAction with the overwrite question, the block decoding loop and the
// per-file error policy.
#include <fcntl.h>
#include <sys/stat.h>

#include "block_decode_ahead.h"
#include "block_pipeline.h"
#include "destination_folder.h"
#include "engine/custom_extractor.h"
#include "engine/text_format.h"
#include "extract_path.h"
#include "extracted_file.h"
#include "refused_names.h"
#include "state_scope.h"
#include "support/file_info.h"
#include "support/name_case.h"
#include "support/native_path.h"
#include "support/stored_path.h"
#include "written_names.h"

namespace zindora {

namespace {

using detail::TExtractedFile;

// The copy of a solid archive's inner archive is its owner's alone.
constexpr std::uint32_t kPrivateFileMode = 0600;

// Dates have a 2-second resolution; a second of slack absorbs rounding.
constexpr TDateTime kOneSecond = 1.0 / 86400.0;

bool IsOlder(TDateTime Existing, TDateTime Stored) { return Existing < Stored - kOneSecond; }

// A folder does not count as an existing destination file (an empty-folder
// entry's "dir/." is one); a symbolic link, even a dangling one, does.
bool IsDestinationFile(const struct stat& Info) { return !S_ISDIR(Info.st_mode); }

bool DestinationExists(const std::string& DestName) {
  struct stat Info {};
  return ::lstat(DestName.c_str(), &Info) == 0 && IsDestinationFile(Info);
}

bool PathExists(const std::string& Path) {
  struct stat Info {};
  return ::lstat(Path.c_str(), &Info) == 0;
}

bool DestinationExistsIn(int FolderHandle, const std::string& FileName) {
  struct stat Info {};
  return ::fstatat(FolderHandle, FileName.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && IsDestinationFile(Info);
}

// Entry's decoded name taken apart; raises UnsafeEntryName for a name that
// could leave the destination.
detail::TExtractName SafeExtractName(const TCustomExtractor& Extractor, const TFileEntry& Entry) {
  const std::string Name = Extractor.NameEncoding().ToNative(Entry.Name);
  detail::TExtractName Parts = detail::SplitExtractName(Name);
  if (!Parts.Safe) throw EArchiver(FormatText(Extractor.Messages().UnsafeEntryName, {Name}));
  return Parts;
}

}  // namespace

// ---------------------------------------------------------------- decode-ahead

class TCustomExtractor::TDecodeAheadScope {
 public:
  explicit TDecodeAheadScope(TCustomExtractor& Extractor) {
    std::shared_ptr<detail::TBlockPipeline> Pipeline = Extractor.ParallelPipeline(false);
    const std::size_t BufferSize = Extractor.FSourceBuffer.size();
    if (!Pipeline || Pipeline->ReadAheadFor(BufferSize) == 0) return;
    std::unique_ptr<detail::TBlockDecodeAhead>& DecodeAhead = Extractor.FDecodeAhead;
    if (!DecodeAhead || !DecodeAhead->Matches(*Pipeline, Extractor.FHeader.BlockSize, BufferSize))
      DecodeAhead =
          std::make_unique<detail::TBlockDecodeAhead>(std::move(Pipeline), Extractor.FHeader.BlockSize, BufferSize);
    Extractor.FDecodingAhead = true;
    FExtractor = &Extractor;
  }
  ~TDecodeAheadScope() {
    if (FExtractor == nullptr) return;
    FExtractor->FDecodingAhead = false;
    FExtractor->FDecodeAhead->Stop();
  }
  TDecodeAheadScope(const TDecodeAheadScope&) = delete;
  TDecodeAheadScope& operator=(const TDecodeAheadScope&) = delete;

 private:
  TCustomExtractor* FExtractor = nullptr;
};

// ---------------------------------------------------------------- destinations

std::string TCustomExtractor::BuildDestFolder(const TFileEntry& Entry) const {
  const detail::TExtractName Parts = SafeExtractName(*this, Entry);
  const std::string Folder = AddTrailingSlash(FExtractPath);
  return Options().Contains(oRestorePath) ? Folder + Parts.Folder : Folder;
}

std::string TCustomExtractor::DestFileNameOf(const TFileEntry& Entry) const {
  return SafeExtractName(*this, Entry).FileName;
}

// ---------------------------------------------------------------- operations

void TCustomExtractor::ExtractFiles() {
  if (!PassBusyGuard()) return;
  if (FExtractPath.empty()) Fail(Messages().NeedExtractPath);
  RunOperation(opExtracting, [&] {
    StartWalk();
    const TDecodeAheadScope DecodeAhead(*this);
    std::int32_t Index = 0;
    WalkEntries([&] {
      const std::int32_t EntryIndex = Index++;
      std::string Folder;
      std::string Name;
      if (!RunFileStep([&] {
            Folder = BuildDestFolder(FCurrentEntry);
            Name = DestFileNameOf(FCurrentEntry);
          }))
        return;
      bool Accept = true;
      if (OnExtractFile) OnExtractFile(*this, FCurrentEntry, Folder, Accept);
      if (OnExtractFileByIndex) OnExtractFileByIndex(*this, EntryIndex, Folder, Accept);
      if (Accept)
        ExtractEntry(AddTrailingSlash(Folder) + Name, ExtractionRootOf(Folder));
      else
        SkipFile(FCurrentEntry.Offset);
    });
  });
}

void TCustomExtractor::ExtractFile(std::uint16_t Segment, std::int32_t Offset, std::int64_t TotalSize) {
  if (!PassBusyGuard()) return;
  if (FExtractPath.empty()) Fail(Messages().NeedExtractPath);
  ExtractOne(Segment, Offset, TotalSize, nullptr);
}

void TCustomExtractor::ExtractFileTo(std::uint16_t Segment, std::int32_t Offset, const std::string& DestFileName,
                                     std::int64_t TotalSize) {
  if (!PassBusyGuard()) return;
  ExtractOne(Segment, Offset, TotalSize, &DestFileName);
}

void TCustomExtractor::ExtractOne(std::uint16_t Segment, std::int32_t Offset, std::int64_t TotalSize,
                                  const std::string* DestFileName) {
  RunOperation(opExtracting, [&] {
    CheckOpen();
    if (FBytesToProcess == 0) FBytesToProcess = static_cast<double>(TotalSize);
    GoToSegment(Segment);
    ReadEntryAt(Offset);
    if (DestFileName != nullptr) {
      ExtractEntry(*DestFileName, "");
      return;
    }
    std::string Folder;
    if (!RunFileStep([&] { Folder = BuildDestFolder(FCurrentEntry); })) return;
    ExtractEntry(Folder + DestFileNameOf(FCurrentEntry), ExtractionRootOf(Folder));
  });
}

void TCustomExtractor::CheckIntegrity() {
  if (!PassBusyGuard()) return;
  RunOperation(opCheckingIntegrity, [&] {
    StartWalk();
    const TDecodeAheadScope DecodeAhead(*this);
    WalkEntries([&] { CheckEntry(); });
  });
}

// ---------------------------------------------------------------- one entry

void TCustomExtractor::ExtractEntry(const std::string& DestName, const std::string& Root) {
  // The inner archive of a solid archive goes to the name reserved for it.
  const bool UnpackingSolid = FState.Contains(asUnpackingSolid);
  const std::string Target = UnpackingSolid ? DestName : PlaceOf(DestName);
  if (!UnpackingSolid && !MayWrite(Target)) {
    if (OnExistingFileKept && DestinationExists(Target))
      OnExistingFileKept(*this, FCurrentEntry, DestName, SpelledOnDisk(Target));
    SkipFile(FCurrentEntry.Offset);
    return;
  }
  if (UnpackingSolid) {
    DisplayMessage(Messages().UncompressingSolidArchive);
    AddToLog(Messages().UncompressingSolidArchive);
  } else {
    DisplayMessage(FormatText(Messages().ExtractingFile, {ExtractFileName(DestName), FCurrentEntry.Size}));
    AddToLog(FormatText(Messages().ExtractingFile, {DestName, FCurrentEntry.Size}));
  }
  (void)RunFileStep([&] { WriteEntryTo(DestName, Target, Root); });
}

std::string TCustomExtractor::PlaceOf(const std::string& DestName) const {
  return FWrittenNames->Unclashed(DestName, detail::PlacedPath(DestName, PathExists), DestinationExists);
}

bool TCustomExtractor::MayWrite(const std::string& DestName) {
  // Looked at only when the action depends on it.
  const auto Exists = [&] { return DestinationExists(DestName); };
  switch (FRestoreAction) {
    case raOverwrite:
      return true;
    case raSkip:
      return !Exists();
    case raUpdate:
      return !Exists() || IsOlder(FileDateTime(DestName), FCurrentEntry.Date);
    case raAsk:
      return !Exists() || ConfirmOverwrite(DestName);
    case raExistingOnly:
      return Exists();
    case raUpdateExisting:
      return Exists() && IsOlder(FileDateTime(DestName), FCurrentEntry.Date);
  }
  return false;
}

bool TCustomExtractor::ConfirmOverwrite(const std::string& DestName) {
  if (FOverwriteYesToAll) return true;
  PauseTiming();
  // On a destination that ignores letter case the file there may be
  // spelled otherwise than the entry: the question shows both.
  const int Answer = QueryFileOverwrite(
      ShortenNativePath(SpelledOnDisk(DestName), 50), ShortenPath(NameEncoding().ToNative(FCurrentEntry.Name), 50),
      FileSizeOf(DestName), FileDateTime(DestName), FCurrentEntry.Size, FCurrentEntry.Date);
  ResumeTiming();
  if (Answer == qrCancel) Abort();
  FOverwriteYesToAll = Answer == qrYesToAll;
  return Answer == qrYes || Answer == qrYesToAll;
}

void TCustomExtractor::WriteEntryTo(const std::string& DestName, const std::string& Target, const std::string& Root) {
  const int FolderHandle = EnterDestinationFolder(DestName, Root);
  TellRenamedFolders();
  if (FCurrentEntry.Flags.Contains(efEmptyFolder)) return;
  // The private copy of an inner archive keeps its private mode.
  std::optional<std::uint32_t> Mode;
  if (!FState.Contains(asUnpackingSolid))
    Mode = detail::ExtractedFileMode(FCurrentEntry.Attr, FDestination->CreationMask());
  std::unique_ptr<TExtractedFile> Output = Mode ? WrittenAhead(FolderHandle, Target, *Mode) : nullptr;
  if (!Output) {
    Output = OpenOutput(FolderHandle, Target, Mode.value_or(kPrivateFileMode));
    ExtractFileData(Output.get());
  }
  ++FFilesProcessed;
  // A file whose later parts lie in segments read on their own stays open
  // to them, and writable for its owner until its last part.
  const bool Unfinished = !FCurrentEntry.Flags.Contains(efLastPart);
  // Looked at only for a file of several parts.
  std::optional<detail::TFileIdentity> Identity;
  if (Unfinished || FCurrentEntry.PartStart != 0) Identity = Output->Identity();
  if (Mode && Unfinished) *Mode |= S_IWUSR;
  const std::string Written = FDestination->PlacedPath() + CommitOutput(*Output, Target, Mode);
  FWrittenNames->Remember(DestName, Written);
  if (ExtractFileName(Written) != ExtractFileName(DestName) && OnNameReplaced)
    OnNameReplaced(*this, FCurrentEntry, DestName, Written);
  if (Identity && Unfinished)
    FDestination->RememberUnfinished(*Identity);
  else if (Identity)
    FDestination->ForgetUnfinished(*Identity);
  if (OnFileExtracted) OnFileExtracted(*this, FCurrentEntry, ExtractFolder(DestName));
  (void)CheckSegmentEnd();
}

std::string TCustomExtractor::CommitOutput(TExtractedFile& Output, const std::string& Target,
                                           std::optional<std::uint32_t> Mode) {
  const std::string Name = ExtractFileName(Target);
  try {
    Output.Commit(FCurrentEntry.Date, Mode);
    return Name;
  } catch (const EStreamError& Error) {
    // Learned from the refusal, never guessed from the file system's type.
    if (Output.AwaitsPlace() && detail::IsRefusedName(Error.SystemError()))
      for (const std::string& StandIn : detail::StandInNames(Name)) {
        try {
          Output.MoveTo(StandIn);
          return StandIn;
        } catch (const EStreamError& Next) {
          if (!detail::IsRefusedName(Next.SystemError()))
            Fail(WithSystemReason(FormatText(Messages().CannotCreateFile, {Target}), Next.SystemError()));
        }
      }
    Fail(WithSystemReason(FormatText(Messages().CannotCreateFile, {Target}), Error.SystemError()));
  }
}

void TCustomExtractor::TellRenamedFolders() {
  for (const auto& [Wanted, Written] : FDestination->TakeRenamedFolders())
    if (OnNameReplaced) OnNameReplaced(*this, FCurrentEntry, Wanted, Written);
}

std::string TCustomExtractor::ExtractionRootOf(const std::string& Folder) const {
  // Only the folders below ExtractPath come from the archive; a folder an
  // application chose elsewhere is its own business, links included.
  const std::string Root = AddTrailingSlash(FExtractPath);
  return !FExtractPath.empty() && AddTrailingSlash(Folder).starts_with(Root) ? Root : "";
}

int TCustomExtractor::EnterDestinationFolder(const std::string& DestName, const std::string& Root) {
  // Refused before any folder of it is made.
  if (!detail::FitsPathLimits(DestName))
    Fail(FormatText(Messages().DestinationTooLong, {ShortenNativePath(DestName, 50)}));
  // A bare name goes to the working folder.
  const std::string Folder = ExtractFolder(DestName).empty() ? "./" : ExtractFolder(DestName);
  try {
    return FDestination->Enter(Root.empty() ? Folder : Root, Folder);
  } catch (const detail::EDestinationFault& Fault) {
    if (Fault.Kind() == detail::EDestinationFault::TKind::LinkInTheWay)
      Fail(FormatText(Messages().LinkInDestination, {Fault.Path()}));
    Fail(WithSystemReason(FormatText(Messages().CannotCreateFile, {DestName}), Fault.SystemError()));
  }
}

std::unique_ptr<TExtractedFile> TCustomExtractor::WrittenAhead(int FolderHandle, const std::string& Target,
                                                               std::uint32_t Mode) {
  if (!FDecodingAhead || FCurrentEntry.Flags.Contains(efEncrypted)) return nullptr;
  const std::uint64_t Mount = FDestination->Mount();
  if (!FDecodeAhead->AskedToWriteAhead())
    FDecodeAhead->WriteAheadInto(FolderHandle, Mount, FDestination->CreationMask());
  // A file is named only on the mount it was made on.
  if (Mount == 0 || Mount != FDecodeAhead->WriteAheadMount()) return nullptr;
  const detail::TDecodeSlot* Slot = TakeDecodedAhead();
  const int Written = Slot != nullptr ? FDecodeAhead->TakeWrittenFile() : -1;
  if (Written < 0) return nullptr;
  std::unique_ptr<TExtractedFile> Output = TExtractedFile::AdoptWritten(FolderHandle, Target, Written, Mode);
  // Written for the sizes of the record read ahead, which the walk's own
  // reading of it must give too; anything else is left to that reading.
  if (Slot->PlainLength != FCurrentEntry.Size || FCurrentEntry.PartStart != 0 ||
      !FCurrentEntry.Flags.Contains(efLastPart))
    return nullptr;
  FStream->Seek(Slot->RecordLength, TSeekOrigin::Current);
  FBytesProcessed += static_cast<double>(Slot->RecordLength);
  DoProgress();
  return Output;
}

std::unique_ptr<TExtractedFile> TCustomExtractor::OpenOutput(int FolderHandle, const std::string& DestName,
                                                             std::uint32_t Mode) {
  // A first part always makes a new file, which replaces what is there.
  const bool Continues = FCurrentEntry.PartStart != 0 && DestinationExistsIn(FolderHandle, ExtractFileName(DestName));
  std::unique_ptr<TExtractedFile> Output;
  try {
    Output = Continues ? TExtractedFile::OpenExisting(FolderHandle, DestName)
                       : TExtractedFile::CreateIn(FolderHandle, DestName, Mode);
  } catch (const EStreamError& Error) {
    Fail(WithSystemReason(FormatText(Continues ? Messages().CannotOpenFile : Messages().CannotCreateFile, {DestName}),
                          Error.SystemError()));
  }
  // A later part goes only into the file its earlier part left unfinished
  // in this component: any other file there, planted or linked from
  // elsewhere, is never written through.
  if (Continues && !FDestination->IsUnfinished(Output->Identity())) FailDamaged();
  return Output;
}

void TCustomExtractor::CheckEntry() {
  const std::string Name = NameEncoding().ToNative(FCurrentEntry.Name);
  DisplayMessage(FormatText(Messages().CheckingFile, {ExtractStoredFileName(Name), FCurrentEntry.Size}));
  AddToLog(FormatText(Messages().CheckingFile, {Name, FCurrentEntry.Size}));
  if (FCurrentEntry.Flags.Contains(efEmptyFolder)) return;
  (void)RunFileStep([&] {
    ExtractFileData(nullptr);
    ++FFilesProcessed;
    (void)CheckSegmentEnd();
  });
}

bool TCustomExtractor::RunFileStep(const std::function<void()>& Step) {
  const double Before = FBytesProcessed;
  // A solid archive's one file is the archive: nothing to go on with.
  if (RunUnderErrorPolicy(Step, asUnpackingSolid)) return true;
  FBytesProcessed = Before;
  SkipFile(FCurrentEntry.Offset);
  return false;
}

// ---------------------------------------------------------------- decoding

void TCustomExtractor::ExtractFileData(TStream* Stream) {
  if (FCurrentEntry.Size == 0) return;
  const detail::TStateScope Extracting(FState, asExtractingFile);
  std::int64_t FilePosition = FCurrentEntry.PartStart;
  if (Stream != nullptr) Stream->SetPosition(FilePosition);
  for (;;) {
    FilePosition = DecodePart(Stream, FilePosition);
    if (FCurrentEntry.Flags.Contains(efLastPart) || Options().Contains(oOpenSingleSegment)) break;
    // A part that is not the last one must end its segment's data.
    if (!CheckSegmentEnd()) FailDamaged();
    FilePosition = FCurrentEntry.PartStart;
    if (Stream != nullptr) Stream->SetPosition(FilePosition);
  }
  // Blocks that add up to another size than the entry's are damage too.
  if (FCurrentEntry.Flags.Contains(efLastPart) && FilePosition != FCurrentEntry.Size)
    throw EArchiverBadCRC(Messages().BadCRC);
}

std::int64_t TCustomExtractor::DecodePart(TStream* Stream, std::int64_t FilePosition) {
  if (FDecodingAhead && !FCurrentEntry.Flags.Contains(efEncrypted)) {
    if (const detail::TDecodeSlot* Slot = TakeDecodedAhead()) {
      FStream->Seek(Slot->RecordLength, TSeekOrigin::Current);
      std::int64_t PartDone = 0;
      PutDecodedBlock(Stream, Slot->PlainData(), Slot->PlainLength, Slot->RecordLength, PartDone, FilePosition);
      return FilePosition;
    }
  }
  if (detail::TBlockPipeline* Pipeline = PipelineFor(false, FCurrentEntry.Size))
    return DecodePartInParallel(*Pipeline, Stream, FilePosition);
  std::int64_t PartDone = 0;
  while (PartDone < FCurrentEntry.PartCompressedSize) {
    const std::int64_t RecordStart = FStream->Position();
    const std::int32_t Length = ReadBlock(FWorkBuffer.data());
    PutDecodedBlock(Stream, FWorkBuffer.data(), Length, FStream->Position() - RecordStart, PartDone, FilePosition);
  }
  return FilePosition;
}

const detail::TDecodeSlot* TCustomExtractor::TakeDecodedAhead() {
  const std::int64_t Position = FStream->Position();
  FDecodeAhead->Follow(FStream->Handle(), FHeader.Segment, Position + FCurrentEntry.PartCompressedSize,
                       [this] { return SegmentDataEnd(); });
  return FDecodeAhead->Take(Position, FCurrentEntry.PartCompressedSize);
}

std::int64_t TCustomExtractor::DecodePartInParallel(detail::TBlockPipeline& Pipeline, TStream* Stream,
                                                    std::int64_t FilePosition) {
  detail::TCodecSettings Settings;
  Settings.BlockSize = FHeader.BlockSize;
  if (FCurrentEntry.Flags.Contains(efEncrypted)) {
    // Asked for here, on the calling thread, before any block is handed out.
    EnsureCryptKey();
    Settings.Schedule = BuiltInSchedule(false);
  }
  std::int64_t PartRead = 0;
  std::int64_t PartDone = 0;
  Pipeline.Decode(
      Settings, FSourceBuffer.size(),
      [&](detail::TDecodeSlot& Slot) {
        if (PartRead >= FCurrentEntry.PartCompressedSize) return false;
        Slot.PayloadLength = ReadBlockRecord(Slot.Payload.data(), Slot.IsCompressed, Slot.StoredChecksum);
        Slot.RecordLength = Slot.PayloadLength + kBlockRecordHeadSize;
        PartRead += Slot.RecordLength;
        return true;
      },
      [&](detail::TDecodeSlot& Slot) {
        if (Slot.Outcome == detail::TBlockOutcome::UncompressFailed)
          throw EArchiverUncompress(Messages().CouldNotUncompressBlock);
        if (Slot.Outcome != detail::TBlockOutcome::Done) FailCorruptedBlock();
        PutDecodedBlock(Stream, Slot.PlainData(), Slot.PlainLength, Slot.RecordLength, PartDone, FilePosition);
      });
  return FilePosition;
}

void TCustomExtractor::PutDecodedBlock(TStream* Stream, const std::uint8_t* Data, std::int32_t Length,
                                       std::int64_t RecordLength, std::int64_t& PartDone, std::int64_t& FilePosition) {
  PartDone += RecordLength;
  // Never write more than the entry announced, nor read past its part.
  if (PartDone > FCurrentEntry.PartCompressedSize || FilePosition + Length > FCurrentEntry.Size)
    throw EArchiverBadCRC(Messages().BadCRC);
  if (FilePosition == 0 && FState.Contains(asUnpackingSolid)) CheckInnerArchiveStart(Data, Length);
  if (Stream != nullptr) Stream->WriteBuffer(Data, static_cast<std::size_t>(Length));
  FilePosition += Length;
  FBytesProcessed += static_cast<double>(RecordLength);
  DoProgress();
}

}  // namespace zindora
