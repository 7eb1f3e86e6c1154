// TArchiverRoot: the base of the archive component family
// (TArchiverRoot -> TCustomExtractor -> TCustomArchiver -> TArchiver).
//
// It keeps the published configuration (FileName, Options, BlockSize, ...),
// the events of the whole family, the header of the open segment file and
// the file list; it opens, creates and closes archive files, writes and
// reads the header and entry records, and runs the operation bracket that
// every reading or writing operation lives in: the busy guard, progress and
// timing, the cooperative abort, the per-file error policy and the key
// prompts.
//
// Ownership: the component owns its message catalogue, file list, open file
// stream and block buffers. Threading: one thread drives a component; events
// fire on that thread. Re-entry from an event handler is refused by the busy
// guard (RequestAbort is the one call meant for handlers).
//
//   TArchiver Archive;                // the concrete component
//   Archive.SetFileName("/media/usb/Tavelin.dat");
//   Archive.OnFileProgress = [](TArchiverRoot&, int Percent) { ... };
//   Archive.Open();                   // creates an empty archive if missing
//
// Failures are exceptions: EArchiver (and descendants) for archive
// failures, EGeneralError for general ones, EAbort when the user cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/archive_flusher.h"
#include "engine/archive_format.h"
#include "engine/archive_name.h"
#include "engine/archive_types.h"
#include "engine/exceptions.h"
#include "engine/key_convention.h"
#include "engine/language.h"
#include "engine/message_catalogue.h"
#include "support/dialogs.h"
#include "support/file_entry.h"
#include "support/file_stream.h"
#include "support/name_encoding.h"
#include "support/ole_time.h"

namespace zindora {

class TArchiverRoot;

// Events of the family. Every handler receives the component as Sender.
using TNotifyEvent = std::function<void(TArchiverRoot& Sender)>;
using TAcceptArchiveEvent = std::function<void(TArchiverRoot& Sender, const TArchiveHeader& Header, bool& Accept)>;
using TWriteUserDataEvent = std::function<void(TArchiverRoot& Sender, TUserData& UserData)>;
using TErrorEvent = std::function<void(TArchiverRoot& Sender, const std::exception& E, const TFileEntry& FileEntry,
                                       TErrorAction& ErrorAction)>;
using TProgressEvent = std::function<void(TArchiverRoot& Sender, std::int32_t Percent)>;
using TCryptKeyEvent = std::function<void(TArchiverRoot& Sender, std::string& Key)>;
using TGetSignatureEvent = std::function<void(TArchiverRoot& Sender, std::int32_t& Signature)>;
using TTextEvent = std::function<void(TArchiverRoot& Sender, const std::string& Text)>;
using TShowTimingEvent = std::function<void(TArchiverRoot& Sender, TDateTime ElapsedTime, TDateTime RemainingTime)>;
using TEntryEvent = std::function<void(TArchiverRoot& Sender, const TFileEntry& FileEntry)>;
using TExtractFileEvent =
    std::function<void(TArchiverRoot& Sender, const TFileEntry& FileEntry, std::string& DestPath, bool& Accept)>;
using TExtractFileByIndexEvent =
    std::function<void(TArchiverRoot& Sender, std::int32_t Index, std::string& DestPath, bool& Accept)>;
using TFileExtractedEvent =
    std::function<void(TArchiverRoot& Sender, const TFileEntry& FileEntry, const std::string& DestPath)>;
// An entry meant for the native path Wanted and the file or folder OnDisk
// that stands there instead (OnNameReplaced, OnExistingFileKept).
using TDestinationNameEvent = std::function<void(TArchiverRoot& Sender, const TFileEntry& FileEntry,
                                                 const std::string& Wanted, const std::string& OnDisk)>;
using TUncompressBlockEvent = std::function<bool(TArchiverRoot& Sender, void* DestBlock, std::int32_t& DestSize,
                                                 const void* SrcBlock, std::int32_t SrcSize)>;
using TCompressBlockEvent = std::function<bool(TArchiverRoot& Sender, void* DestBlock, std::int32_t& DestSize,
                                               const void* SrcBlock, std::int32_t SrcSize, int CompressionLevel)>;
using TCryptBlockEvent = std::function<void(TArchiverRoot& Sender, void* DestBlock, const void* SrcBlock,
                                            std::int32_t& DestSize, std::int32_t SrcSize)>;
using TSegmentDriveEvent = std::function<void(TArchiverRoot& Sender, std::int32_t Segment, std::string& Drive)>;
using TDriveEvent = std::function<void(TArchiverRoot& Sender, std::string& Drive)>;
using TSegmentPathEvent = std::function<void(TArchiverRoot& Sender, std::int32_t Segment, std::string& Path)>;
using TPathEvent = std::function<void(TArchiverRoot& Sender, std::string& Path)>;
using TClearDiskEvent = std::function<void(TArchiverRoot& Sender, const std::string& Drive)>;
using TAddFileEvent = std::function<void(TArchiverRoot& Sender, TFileEntry& FileEntry, bool& Accept)>;
using TDeleteFileEvent = std::function<void(TArchiverRoot& Sender, const TFileEntry& FileEntry, bool& Accept)>;
using TDeleteFileByIndexEvent = std::function<void(TArchiverRoot& Sender, std::int32_t Index, bool& Accept)>;
using TWriteSFXCodeEvent = std::function<void(TArchiverRoot& Sender, TStream& Stream)>;

// How an archive file is opened; readers share, writers hold it alone.
enum class TArchiveOpenMode { ReadOnly, ReadDenyWrite, ReadWrite, Create };

class TArchiverRoot {
 public:
  TArchiverRoot();
  virtual ~TArchiverRoot();
  TArchiverRoot(const TArchiverRoot&) = delete;
  TArchiverRoot& operator=(const TArchiverRoot&) = delete;

