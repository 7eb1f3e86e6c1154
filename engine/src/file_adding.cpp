// Adding files and folders: the folder walk, the entry of each file, and the
// entry record and block records written for it.
#include "engine/custom_archiver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "block_pipeline.h"
#include "engine/file_attributes.h"
#include "engine/text_format.h"
#include "file_read_ahead.h"
#include "folder_listing.h"
#include "scope_exit.h"
#include "state_scope.h"
#include "stored_name.h"
#include "support/file_info.h"
#include "support/native_path.h"
#include "support/ole_time.h"

namespace zindora {

namespace {

using detail::AbsoluteNativePath;
using detail::TFolderEntry;
using detail::TFolderEntryKind;

// Positions and sizes are Int32 in the format.
constexpr std::int64_t kMaxArchivePosition = std::numeric_limits<std::int32_t>::max();

bool IsRegularFile(const std::string& Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

// An empty-folder path names the folder followed by "/.".
bool IsEmptyFolderPath(const std::string& Path) { return ExtractFileName(Path) == "."; }

}  // namespace

// ---------------------------------------------------------------- read-ahead

class TCustomArchiver::TReadAheadScope {
 public:
  TReadAheadScope(TCustomArchiver& Archiver, const std::vector<std::string>& Paths) {
    // A single file has nothing to overlap with.
    if (Paths.size() < 2 || Archiver.FHeader.ArchiveFlags.Contains(afCrypted) ||
        Archiver.Options().Contains(oEncryptFiles))
      return;
    std::shared_ptr<detail::TBlockPipeline> Pipeline = Archiver.ParallelPipeline(true);
    const std::size_t BufferSize = Archiver.FWorkBuffer.size();
    if (!Pipeline || Pipeline->ReadAheadFor(BufferSize) == 0) return;
    detail::TCodecSettings Settings;
    Settings.ZlibLevel = Archiver.GetCompressionLevel();
    Settings.KeepCompressed = Archiver.FHeader.ArchiveFlags.Contains(afCompressed);
    Settings.BlockSize = Archiver.FHeader.BlockSize;
    std::unique_ptr<detail::TFileReadAhead>& ReadAhead = Archiver.FReadAhead;
    if (!ReadAhead || !ReadAhead->Matches(*Pipeline, Settings, BufferSize))
      ReadAhead = std::make_unique<detail::TFileReadAhead>(std::move(Pipeline), Settings, BufferSize);
    ReadAhead->Start(Paths, Archiver.Options().Contains(oSecureAccess));
    FStarted = ReadAhead.get();
  }
  ~TReadAheadScope() {
    if (FStarted != nullptr) FStarted->Stop();
  }
  TReadAheadScope(const TReadAheadScope&) = delete;
  TReadAheadScope& operator=(const TReadAheadScope&) = delete;

