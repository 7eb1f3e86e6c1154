#include "engine/archiver_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>

#include "engine/text_format.h"
#include "folder_listing.h"
#include "scope_exit.h"
#include "state_scope.h"
#include "support/drives.h"
#include "support/native_path.h"
#include "support/stored_path.h"
#include "support/temp_files.h"

namespace zindora {

namespace {

using detail::MatchesFilter;
using detail::TStateScope;

bool IsDotEntry(const char* Name) { return std::string_view(Name) == "." || std::string_view(Name) == ".."; }

// Calls Visit(name, isFolder) for every entry of Folder but "." and "..".
template <typename TVisit>
bool ForEachEntry(const std::string& Folder, TVisit Visit) {
  DIR* Directory = ::opendir(Folder.c_str());
  if (Directory == nullptr) return false;
  bool Completed = true;
  while (const dirent* Entry = ::readdir(Directory)) {
    if (IsDotEntry(Entry->d_name)) continue;
    const std::string Path = JoinPath(Folder, Entry->d_name);
    struct stat Info {};
    const bool IsFolder = ::lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
    if (!Visit(std::string(Entry->d_name), IsFolder)) {
      Completed = false;
      break;
    }
  }
  ::closedir(Directory);
  return Completed;
}

// True when the owner's write bit is clear; root may write anything, so
// access() would not tell.
bool HasReadOnlyAttribute(const std::string& FileName) {
  struct stat Info {};
  return ::stat(FileName.c_str(), &Info) == 0 && (Info.st_mode & S_IWUSR) == 0;
}

int LockOf(TArchiveOpenMode Mode) {
  switch (Mode) {
    case TArchiveOpenMode::ReadOnly:
    case TArchiveOpenMode::ReadDenyWrite:
      return LOCK_SH;
    case TArchiveOpenMode::ReadWrite:
    case TArchiveOpenMode::Create:
      return LOCK_EX;
  }
  return LOCK_SH;
}

// True when Name still names the file open as Handle: a writer that renames
// a new archive over the old one releases the old one's lock only after the
// rename, so a lock won on the old file came too late.
bool StillNamedBy(int Handle, const std::string& Name) {
  struct stat Opened {};
  struct stat Named {};
  return ::fstat(Handle, &Opened) == 0 && ::stat(Name.c_str(), &Named) == 0 && Opened.st_dev == Named.st_dev &&
         Opened.st_ino == Named.st_ino;
}

// Tries of opening a name that another writer keeps replacing under us.
constexpr int kOpenAttempts = 3;

bool IsWritable(TArchiveOpenMode Mode) {
  return Mode == TArchiveOpenMode::ReadWrite || Mode == TArchiveOpenMode::Create;
}

TFileMode FileModeOf(TArchiveOpenMode Mode) {
  switch (Mode) {
    case TArchiveOpenMode::ReadOnly:
    case TArchiveOpenMode::ReadDenyWrite:
      return TFileMode::Read;
    case TArchiveOpenMode::ReadWrite:
      return TFileMode::ReadWrite;
    case TArchiveOpenMode::Create:
      return TFileMode::OpenOrCreate;
  }
  return TFileMode::Read;
}

}  // namespace

TArchiverRoot::TArchiverRoot() : TArchiverRoot(std::make_unique<TMessages>()) {}

TArchiverRoot::TArchiverRoot(std::unique_ptr<TMessages> Messages) : FMessages(std::move(Messages)) {
  InitCompressor();
  InitCrypter();
}

TArchiverRoot::~TArchiverRoot() { CloseForDestruction(); }

void TArchiverRoot::CloseForDestruction() noexcept {
  FDestroying = true;
  // Destruction must not throw; a failing close still releases the file.
  try {
    Close();
  } catch (const std::exception&) {
    FStream.reset();
  }
}

void TArchiverRoot::Assign(const TArchiverRoot& Source) {
  FBlockSize = Source.FBlockSize;
  FErrorAction = Source.FErrorAction;
  FFlusher.SetPolicy(Source.FFlusher.Policy());
  SetFileName(Source.FFileName);
  FFilter = Source.FFilter;
  // The language first: applying its table must not undo the copied texts.
  FMessages->SetLanguage(Source.Language());
  FMessages->Assign(*Source.FMessages);
  FOptions = Source.FOptions;
  FStartOffset = Source.FStartOffset;
  FSFXSize = Source.FSFXSize;
}

void TArchiverRoot::SetBlockSize(std::int32_t Value) {
  if (Value >= kMinBlockSize && Value <= kMaxBlockSize) FBlockSize = Value;
}

void TArchiverRoot::SetFileName(const std::string& Value) {
  if (Value == FFileName) return;
  Close();
  StoreFileName(Value);
}

void TArchiverRoot::SplitFileName() { FNameParts = SplitArchiveName(FFileName); }

void TArchiverRoot::StoreFileName(const std::string& Value) {
  FFileName = Value;
  SplitFileName();
}

// ---------------------------------------------------------------- format

std::int32_t TArchiverRoot::GetSignature() {
  std::int32_t Signature = kDefaultSignature;
  if (OnGetSignature) OnGetSignature(*this, Signature);
  return Signature;
}

std::int32_t TArchiverRoot::EffectiveStartOffset() const {
  return FNameSegment == 1 || FSFXSize > 0 ? FStartOffset : 0;
}

void TArchiverRoot::WriteHeader() {
  FStream->SetPosition(EffectiveStartOffset());
  // The file being written is already counted in the stored segment count.
  const std::int32_t SegmentFileCount = FHeader.SegmentInfo.FileCount + (FState.Contains(asWritingFile) ? 1 : 0);
  TUserData UserData{};
  if (OnWriteUserData) OnWriteUserData(*this, UserData);
  FHeader.UserData = UserData;
  FFlusher.BeforeHeader(*FStream);
  WriteHeaderRecord(*FStream, FHeader, GetSignature(), SegmentFileCount, UserData);
  FFlusher.AfterHeader();
  AfterHeaderUpdate();
}

bool TArchiverRoot::ReadHeader(TStream& Stream, TArchiveHeader& Target) {
  return ReadHeaderRecord(Stream, Target, GetSignature());
}

void TArchiverRoot::WriteEntry(TFileEntry& Entry) {
  (void)CheckSegmentSpace(EntrySizeOf(Entry));
  Entry.Offset = static_cast<std::int32_t>(FStream->Position() - EffectiveStartOffset());
  WriteEntryRecord(*FStream, Entry);
}

void TArchiverRoot::ReadEntry(TFileEntry& Entry) {
  (void)CheckSegmentEnd();
  Entry = ReadEntryRecord(*FStream);
}

std::string TArchiverRoot::GetSegmentName(std::uint32_t Segment) {
  FNameSegment = Segment;
  return SegmentFileName(FNameParts, Segment);
}

std::string TArchiverRoot::MakeTempFileName(std::string_view Extension) const {
  auto Number = static_cast<std::uint32_t>(TickCount()) + 1;
  for (int Attempt = 0; Attempt <= 1000; ++Attempt, ++Number) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "~Archiv-%x", Number);
    const std::string Candidate = PrivateTempFolder() + Name + std::string(Extension);
    if (CreateExclusiveFile(Candidate)) return Candidate;
    // Only a name already taken is worth another try.
    if (errno != EEXIST) throw EGeneralError(WithSystemReason(Messages().CanNotBuildTempFileName));
  }
  throw EGeneralError(Messages().CanNotBuildTempFileName);
}