  // Copies the published configuration and the prefix settings.
  virtual void Assign(const TArchiverRoot& Source);
  // The class name shown by the busy message.
  [[nodiscard]] virtual const char* ClassName() const { return "TArchiverRoot"; }

  // ---- Published configuration
  [[nodiscard]] std::int32_t BlockSize() const { return FBlockSize; }
  // Values below 1024 (or above kMaxBlockSize) are ignored.
  void SetBlockSize(std::int32_t Value);
  [[nodiscard]] TErrorAction ErrorAction() const { return FErrorAction; }
  [[nodiscard]] TFlushPolicy FlushPolicy() const { return FFlusher.Policy(); }
  void SetFlushPolicy(TFlushPolicy Value) { FFlusher.SetPolicy(Value); }
  void SetErrorAction(TErrorAction Value) { FErrorAction = Value; }
  [[nodiscard]] const std::string& FileName() const { return FFileName; }
  // A different name closes the open archive first.
  void SetFileName(const std::string& Value);
  [[nodiscard]] const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  [[nodiscard]] TLanguage Language() const { return FMessages->Language(); }
  void SetLanguage(TLanguage Value) { FMessages->SetLanguage(Value); }
  [[nodiscard]] TMessages& Messages() { return *FMessages; }
  [[nodiscard]] const TMessages& Messages() const { return *FMessages; }
  // Copies every text of Source.
  void SetMessages(const TMessages& Source) { FMessages->Assign(Source); }
  [[nodiscard]] TOptions Options() const { return FOptions; }
  void SetOptions(TOptions Value) { FOptions = Value; }
  // The code page of stored names and comments (default GB18030).
  [[nodiscard]] const TNameEncoding& NameEncoding() const { return FNameEncoding; }
  void SetNameEncoding(const std::string& EncodingName) { FNameEncoding = TNameEncoding(EncodingName); }