 private:
  detail::TFileReadAhead* FStarted = nullptr;
};

bool TCustomArchiver::AddEachFile(const std::vector<std::string>& Paths) {
  const TReadAheadScope ReadAhead(*this, Paths);
  for (const std::string& Path : Paths)
    if (!AddFile(Path)) return false;
  return true;
}

// ---------------------------------------------------------------- lists and folders

bool TCustomArchiver::AddFiles(const std::vector<std::string>& List) {
  if (!PassBusyGuard()) return false;
  return RunOperation(opAdding, [&] {
    // One total for the whole list, so progress runs once from 0 to 100 %.
    double Total = 0;
    for (const std::string& Item : List)
      Total += static_cast<double>(FolderExists(Item) ? GetFolderSize(Item) : FileSizeOf(Item));
    FBytesToProcess = Total;
    // The files between two folders are added as one run.
    std::vector<std::string> Files;
    for (const std::string& Item : List) {
      std::string Path = AbsoluteNativePath(Item);
      if (!FolderExists(Path)) {
        Files.push_back(std::move(Path));
        continue;
      }
      if (!AddEachFile(Files)) return false;
      Files.clear();
      (void)AddFolder(Path);  // a folder stops only through the error policy, which raises
    }
    return AddEachFile(Files);
  });
}

bool TCustomArchiver::AddFolder(const std::string& Folder) {
  return RunOperation(opAdding, [&] {
    FBaseFolder = AddTrailingSlash(AbsoluteNativePath(Folder));
    return detail::CleanUpAfter(
        [&] {
          if (!FolderExists(FBaseFolder)) return false;
          if (FBytesToProcess == 0) FBytesToProcess = static_cast<double>(GetFolderSize(FBaseFolder));
          return WalkFolder("");
        },
        [&] { FBaseFolder.clear(); });
  });
}

bool TCustomArchiver::WalkFolder(const std::string& Relative) {
  const std::string Folder = FBaseFolder + Relative;
  std::vector<TFolderEntry> Entries;
  if (!detail::ListFolder(Folder, Entries)) {
    const int Error = errno;
    // An unreadable folder is reported, never mistaken for an empty one.
    (void)RunFileStep([&] {
      FCurrentEntry = TFileEntry{};
      FCurrentEntry.Name = StoredName(Folder + ".");
      Fail(WithSystemReason(FormatText(Messages().CannotOpenFile, {Folder}), Error));
    });
    return true;
  }
  std::vector<std::string> Files;
  for (const TFolderEntry& Entry : Entries) {
    if (Entry.Kind != TFolderEntryKind::File || !detail::MatchesFilter(Entry.Name, Filter())) continue;
    if (!IsArchiveItself(Entry.Device, Entry.Inode)) Files.push_back(Folder + Entry.Name);
  }
  bool IsEmpty = Files.empty();
  if (!AddEachFile(Files)) return false;
  if (Options().Contains(oRecurseFolders)) {
    for (const TFolderEntry& Entry : Entries) {
      if (Entry.Kind != TFolderEntryKind::Folder) continue;
      IsEmpty = false;
      if (!WalkFolder(Relative + Entry.Name + "/")) return false;
    }
  }
  if (IsEmpty && Options().Contains(oStoreEmptyFolders)) return AddFile(Folder + ".");
  return true;
}

bool TCustomArchiver::IsArchiveItself(dev_t Device, ino_t Inode) const {
  const auto IsCandidate = [&](const struct stat& Archive) {
    return Archive.st_dev == Device && Archive.st_ino == Inode;
  };
  struct stat Archive {};
  if (FStream && ::fstat(FStream->Handle(), &Archive) == 0 && IsCandidate(Archive)) return true;
  // While a solid archive's inner archive is open, the solid archive is the archive the user sees.
  return IsSolid() && ::stat(FSavedFileName.c_str(), &Archive) == 0 && IsCandidate(Archive);
}

// ---------------------------------------------------------------- one file

bool TCustomArchiver::AddFile(const std::string& Path) {
  return RunOperation(opAdding, [&] {
    CheckReadOnly();
    const bool IsEmptyFolder = IsEmptyFolderPath(Path);
    if (FBaseFolder.empty() && !IsEmptyFolder && !IsRegularFile(Path)) return false;
    GoToLastSegment();
    // Only the last segment may grow (a middle one opened on its own may not).
    if (!FHeader.ArchiveFlags.Contains(afFinalSegment)) Fail(Messages().CantPerformThisOp);
    struct stat Examined {};
    if (!RunFileStep([&] { Examined = PrepareEntry(Path, IsEmptyFolder); })) return true;
    if (IsEmptyFolder) {
      bool Accept = true;
      if (OnAddEmptyFolder && !FState.Contains(asPackingSolid)) OnAddEmptyFolder(*this, FCurrentEntry, Accept);
      if (Accept) WriteEmptyFolderEntry();
      return true;
    }
    if (FBytesToProcess == 0) FBytesToProcess = FCurrentEntry.Size;
    if (!FState.Contains(asPackingSolid)) {
      bool Accept = true;
      if (OnAddFile) OnAddFile(*this, FCurrentEntry, Accept);
      if (!Accept) {
        FBytesProcessed += FCurrentEntry.Size;
        DoProgress();
        return true;
      }
      DisplayMessage(FormatText(Messages().AddingFile, {ExtractFileName(Path), FCurrentEntry.Size}));
      AddToLog(FormatText(Messages().AddingFile, {Path, FCurrentEntry.Size}));
    }
    (void)RunFileStep([&] {
      if (const detail::TEncodeSlot* Encoded = FReadAhead ? FReadAhead->Take(Path, Examined) : nullptr) {
        WriteFileData({nullptr, Encoded});
        return;
      }
      const std::unique_ptr<TFileStream> Source = OpenSource(Path);
      WriteFileData({Source.get(), nullptr});
    });
    return true;
  });
}

template <typename TStep>
bool TCustomArchiver::RunFileStep(TStep&& Step) {
  const double ProcessedBefore = FBytesProcessed;
  // The file packed into a solid archive is the whole archive: it is never skipped.
  return RunUnderErrorPolicy(
      [&] {
        // HandleError counts the whole file as processed, so the blocks counted so far go back.
        detail::UndoOnFailure(Step, [&] { FBytesProcessed = ProcessedBefore; });
      },
      asPackingSolid);
}

struct stat TCustomArchiver::PrepareEntry(const std::string& Path, bool IsEmptyFolder) {
  FCurrentEntry = TFileEntry{};
  // Named first, so that any failure below is reported with the file's name.
  FCurrentEntry.Name = StoredName(Path);
  // An empty folder's entry describes the folder.
  const std::string Examined = IsEmptyFolder ? RemoveTrailingSlash(ExtractFolder(Path)) : Path;
  struct stat Info {};
  const bool Found = ::stat(Examined.c_str(), &Info) == 0;
  const int Error = Found ? 0 : errno;
  // A listed file may have vanished before its turn came.
  if (!IsEmptyFolder && (!Found || !S_ISREG(Info.st_mode)))
    Fail(WithSystemReason(FormatText(Messages().CannotOpenFile, {Path}), Error));
  if (Found) {
    FCurrentEntry.Date = UnixTimeToDateTime(Info.st_mtime);
    FCurrentEntry.Attr = FileAttributesOf(Examined, Info);
  }
  FCurrentEntry.Segment = FHeader.Segment;
  FCurrentEntry.Flags = IsEmptyFolder ? TFileEntryFlags{efEmptyFolder, efLastPart} : TFileEntryFlags{efFile};
  const std::int64_t Size = S_ISREG(Info.st_mode) ? Info.st_size : 0;
  if (Size > kMaxArchivePosition) Fail(FormatText(Messages().FileTooLarge, {Path}));
  FCurrentEntry.Size = static_cast<std::int32_t>(Size);
  return Info;
}

std::string TCustomArchiver::StoredName(const std::string& Path) const {
  const std::string NativeName =
      detail::StoredPathOf(Path, FBaseFolder, FPathStorage, Options().Contains(oIncludeStartingDirectory));
  try {
    return detail::NativeToStoredName(NativeName, NameEncoding());
  } catch (const ENameConversionError&) {
    Fail(FormatText(Messages().NameNotStorable, {Path}));
  }
}

std::unique_ptr<TFileStream> TCustomArchiver::OpenSource(const std::string& Path) const {
  // Denying writers is a shared lock, which every writer of this family respects.
  if (Options().Contains(oSecureAccess)) return OpenFile(Path, TArchiveOpenMode::ReadDenyWrite);
  try {
    return std::make_unique<TFileStream>(Path, TFileMode::Read);
  } catch (const EStreamError& Error) {
    Fail(WithSystemReason(FormatText(Messages().CannotOpenFile, {Path}), Error.SystemError()));
  }
}

void TCustomArchiver::CheckArchiveRoom(std::int64_t Bytes) const {
  if (FStream->Position() - EffectiveStartOffset() + Bytes > kMaxArchivePosition ||
      FCurrentEntry.CompressedSize + Bytes > kMaxArchivePosition)
    Fail(FormatText(Messages().FileTooLarge, {NameEncoding().ToNative(FCurrentEntry.Name)}));
}

// ---------------------------------------------------------------- records

void TCustomArchiver::WriteEmptyFolderEntry() {
  FStream->SetPosition(EffectiveStartOffset() + FHeader.EndOfData);
  CheckArchiveRoom(EntrySizeOf(FCurrentEntry));
  WriteEntry(FCurrentEntry);
  // The record may have opened a new segment file, and only a program has a prefix.
  FHeader.EndOfData = static_cast<std::int32_t>(FStream->Position() - EffectiveStartOffset());
  ++FHeader.ArchiveInfo.FileCount;
  ++FHeader.SegmentInfo.FileCount;
  FModified = true;
  WriteHeader();
  // The list holds every record, so that the indexes that extraction and
  // deletion hand to their handlers name the same entries as the list.
  AddToFileList(FCurrentEntry);
  if (OnFileAdded && Options().Contains(oShowEmptyFolders)) OnFileAdded(*this, FCurrentEntry);
}

void TCustomArchiver::WriteFileData(const TFileSource& Source) {
  const TArchiveInfo SegmentInfoBefore = FHeader.SegmentInfo;
  const std::uint16_t SegmentBefore = FHeader.Segment;
  const auto Unwind = [&] {
    // Segments already closed say that a continued file goes on here.
    if (FStream && FCurrentEntry.Segment != FHeader.Segment)
      SealInterruptedFile();
    else
      FHeader.SegmentInfo = FHeader.Segment == SegmentBefore ? SegmentInfoBefore : TArchiveInfo{};
  };
  try {
    FStream->SetPosition(EffectiveStartOffset() + FHeader.EndOfData);
    CheckArchiveRoom(EntrySizeOf(FCurrentEntry));
    WriteEntry(FCurrentEntry);
    FFirstPartOffset = FCurrentEntry.Offset;
    WriteBlocks(Source);
    // Taken where the file ends: a program's prefix is not in the segment
    // files that the record or the blocks may have moved on to.
    const std::int64_t Start = EffectiveStartOffset();
    const std::int64_t End = FStream->Position();
    FCurrentEntry.Flags.Include(efLastPart);
    FStream->SetPosition(Start + FCurrentEntry.Offset);
    WriteEntry(FCurrentEntry);
    // Only now is the file complete on disk; until here it lay beyond EndOfData.
    FHeader.EndOfData = static_cast<std::int32_t>(End - Start);
  } catch (const EWriteError& Error) {
    Unwind();
    // The largest file the file system or the process (RLIMIT_FSIZE)
    // allows: the archive file holds as much as it can take.
    if (Error.SystemError() == EFBIG && FStream) FailAtSizeLimit();
    throw;
  } catch (...) {
    Unwind();
    throw;
  }
  ++FFilesProcessed;
  ++FHeader.ArchiveInfo.FileCount;
  ++FHeader.SegmentInfo.FileCount;
  FHeader.ArchiveInfo.Size += FCurrentEntry.Size;
  FHeader.ArchiveInfo.CompressedSize += FCurrentEntry.CompressedSize;
  FArchiveTotal += FCurrentEntry.CompressedSize;
  WriteHeader();
  FModified = true;
  // The list and the event name a file by its first record.
  FCurrentEntry.Offset = FFirstPartOffset;
  AddToFileList(FCurrentEntry);
  if (OnFileAdded) OnFileAdded(*this, FCurrentEntry);
}

void TCustomArchiver::FailAtSizeLimit() const {
  Fail(FormatText(Messages().ArchiveSizeLimit, {FileName(), static_cast<double>(FStream->Size())}));
}

void TCustomArchiver::WriteBlocks(const TFileSource& Source) {
  const detail::TStateScope Writing(FState, asWritingFile);
  if (FHeader.ArchiveFlags.Contains(afCrypted) || Options().Contains(oEncryptFiles))
    FCurrentEntry.Flags.Include(efEncrypted);
  FCurrentEntry.CompressedSize = 0;
  if (Source.Encoded != nullptr) {
    PutEncodedSlot(*Source.Encoded);
    return;
  }
  TStream& Stream = *Source.Stream;
  if (detail::TBlockPipeline* Pipeline = PipelineFor(true, FCurrentEntry.Size)) {
    WriteBlocksInParallel(*Pipeline, Stream);
    return;
  }
  std::int32_t Done = 0;
  while (Done < FCurrentEntry.Size) {
    const std::int32_t Length = std::min(FHeader.BlockSize, FCurrentEntry.Size - Done);
    const std::int64_t SourcePosition = Stream.Position();
    Stream.ReadBuffer(FSourceBuffer.data(), static_cast<std::size_t>(Length));
    PutEncodedBlock(EncodeBlock(FSourceBuffer.data(), Length), FWorkBuffer.data(), Length, SourcePosition);
    Done += Length;
  }
}

void TCustomArchiver::WriteBlocksInParallel(detail::TBlockPipeline& Pipeline, TStream& Source) {
  detail::TCodecSettings Settings;
  Settings.ZlibLevel = GetCompressionLevel();
  Settings.KeepCompressed = FHeader.ArchiveFlags.Contains(afCompressed);
  Settings.BlockSize = FHeader.BlockSize;
  if (FCurrentEntry.Flags.Contains(efEncrypted)) {
    // Asked for here, on the calling thread, before any block is handed out.
    EnsureCryptKey();
    Settings.Schedule = BuiltInSchedule(true);
  }
  std::int64_t SourcePosition = Source.Position();
  std::int32_t Read = 0;
  Pipeline.Encode(
      Settings, FWorkBuffer.size(),
      [&](detail::TEncodeSlot& Slot) {
        if (Read >= FCurrentEntry.Size) return false;
        Slot.Length = std::min(FHeader.BlockSize, FCurrentEntry.Size - Read);
        Slot.SourcePosition = SourcePosition;
        Source.ReadBuffer(Slot.Source.data(), static_cast<std::size_t>(Slot.Length));
        Read += Slot.Length;
        SourcePosition += Slot.Length;
        return true;
      },
      [&](detail::TEncodeSlot& Slot) {
        if (Slot.Outcome != detail::TBlockOutcome::Done) throw EArchiverCompress(Messages().CouldNotCompressBlock);
        PutEncodedSlot(Slot);
      });
}

void TCustomArchiver::PutEncodedSlot(const detail::TEncodeSlot& Slot) {
  PutEncodedBlock({Slot.IsCompressed, Slot.Checksum, Slot.PayloadLength}, Slot.Payload.data(), Slot.Length,
                  Slot.SourcePosition);
}

void TCustomArchiver::PutEncodedBlock(const TEncodedBlock& Block, const std::uint8_t* Payload, std::int32_t Length,
                                      std::int64_t SourcePosition) {
  const std::int32_t RecordLength = Block.PayloadLength + kBlockRecordHeadSize;
  if (CheckSegmentSpace(RecordLength)) FCurrentEntry.PartStart = static_cast<std::int32_t>(SourcePosition);
  CheckArchiveRoom(RecordLength);
  (void)WriteBlockRecord(Block, Payload);
  FCurrentEntry.PartSize += Length;
  FCurrentEntry.PartCompressedSize += RecordLength;
  FCurrentEntry.CompressedSize += RecordLength;
  FHeader.SegmentInfo.Size += Length;
  FHeader.SegmentInfo.CompressedSize += RecordLength;
  FBytesProcessed += Length;
  DoProgress();
}

}  // namespace zindora