// ---------------------------------------------------------------- open and close

void TArchiverRoot::Open() {
  if (!PassBusyGuard() || FStream) return;
  if (FActive) {
    // Open with the stream closed: reopen the segment that was current.
    FFileName = GetSegmentName(FHeader.Segment);
    OpenArchiveFile();
    return;
  }
  TStateScope Opening(FState, asOpening);
  FModified = false;
  FNameSegment = 1;
  BeforeOpen();
  if (FFileName.empty()) Fail(Messages().FileNameNeeded);
  // A creation that failed half way (the header, the program code) must
  // not leave the file open and locked for the next Open to stumble on.
  detail::UndoOnFailure([&] { OpenOrCreateArchive(); }, [&] { DropArchiveFile(); });
  detail::UndoOnFailure(
      [&] {
        bool Accept = true;
        if (OnAcceptArchive) OnAcceptArchive(*this, FHeader, Accept);
        if (!Accept) Fail(Messages().AcceptArchiveFailed);
        PrepareArchive();
        FActive = true;
        AllocateBuffers();
        AfterOpen();
      },
      [&] { Close(); });
}

void TArchiverRoot::OpenOrCreateArchive() {
  struct stat Info {};
  // An empty file holds no archive yet: it is a name reserved by
  // MakeTempFileName (OpenTemporary), so the archive is created there.
  if (::stat(FFileName.c_str(), &Info) != 0 || (S_ISREG(Info.st_mode) && Info.st_size == 0))
    CreateArchive();
  else
    OpenArchiveFile();
}