  // ---- Public state
  [[nodiscard]] const TArchiveHeader& Header() const { return FHeader; }
  [[nodiscard]] bool Active() const { return FActive; }
  [[nodiscard]] TArchiverOperation Operation() const { return FOperation; }
  [[nodiscard]] std::int32_t Percent() const { return FPercent; }
  // The archive file the user opened: the solid archive itself while its
  // inner archive is open through a temporary copy (FileName then names
  // the copy).
  [[nodiscard]] const std::string& OpenedFileName() const { return FIsSolid ? FSavedFileName : FFileName; }
  [[nodiscard]] bool IsSolid() const { return FIsSolid; }
  [[nodiscard]] std::int32_t StartOffset() const { return FStartOffset; }
  [[nodiscard]] const TArchiveNameParts& NameParts() const { return FNameParts; }

  // ---- Public operations
  // Opens or creates the archive named by FileName.
  void Open();
  // Closes it; closing a closed component does nothing.
  void Close();
  [[nodiscard]] bool IsSegmented() const;
  [[nodiscard]] bool IsEmpty() const;
  // Element Index of the file list; raises std::out_of_range outside it.
  [[nodiscard]] TFileObject& Files(std::int32_t Index);
  [[nodiscard]] std::int32_t FileCount() const { return static_cast<std::int32_t>(FFileList.size()); }
  // Sum of the file sizes matching Filter (recursively with oRecurseFolders).
  [[nodiscard]] std::int64_t GetFolderSize(const std::string& Folder) const;
  // Deletes the folder with everything in it; true when all was removed.
  [[nodiscard]] bool EraseFolder(const std::string& Folder) const;
  // Empties the root of the removable volume holding FileName; a fixed
  // volume is never touched (true without doing anything).
  [[nodiscard]] bool EraseDrive(const std::string& FileName) const;
  // Closes the archive and deletes its file (a solid archive's own file
  // while its inner archive is open); further segment files stay. False
  // when busy or when no such file could be deleted.
  [[nodiscard]] bool DeleteArchive();
  // Deletes the archive, then opens a new, empty one under the name of its
  // first segment; false (and nothing opened) when nothing was deleted.
  [[nodiscard]] bool ResetArchive();
  // Renames the open archive file and keeps it open under NewName; false
  // when busy, not Active, NewName exists or the rename failed (the archive
  // then stays open under its old name).
  [[nodiscard]] bool RenameArchive(const std::string& NewName);

  [[nodiscard]] bool IsBusy() const { return FOperationDepth > 0; }
  [[nodiscard]] bool CanAbort() const { return !FState.Contains(asPackingSolid); }
  // Stops the running operation at its next progress point.
  void RequestAbort();
  [[nodiscard]] TDateTime ElapsedTime() const { return MillisecondsToTime(FElapsedMilliseconds); }