void TArchiverRoot::Close() {
  if (!PassBusyGuard()) return;
  TStateScope Closing(FState, asClosing);
  if (FActive) {
    // A failing BeforeClose (packing a solid archive back) still closes the
    // archive; its failure is reported afterwards.
    std::exception_ptr Failure;
    try {
      BeforeClose();
    } catch (...) {
      Failure = std::current_exception();
    }
    CloseArchiveFile();
    FCryptKey.clear();
    FActive = false;
    AfterClose();
    if (Failure) std::rethrow_exception(Failure);
  } else {
    CloseArchiveFile();
  }
}

bool TArchiverRoot::IsSegmented() const {
  return !(FHeader.ArchiveFlags.Contains(afFinalSegment) && FHeader.Segment <= 1);
}

bool TArchiverRoot::IsEmpty() const {
  // Counts come from the file as they stand; a damaged header must not overflow the sum.
  return std::int64_t{FHeader.ArchiveInfo.FileCount} + FHeader.SegmentInfo.FileCount == 0;
}

TFileObject& TArchiverRoot::Files(std::int32_t Index) {
  if (Index < 0 || Index >= FileCount())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return *FFileList[static_cast<std::size_t>(Index)];
}

void TArchiverRoot::BeforeOpen() {
  ClearFileList();
  FSavedFileName = FFileName;
  FSavedOptions = FOptions;
  if (OnBeforeOpen) OnBeforeOpen(*this);
}

void TArchiverRoot::AfterOpen() {
  if (OnAfterOpen) OnAfterOpen(*this);
}

void TArchiverRoot::BeforeClose() {
  if (OnBeforeClose) OnBeforeClose(*this);
}

void TArchiverRoot::AfterClose() {
  if (FSavedOptions.Contains(oCreateSolidArchives)) {
    FOptions = FSavedOptions;
    FFileName = FSavedFileName;
    SplitFileName();
  }
  ClearFileList();
  if (!FDestroying && OnAfterClose) OnAfterClose(*this);
}

void TArchiverRoot::AfterHeaderUpdate() {
  if (OnAfterHeaderUpdate) OnAfterHeaderUpdate(*this);
}

void TArchiverRoot::CreateArchive() { Fail(Messages().CanNotCreateArchive); }

void TArchiverRoot::CheckOpen() {
  if (!FActive)
    Open();
  else if (!FStream)
    OpenArchiveFile();
}

void TArchiverRoot::OpenArchiveFile() {
  CloseArchiveFile();
  DetectSFX(FFileName);
  FReadOnlyFile = HasReadOnlyAttribute(FFileName);
  try {
    FStream = OpenFile(FFileName, FReadOnlyFile ? TArchiveOpenMode::ReadDenyWrite : GetOpenMode());
  } catch (const EArchiver&) {
    if (FReadOnlyFile) throw;
    FReadOnlyFile = true;
    FStream = OpenFile(FFileName, TArchiveOpenMode::ReadDenyWrite);
  }
  // A reader's shared lock keeps every writer of an archive out.
  if (FReadOnlyFile || !IsWritable(GetOpenMode())) FStream->AssumeUnchanged();
  ReadOpenedHeader();
}

void TArchiverRoot::AdoptArchiveFile(std::unique_ptr<TFileStream> Locked) {
  CloseArchiveFile();
  DetectSFX(FFileName);
  FReadOnlyFile = false;
  FStream = std::move(Locked);
  ReadOpenedHeader();
}

void TArchiverRoot::ReadOpenedHeader() {
  detail::UndoOnFailure([&] { ReadArchiveHeader(); }, [&] { CloseArchiveFile(); });
  FFilesProcessed = 0;
}

void TArchiverRoot::CreateArchiveFile() {
  CloseArchiveFile();
  const std::string Folder = ExtractFolder(FFileName);
  if (!Folder.empty()) ForceFolders(Folder);
  DetectSFX(FFileName);
  FStream = OpenFile(FFileName, TArchiveOpenMode::Create);
  FFlusher.Created(FFileName);
  WriteHeader();
  // Pushed at once, so that an empty file in the archive's place can only
  // be left by a power cut in the moment between creating and pushing.
  FFlusher.Settle(*FStream);
  FFilesProcessed = 0;
  FReadOnlyFile = false;
}

void TArchiverRoot::CloseArchiveFile() { (void)DetachArchiveFile(); }

std::unique_ptr<TFileStream> TArchiverRoot::DetachArchiveFile() {
  // Only a writer marks the archive: a reader's stream cannot take the header.
  if (FStream && FOptions.Contains(oCreateReadOnly) && !FHeader.ArchiveFlags.Contains(afReadOnly) && !FReadOnlyFile &&
      IsWritable(GetOpenMode())) {
    FHeader.ArchiveFlags.Include(afReadOnly);
    WriteHeader();
  }
  // A failing push (a drive pulled out) still releases the file.
  std::exception_ptr Failure;
  try {
    if (FStream) FFlusher.Settle(*FStream);
  } catch (const EStreamError&) {
    Failure = std::current_exception();
  }
  std::unique_ptr<TFileStream> Detached = std::move(FStream);
  FFlusher.Forget();
  if (Failure) std::rethrow_exception(Failure);
  return Detached;
}

void TArchiverRoot::DropArchiveFile() noexcept {
  FStream.reset();
  FFlusher.Forget();
}

void TArchiverRoot::ReadArchiveHeader() {
  FStream->SetPosition(EffectiveStartOffset());
  // Read aside: a header that fails its checks must not stay behind in
  // Header, where the next operation would size its buffers from it.
  TArchiveHeader Found;
  bool Recognised = false;
  try {
    Recognised = ReadHeader(*FStream, Found);
  } catch (const EStreamError&) {
    Recognised = false;  // too short to hold a header: not an archive
  }
  CheckHeaderRecord(Recognised, Found);
  FHeader = std::move(Found);
}

void TArchiverRoot::CheckHeaderRecord(bool Recognised, const TArchiveHeader& Found) const {
  // A block size outside what any writer produces is damage, not a format.
  if (!Recognised || Found.BlockSize <= 0 || Found.BlockSize > kMaxBlockSize)
    Fail(FormatText(Messages().BadSignature, {FFileName}));
  if (Found.Version > kArchiveVersion) throw EGeneralError(Messages().UnknownVersion);
}

bool TArchiverRoot::ReadHeaderOf(const std::string& FileName, TArchiveHeader& Target) {
  struct stat Info {};
  if (::stat(FileName.c_str(), &Info) != 0) return false;
  try {
    const std::unique_ptr<TFileStream> Stream = OpenFile(FileName, TArchiveOpenMode::ReadDenyWrite);
    DetectSFX(FileName);
    Stream->SetPosition(EffectiveStartOffset());
    return ReadHeader(*Stream, Target);
  } catch (const std::exception&) {
    return false;  // any failure means "no readable header there"
  }
}

void TArchiverRoot::CheckReadOnly() const {
  if (FReadOnlyFile || FHeader.ArchiveFlags.Contains(afReadOnly)) Fail(Messages().ArchiveIsReadOnly);
}

std::unique_ptr<TFileStream> TArchiverRoot::OpenFile(const std::string& Name, TArchiveOpenMode Mode) const {
  const std::string& Text = Mode == TArchiveOpenMode::Create ? Messages().CannotCreateFile : Messages().CannotOpenFile;
  for (int Attempt = 1; Attempt <= kOpenAttempts; ++Attempt) {
    std::unique_ptr<TFileStream> Stream;
    try {
      // A created file is emptied only once it is locked, so that an archive
      // someone else holds is never truncated under them.
      Stream = std::make_unique<TFileStream>(Name, FileModeOf(Mode));
    } catch (const EStreamError& Error) {
      Fail(WithSystemReason(FormatText(Text, {Name}), Error.SystemError()));
    }
    if (::flock(Stream->Handle(), LockOf(Mode) | LOCK_NB) != 0) Fail(WithSystemReason(FormatText(Text, {Name})));
    // Replaced while we waited for the lock: the name holds a newer file.
    if (!StillNamedBy(Stream->Handle(), Name)) continue;
    if (Mode == TArchiveOpenMode::Create) Stream->SetSize(0);
    return Stream;
  }
  Fail(FormatText(Text, {Name}));
}