  // ---- Events
  TAcceptArchiveEvent OnAcceptArchive;
  TWriteUserDataEvent OnWriteUserData;
  TErrorEvent OnError;
  TProgressEvent OnFileProgress;
  TNotifyEvent OnStartOperation;
  TNotifyEvent OnFinishOperation;
  TCryptKeyEvent OnEnterCryptKey;
  TCryptKeyEvent OnRequestCryptKey;
  TNotifyEvent OnBeforeOpen;
  TNotifyEvent OnAfterOpen;
  TNotifyEvent OnBeforeClose;
  TNotifyEvent OnAfterClose;
  TGetSignatureEvent OnGetSignature;
  TNotifyEvent OnAfterHeaderUpdate;
  TTextEvent OnShowComment;
  TShowTimingEvent OnShowTiming;
  TTextEvent OnDisplayMessage;
  TTextEvent OnAddToLog;
  TNotifyEvent OnClearFileList;
  TEntryEvent OnEnumeration;
  TExtractFileEvent OnExtractFile;
  TExtractFileByIndexEvent OnExtractFileByIndex;
  TFileExtractedEvent OnFileExtracted;
  // An extracted file or folder went to OnDisk instead of Wanted: the
  // destination refused the name (a stand-in was used), or the name met a
  // file of the same extraction that the destination cannot tell apart from
  // it (a numbered name was used). Each folder once per operation, each file
  // as it is written.
  TDestinationNameEvent OnNameReplaced;
  // RestoreAction (or the overwrite question) kept the file OnDisk that was
  // there before, and the entry meant for Wanted was passed over. OnDisk is
  // spelled as its folder lists it, which on a destination that ignores
  // letter case may differ from Wanted.
  TDestinationNameEvent OnExistingFileKept;
  TUncompressBlockEvent OnUncompressBlock;
  TCryptBlockEvent OnDecryptBlock;
  TSegmentDriveEvent OnInsertDisk;
  TDriveEvent OnInsertLastDisk;
  TSegmentPathEvent OnLocateSegment;
  TPathEvent OnLocateLastSegment;
  TNotifyEvent OnSegmentChanged;
  TAddFileEvent OnAddFile;
  // An empty-folder entry (its Name ends in "\.") about to be stored: the
  // handler may rename or refuse it as OnAddFile does a file. OnAddFile
  // itself sees files only.
  TAddFileEvent OnAddEmptyFolder;
  TEntryEvent OnFileAdded;
  TCompressBlockEvent OnCompressBlock;
  TCryptBlockEvent OnCryptBlock;
  TDeleteFileEvent OnDeleteFile;
  TDeleteFileByIndexEvent OnDeleteFileByIndex;
  TSegmentDriveEvent OnNeedNewDisk;
  TSegmentPathEvent OnNeedNewFolder;
  TClearDiskEvent OnClearDisk;
  TWriteSFXCodeEvent OnWriteSFXCode;

 protected:
  // Descendants hand in the catalogue class that matches them.
  explicit TArchiverRoot(std::unique_ptr<TMessages> Messages);

  // ---- Format (records at the archive start of the open segment file)
  [[nodiscard]] virtual std::int32_t GetSignature();
  [[nodiscard]] virtual std::int32_t GetHeaderSize() const { return HeaderSizeOf(FHeader); }
  virtual void WriteHeader();
  [[nodiscard]] virtual bool ReadHeader(TStream& Stream, TArchiveHeader& Target);
  // Writes Entry at the current position; sets Entry.Offset.
  void WriteEntry(TFileEntry& Entry);
  // Reads an entry record at the current position.
  void ReadEntry(TFileEntry& Entry);
  // The file name of a segment; remembers it as the last built one.
  [[nodiscard]] virtual std::string GetSegmentName(std::uint32_t Segment);
  // A fresh, exclusively created temporary archive name, ending in
  // Extension (".exe" for a program being built).
  [[nodiscard]] std::string MakeTempFileName(std::string_view Extension = ".tmp") const;