void TArchiverRoot::ForceFolders(const std::string& Folder) const {
  if (Folder.empty()) throw EGeneralError(Messages().CannotCreateDir);
  (void)CreateFolders(Folder);
}

void TArchiverRoot::DetectSFX(const std::string& FileName) {
  if (FSFXSize > 0) FStartOffset = IsExeFile(FileName) ? FSFXSize : 0;
}

void TArchiverRoot::OpenTemporary() {
  if (!PassBusyGuard()) return;
  Close();
  SetFileName(MakeTempFileName());
  FCheckFreeSpace = false;
  Open();
}

bool TArchiverRoot::CheckSegmentSpace(std::int32_t) { return true; }

bool TArchiverRoot::IsRemovableDrive(const std::string& Drive) const { return IsRemovableVolume(Drive); }

// ---------------------------------------------------------------- dialogs

bool TArchiverRoot::SelectDirectory(std::string& Directory) {
  return InputQuery(Messages().SystemMessage, Messages().SelectADirectory, Directory);
}

bool TArchiverRoot::SelectFile(const std::string& Title, std::string& FileName) {
  return InputQuery(Messages().SystemMessage, Title, FileName);
}

int TArchiverRoot::MessageDlg(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) {
  return EngineMessageBox(Text, DialogType, Buttons);
}

bool TArchiverRoot::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return InputQueryDialog(Caption, Prompt, Value);
}

bool TArchiverRoot::InputKey(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return PasswordQueryDialog(Caption, Prompt, Value);
}

// ---------------------------------------------------------------- utilities

std::int64_t TArchiverRoot::GetFolderSize(const std::string& Folder) const {
  const std::string Root = RemoveTrailingSlash(Folder);
  std::int64_t Total = 0;
  (void)ForEachEntry(Root, [&](const std::string& Name, bool IsFolder) {
    const std::string Path = JoinPath(Root, Name);
    if (IsFolder) {
      if (FOptions.Contains(oRecurseFolders)) Total += GetFolderSize(Path);
    } else if (MatchesFilter(Name, FFilter)) {
      struct stat Info {};
      if (::lstat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode)) Total += Info.st_size;
    }
    return true;
  });
  return Total;
}

bool TArchiverRoot::EraseFolder(const std::string& Folder) const {
  const std::string Root = RemoveTrailingSlash(Folder);
  const bool Emptied = ForEachEntry(Root, [&](const std::string& Name, bool IsFolder) {
    const std::string Path = JoinPath(Root, Name);
    return IsFolder ? EraseFolder(Path) : ::unlink(Path.c_str()) == 0;
  });
  return Emptied && ::rmdir(Root.c_str()) == 0;
}

bool TArchiverRoot::EraseDrive(const std::string& FileName) const {
  const std::string Drive = SplitArchiveName(FileName).Drive;
  // Only a removable volume that is mounted on its own is ever emptied.
  if (Drive.empty() || !IsRemovableDrive(Drive)) return true;
  return ForEachEntry(Drive, [&](const std::string& Name, bool IsFolder) {
    const std::string Path = JoinPath(Drive, Name);
    return IsFolder ? EraseFolder(Path) : ::unlink(Path.c_str()) == 0;
  });
}

void TArchiverRoot::ClearFileList() {
  FFileList.clear();
  if (!FDestroying && OnClearFileList) OnClearFileList(*this);
}

void TArchiverRoot::AddToFileList(const TFileEntry& Entry) {
  if (FOptions.Contains(oMaintainFileDirectory)) FFileList.push_back(std::make_unique<TFileObject>(Entry));
}

// ---------------------------------------------------------------- operation bracket