  // ---- Operation bracket
  virtual void StartOperation();
  virtual void FinishOperation();
  // False (after the busy message with oShowBusyMessage) while busy.
  [[nodiscard]] bool PassBusyGuard();
  // Runs Body between StartOperation and FinishOperation, closing the
  // bracket on every path; returns what Body returns.
  template <typename TBody>
  decltype(auto) RunInBracket(TBody&& Body) {
    StartOperation();
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<TBody&>>) {
        Body();
        SettleWrites();
        FinishOperation();
      } else {
        auto Result = Body();
        SettleWrites();
        FinishOperation();
        return Result;
      }
    } catch (...) {
      // The failure being raised matters more than a push failing after it.
      (void)TrySettleWrites();
      FinishOperation();
      throw;
    }
  }
  void DoProgress();
  void PauseTiming();
  void ResumeTiming();
  // Starts the elapsed time of ElapsedTime() again from 0.
  void ResetElapsedTime() { FElapsedMilliseconds = 0; }
  void ShowTiming();
  // The error policy for E raised while CurrentEntry was processed: true
  // to skip the file and go on, false to stop.
  [[nodiscard]] bool HandleError(const std::exception& E);
  // Ends a per-file loop after HandleError said stop: a silent abort when
  // the user or a handler was already told, else E itself.
  [[noreturn]] void StopAfterError(const std::exception_ptr& E) const;
  // Runs Step for CurrentEntry under the per-file error policy: true when it
  // completed, false when it failed and HandleError says go on (the caller
  // then passes the file over); otherwise the operation stops
  // (StopAfterError). A silent abort always passes on, and so does any
  // failure while the state Unskippable is set or that left the archive
  // file closed (a segment that could not be found): nothing can go on then.
  template <typename TStep>
  [[nodiscard]] bool RunUnderErrorPolicy(TStep&& Step, TArchiverState Unskippable) {
    try {
      Step();
      return true;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& Error) {
      if (FState.Contains(Unskippable) || !FStream) throw;
      if (!HandleError(Error)) StopAfterError(std::current_exception());
    }
    return false;
  }
  virtual void EnterCryptKey();
  virtual void RequestCryptKey();
  [[nodiscard]] virtual std::int32_t GetMinKeyLength() const { return kMinTypedKeyLength; }
  // Asks for the key before the first block that needs it.
  void EnsureCryptKey();
  void DisplayMessage(const std::string& Text);
  void AddToLog(const std::string& Text);

  // ---- Lifecycle hooks, in the family's order
  virtual void InitCompressor() {}
  virtual void InitCrypter() {}
  [[nodiscard]] virtual std::int32_t GetBufferSize() const { return FHeader.BlockSize; }
  virtual void BeforeOpen();
  virtual void AfterOpen();
  virtual void BeforeClose();
  virtual void AfterClose();
  virtual void AfterHeaderUpdate();
  virtual void PrepareArchive() {}
  virtual void CreateArchive();
  [[nodiscard]] virtual TArchiveOpenMode GetOpenMode() const { return TArchiveOpenMode::ReadOnly; }
  [[nodiscard]] virtual bool CheckSegmentSpace(std::int32_t Bytes);
  [[nodiscard]] virtual bool CheckSegmentEnd() { return false; }
  [[nodiscard]] virtual bool SelectDirectory(std::string& Directory);
  [[nodiscard]] virtual bool SelectFile(const std::string& Title, std::string& FileName);
  [[nodiscard]] virtual int MessageDlg(const std::string& Text, int DialogType, TMsgDlgButtons Buttons);
  [[nodiscard]] virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);
  [[nodiscard]] virtual bool InputKey(const std::string& Caption, const std::string& Prompt, std::string& Value);
  virtual void DetectSFX(const std::string& FileName);
  virtual void OpenSolid() {}
  virtual void CloseSolid() {}

  // ---- Helpers for the descendants
  void CheckOpen();
  void OpenArchiveFile();
  void CreateArchiveFile();
  void CloseArchiveFile();
  // As CloseArchiveFile, but hands the file over still open, so that its
  // lock outlives the closing (the caller closes it when the lock may go).
  [[nodiscard]] std::unique_ptr<TFileStream> DetachArchiveFile();
  // As OpenArchiveFile, through a file this component already opened and
  // locked as FileName.
  void AdoptArchiveFile(std::unique_ptr<TFileStream> Locked);
  void ReadArchiveHeader();
  // The checks of a header record read from FileName (Recognised: its
  // signature matched): raises EArchiver BadSignature or the general error
  // UnknownVersion.
  void CheckHeaderRecord(bool Recognised, const TArchiveHeader& Found) const;
  // Reads the header of another archive file; false on any failure.
  [[nodiscard]] bool ReadHeaderOf(const std::string& FileName, TArchiveHeader& Target);
  void CheckReadOnly() const;
  // Opens (or creates) a file under the lock its mode asks for; raises
  // EArchiver CannotCreateFile / CannotOpenFile with the name.
  [[nodiscard]] std::unique_ptr<TFileStream> OpenFile(const std::string& Name, TArchiveOpenMode Mode) const;
  void ForceFolders(const std::string& Folder) const;
  void ClearFileList();
  void AddToFileList(const TFileEntry& Entry);
  void SplitFileName();
  // Stores FileName and splits it without closing anything: for switching
  // between the files of an archive that stays Active.
  void StoreFileName(const std::string& Value);
  // Copies the file Source to Dest with progress. Dest is replaced unless
  // FailIfExists (then the result is false). With IgnoreAbort a cancel
  // request does not stop the copy. Raises EArchiver CannotOpenFile /
  // CannotCreateFile, and the stream errors of reading and writing.
  [[nodiscard]] bool CopyArchiveFile(const std::string& Source, const std::string& Dest, bool IgnoreAbort,
                                     bool FailIfExists);
  // Copies Source from its first byte to its end to Dest's position, in its
  // own operation bracket with progress.
  void CopyArchiveStream(TStream& Source, TStream& Dest, bool IgnoreAbort);
  // True when the volume mounted at Drive is removable; descendants may
  // answer for drives they know better.
  [[nodiscard]] virtual bool IsRemovableDrive(const std::string& Drive) const;
  void OpenTemporary();
  // The prefix size in effect for reads and writes of the open segment file.
  [[nodiscard]] std::int32_t EffectiveStartOffset() const;
  // Raises EArchiver with Text.
  [[noreturn]] static void Fail(const std::string& Text);
  [[noreturn]] static void Abort();

  // ---- State
  TArchiveHeader FHeader;
  TFileEntry FCurrentEntry;
  bool FActive = false;
  std::unique_ptr<TFileStream> FStream;
  bool FReadOnlyFile = false;
  std::int32_t FStartOffset = 0;
  std::int32_t FSFXSize = 0;
  std::uint32_t FNameSegment = 1;
  TArchiveNameParts FNameParts;
  std::string FCryptKey;
  TArchiverOperation FOperation = opNone;
  TArchiverStates FState;
  std::int32_t FOperationDepth = 0;
  double FBytesToProcess = 0;
  double FBytesProcessed = 0;
  std::int32_t FPercent = 0;
  std::int32_t FFilesProcessed = 0;
  double FArchiveTotal = 0;
  bool FErrorYesToAll = false;
  bool FAbortRequested = false;
  bool FModified = false;
  bool FCheckFreeSpace = true;
  bool FIsSolid = false;
  TDateTime FSolidTempDate = 0;
  std::string FSavedFileName;
  TOptions FSavedOptions;
  std::int32_t FSavedMaxSegmentSize = 0;
  std::vector<std::uint8_t> FSourceBuffer;
  std::vector<std::uint8_t> FWorkBuffer;
  detail::TArchiveFlusher FFlusher;
  bool FDestroying = false;
  // Each level's destructor closes the archive while its own hooks (solid
  // unpacking and packing) are still reachable; later calls find it closed.
  void CloseForDestruction() noexcept;

 private:
  void AllocateBuffers();
  void FreeBuffers();
  // Pushes the archive file to the device at the end of the outermost
  // operation, as FlushPolicy asks.
  // At the end of the outermost operation: the archive is cut back to its
  // data and pushed to the drive as the flush policy says.
  void SettleWrites();
  [[nodiscard]] bool TrySettleWrites() noexcept;
  void CutUnusedTail() noexcept;
  void OpenOrCreateArchive();
  // Reads the header of the file just opened; a failure closes it again.
  void ReadOpenedHeader();
  // Closes the file without writing to it or pushing it: after a failure.
  void DropArchiveFile() noexcept;

  std::int32_t FBlockSize = kDefaultBlockSize;
  TErrorAction FErrorAction = eaAsk;
  std::string FFileName;
  std::string FFilter = "*.*";
  TOptions FOptions = kDefaultOptions;
  std::unique_ptr<TMessages> FMessages;
  TNameEncoding FNameEncoding;
  std::vector<std::unique_ptr<TFileObject>> FFileList;
  std::int32_t FElapsedMilliseconds = 0;
  std::int32_t FTimingTick = 0;
  double FBytesPerMillisecond = 0;
};

}  // namespace zindora