bool TArchiverRoot::PassBusyGuard() {
  if (!IsBusy()) return true;
  if (FOptions.Contains(oShowBusyMessage))
    (void)MessageDlg(FormatText(Messages().ArchiverBusy, {std::string(ClassName())}), mtWarning, mbOK);
  return false;
}

void TArchiverRoot::StartOperation() {
  // Nested brackets (a folder's files inside AddFiles) only count: the
  // application hears of the outermost start and end alone.
  const bool Outermost = FOperationDepth++ == 0;
  if (Outermost) {
    FAbortRequested = false;
    FBytesToProcess = 0;
    FBytesProcessed = 0;
    FFilesProcessed = 0;
    FErrorYesToAll = false;
    FElapsedMilliseconds = 0;
    ResumeTiming();
  }
  detail::UndoOnFailure(
      [&] {
        AllocateBuffers();
        if (Outermost && OnStartOperation) OnStartOperation(*this);
        DoProgress();
      },
      [&] { FinishOperation(); });
}

void TArchiverRoot::SettleWrites() {
  if (FOperationDepth != 1) return;
  if (FOperation == opAdding) CutUnusedTail();
  if (FStream) FFlusher.Settle(*FStream);
}

bool TArchiverRoot::TrySettleWrites() noexcept {
  if (FOperationDepth != 1) return true;
  if (FOperation == opAdding) CutUnusedTail();
  return !FStream || FFlusher.TrySettle(*FStream);
}

void TArchiverRoot::FinishOperation() {
  if (FOperationDepth == 0) return;
  if (--FOperationDepth > 0) return;
  FreeBuffers();
  PauseTiming();
  if (OnFinishOperation) OnFinishOperation(*this);
  FBytesToProcess = 0;
  FOperation = opNone;
  if (!FHeader.ArchiveFlags.Contains(afCrypted)) FCryptKey.clear();
}

// A write that failed or was cut off leaves bytes past the end of the data,
// which the next write would overwrite anyway; on a stick that space is the
// user's. Only the final segment has a data end that others may follow.
void TArchiverRoot::CutUnusedTail() noexcept {
  if (!FStream || !FHeader.ArchiveFlags.Contains(afFinalSegment)) return;
  try {
    const std::int64_t DataEnd = EffectiveStartOffset() + FHeader.EndOfData;
    if (FStream->Size() > DataEnd) FStream->SetSize(DataEnd);
  } catch (const EStreamError&) {
    // A failure already reported says more; the bytes stay until the next write.
  }
}

void TArchiverRoot::AllocateBuffers() {
  const auto Size = static_cast<std::size_t>(std::max(GetBufferSize(), 0));
  // Nested brackets (one per file) keep the buffers of the outer one.
  if (FSourceBuffer.size() == Size && FWorkBuffer.size() == Size) return;
  FSourceBuffer.assign(Size, 0);
  FWorkBuffer.assign(Size, 0);
}

void TArchiverRoot::FreeBuffers() {
  FSourceBuffer = {};
  FWorkBuffer = {};
}

void TArchiverRoot::RequestAbort() {
  if (CanAbort()) FAbortRequested = true;
}

void TArchiverRoot::DoProgress() {
  if (FAbortRequested) Abort();
  double Quotient = 0;
  if (FOptions.Contains(oOpenSingleSegment)) {
    if (FHeader.SegmentInfo.FileCount != 0)
      Quotient = static_cast<double>(FFilesProcessed) / FHeader.SegmentInfo.FileCount * 100.0;
  } else if (FBytesToProcess > 0) {
    Quotient = FBytesProcessed / FBytesToProcess * 100.0;
  }
  // Sizes from a damaged archive can make the quotient absurd; it must still fit the percent.
  constexpr double Limit = std::numeric_limits<std::int32_t>::max();
  Quotient = std::clamp(Quotient, -Limit, Limit);
  FPercent = static_cast<std::int32_t>(std::nearbyint(Quotient));  // halves to even
  if (FState.Contains(asUnpackingSolid))
    FPercent = FPercent / 2;
  else if (FState.Contains(asListingAfterOpen))
    FPercent = FPercent / 2 + 50;
  if (OnFileProgress) OnFileProgress(*this, FPercent);
  ShowTiming();
}

void TArchiverRoot::ResumeTiming() { FTimingTick = TickCount(); }

void TArchiverRoot::PauseTiming() {
  const std::int32_t Now = TickCount();
  FElapsedMilliseconds +=
      static_cast<std::int32_t>(static_cast<std::uint32_t>(Now) - static_cast<std::uint32_t>(FTimingTick));
  FBytesPerMillisecond = FElapsedMilliseconds > 0 ? FBytesProcessed / FElapsedMilliseconds : FBytesProcessed;
  FTimingTick = Now;
}

void TArchiverRoot::ShowTiming() {
  PauseTiming();
  std::int64_t Remaining = 0;
  if (FBytesPerMillisecond != 0 && FBytesToProcess > FBytesProcessed)
    Remaining = std::llround((FBytesToProcess - FBytesProcessed) / FBytesPerMillisecond);
  if (OnShowTiming) OnShowTiming(*this, MillisecondsToTime(FElapsedMilliseconds), MillisecondsToTime(Remaining));
  ResumeTiming();
}

bool TArchiverRoot::HandleError(const std::exception& E) {
  TErrorAction Action = FErrorAction;
  if (OnError) OnError(*this, E, FCurrentEntry, Action);
  bool GoOn = false;
  switch (Action) {
    case eaContinue:
      GoOn = true;
      break;
    case eaAbort:
      GoOn = false;
      break;
    case eaAsk:
      if (FErrorYesToAll) {
        GoOn = true;
      } else {
        PauseTiming();
        const int Answer =
            QueryContinue(E.what(), ShortenPath(FCurrentEntry.Name, 50), FCurrentEntry.Size, FCurrentEntry.Date);
        ResumeTiming();
        FErrorYesToAll = Answer == qrYesToAll;
        GoOn = Answer == qrYes || Answer == qrYesToAll;
      }
      break;
  }
  if (GoOn) FBytesProcessed += FCurrentEntry.Size;
  return GoOn;
}

void TArchiverRoot::StopAfterError(const std::exception_ptr& E) const {
  if (FErrorAction == eaAsk || OnError) Abort();
  std::rethrow_exception(E);
}

void TArchiverRoot::EnterCryptKey() {
  PauseTiming();
  FCryptKey.clear();
  if (OnEnterCryptKey) {
    OnEnterCryptKey(*this, FCryptKey);
  } else {
    for (;;) {
      if (!InputKey(Messages().SystemMessage, Messages().EnterCryptKey, FCryptKey)) Abort();
      if (static_cast<std::int32_t>(FCryptKey.size()) < GetMinKeyLength()) {
        (void)MessageDlg(FormatText(Messages().KeyTooShort, {GetMinKeyLength()}), mtWarning, mbOK);
        continue;
      }
      std::string Confirmation;
      if (!InputKey(Messages().SystemMessage, Messages().ConfirmCryptKey, Confirmation)) Abort();
      if (Confirmation == FCryptKey) break;
      (void)MessageDlg(Messages().KeyNotConfirmed, mtWarning, mbOK);
      FCryptKey.clear();
    }
  }
  ResumeTiming();
}

void TArchiverRoot::RequestCryptKey() {
  PauseTiming();
  FCryptKey.clear();
  if (OnRequestCryptKey)
    OnRequestCryptKey(*this, FCryptKey);
  else if (!InputKey(Messages().SystemMessage, Messages().EnterDecryptKey, FCryptKey))
    Abort();
  ResumeTiming();
}

void TArchiverRoot::EnsureCryptKey() {
  if (!FCryptKey.empty()) return;
  if (FOperation == opAdding)
    EnterCryptKey();
  else if (FOperation == opExtracting || FOperation == opCheckingIntegrity)
    RequestCryptKey();
}

void TArchiverRoot::DisplayMessage(const std::string& Text) {
  if (OnDisplayMessage) OnDisplayMessage(*this, Text);
}

void TArchiverRoot::AddToLog(const std::string& Text) {
  if (OnAddToLog) OnAddToLog(*this, Text);
}

void TArchiverRoot::Fail(const std::string& Text) { throw EArchiver(Text); }

void TArchiverRoot::Abort() { throw EAbort(); }

}  // namespace zindora
