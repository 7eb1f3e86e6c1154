// TCustomExtractor: the reading layer of the archive component family. It
// opens archives shared with other readers, reads their directory, extracts
// files and checks an archive's integrity. Its block transforms (DecryptBlock,
// then UncompressBlock) pass the data through unchanged here; TArchiver
// supplies the real codec.
//
// Opening a solid archive unpacks its single file, the inner archive, into
// the process's private temporary folder; every operation then works on that
// inner archive until Close, which deletes it (FileName names the temporary
// file meanwhile).
//
// Extraction never writes outside the destination: stored names are decoded
// with NameEncoding() before they are taken apart, a name with a ".."
// component is refused through the error policy (UnsafeEntryName), and drive
// letters ("C:\x") or server and share ("\\srv\share\x") become folders below
// the destination. The folders below the destination are opened one level
// at a time without following links: a symbolic link where one of them
// belongs fails that entry (LinkInDestination), and a name beyond PATH_MAX
// or NAME_MAX fails before any folder is made (DestinationTooLong). Each
// file is written to a temporary name beside its destination and renamed
// into place once complete, so a failure leaves neither a half-written file
// nor a damaged original; an existing symbolic link at the destination is
// replaced by the file, never followed. A later part of a file (segments
// read on their own) goes only into a file whose earlier part this
// component wrote. Restored modes pass through the umask.
//
// A segmented archive is read across its segment files, which the reader
// finds by name next to the file it has open. A missing segment is asked
// for (OnInsertDisk and OnInsertLastDisk for a removable drive,
// OnLocateSegment and OnLocateLastSegment otherwise, else the built-in
// prompts of the dialog interface); the segment changes fire
// OnSegmentChanged.
//
// Damaged archives end a directory walk with EArchiver (ArchiveDamaged) as
// soon as a record cannot be what a writer produced: the reader never reads
// past Header.EndOfData or the end of the file, so it cannot loop or allocate
// without bound.
//
// Ownership and threading as for TArchiverRoot: one thread drives the
// component, events fire on it. With Threads above 1 the built-in block
// transforms of a file's blocks run on a small pool of worker threads the
// component owns (read ahead a bounded number of blocks, transform them in
// parallel, take them back in file order), so what is written, the events,
// progress and errors are those of a sequential run. An assigned block event
// keeps the transforms on the calling thread.
//
//   TArchiver Archive;
//   Archive.SetFileName("box.diz");
//   Archive.SetExtractPath("/home/me/out");
//   Archive.SetRestoreAction(raUpdate);
//   Archive.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "secret key 1"; };
//   Archive.ExtractFiles();           // opens the archive when needed
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/archiver_root.h"

namespace zindora {

class TCustomSFXGenerator;
struct TBlowfishSchedule;
namespace detail {
class TBlockDecodeAhead;
class TBlockPipeline;
struct TDecodeSlot;
class TDestinationFolder;
class TExtractedFile;
class TWrittenNames;
}  // namespace detail

// What extraction does with a destination file that exists already.
enum TRestoreAction : std::uint8_t {
  raOverwrite,       // overwrite it
  raSkip,            // keep it
  raUpdate,          // overwrite it when it is older than the entry
  raAsk,             // ask (QueryFileOverwrite)
  raExistingOnly,    // overwrite it; never create missing files
  raUpdateExisting,  // as raUpdate; never create missing files
};

class TCustomExtractor : public TArchiverRoot {
 public:
  TCustomExtractor();
  // Closes the archive, removing the unpacked inner archive of a solid one.
  ~TCustomExtractor() override;
  [[nodiscard]] const char* ClassName() const override { return "TCustomExtractor"; }
  // Also copies ExtractPath, RestoreAction and SFXGenerator.
  void Assign(const TArchiverRoot& Source) override;

  // ---- Published configuration
  // The folder ExtractFiles and ExtractFile write into (a native path).
  [[nodiscard]] const std::string& ExtractPath() const { return FExtractPath; }
  void SetExtractPath(const std::string& Value) { FExtractPath = Value; }
  [[nodiscard]] TRestoreAction RestoreAction() const { return FRestoreAction; }
  void SetRestoreAction(TRestoreAction Value) { FRestoreAction = Value; }
  [[nodiscard]] TExtrMessages& Messages() { return static_cast<TExtrMessages&>(TArchiverRoot::Messages()); }
  [[nodiscard]] const TExtrMessages& Messages() const {
    return static_cast<const TExtrMessages&>(TArchiverRoot::Messages());
  }
  // The overwrite question was answered "yes to all" in this operation.
  [[nodiscard]] bool OverwriteYesToAll() const { return FOverwriteYesToAll; }
  // Worker threads for the block transforms (default: one per core); 1
  // transforms on the calling thread. Values below 1 count as 1.
  [[nodiscard]] int Threads() const { return FThreads; }
  void SetThreads(int Value);
  // The generator that describes (and writes) the self-extracting prefix of
  // ".exe" archives; not owned, nullptr for none. Without one an ".exe"
  // archive is read from its first byte.
  [[nodiscard]] TCustomSFXGenerator* SFXGenerator() const { return FSFXGenerator; }
  void SetSFXGenerator(TCustomSFXGenerator* Value);

  // ---- Operations. Each is refused while the component is busy; each opens
  // the archive first when it is not open.

  // Reads the whole directory: refills the file list (with
  // oMaintainFileDirectory) and fires OnEnumeration for every entry (empty
  // folders only with oShowEmptyFolders). Raises EArchiver (ArchiveDamaged)
  // at a damaged record; the list keeps the entries read before it.
  void EnumerateFiles();
  // Offers every entry to OnExtractFile and OnExtractFileByIndex and extracts
  // the accepted ones below the folder they leave (BuildDestFolder's by
  // default). Raises EArchiver (NeedExtractPath) before anything else when
  // ExtractPath is empty. Failing files go through the error policy.
  void ExtractFiles();
  // Extracts the file whose first entry record is at Offset of Segment (the
  // pair the file list holds) into BuildDestFolder's folder. TotalSize is the
  // progress total, normally the entry's CompressedSize.
  void ExtractFile(std::uint16_t Segment, std::int32_t Offset, std::int64_t TotalSize);
  // As ExtractFile, to the native file name DestFileName.
  void ExtractFileTo(std::uint16_t Segment, std::int32_t Offset, const std::string& DestFileName,
                     std::int64_t TotalSize);
  // Decodes every block of every file and writes nothing; failing files go
  // through the error policy (OnError or the question) one by one.
  void CheckIntegrity();

 protected:
  explicit TCustomExtractor(std::unique_ptr<TExtrMessages> Catalogue);

  void StartOperation() override;
  // Also lets go of the destination folder after the outermost operation.
  void FinishOperation() override;
  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override { return TArchiveOpenMode::ReadDenyWrite; }
  // For an ".exe" name with a generator attached: SFXSize from the sizes the
  // generator reads for FileName, and a start offset of 0 when it finds
  // none; then the root's rule.
  void DetectSFX(const std::string& FileName) override;

  // ---- Opening and closing
  // Takes the progress total of whole-archive reads from the header.
  void PrepareArchive() override;
  // Shows the comment, unpacks a solid archive, fires OnAfterOpen, then
  // reads the directory with oEnumerateAfterOpen or oMaintainFileDirectory.
  void AfterOpen() override;
  // Fires OnBeforeClose, then CloseSolid.
  void BeforeClose() override;
  // For an archive with afSolid: unpacks the inner archive into the private
  // temporary folder and switches FileName to it. A reader cannot open an
  // empty solid archive (CanNotCreateArchive).
  void OpenSolid() override;
  // Closes the inner archive, deletes it and returns to the solid archive's
  // FileName and Options.
  void CloseSolid() override;
  // The solid archive itself while its inner archive is open: kept open so
  // that its lock holds until the inner archive is packed back into it.
  std::unique_ptr<TFileStream> FSolidArchiveFile;
  // The flags of the solid archive as it was opened.
  TArchiveFlags FSolidArchiveFlags;

  // ---- Segments. A segment file counts as segment n of this archive only
  // when its header has this archive's ArchiveID and the Segment number n.
  // With oOpenSingleSegment no other segment file is ever opened or asked
  // for. A search that fails (a cancelled prompt raises EAbort; a handler
  // may raise anything) leaves the archive Active with its stream closed and
  // FileName naming the segment that was open, which CheckOpen reopens.
  //
  // Steps into the next segment at the end of a non-final segment's data;
  // true when it did.
  [[nodiscard]] bool CheckSegmentEnd() override;
  void GoToFirstSegment();
  // Opens segment Segment (nothing when it is open): the file GetSegmentName
  // gives, else the one the disk prompt (removable drive) or the file
  // prompt finds. Fires OnSegmentChanged. Inside a file being extracted or
  // skipped, reads its continuation record into CurrentEntry: EArchiver
  // WrongNextSegment when it belongs to another file, ArchiveDamaged when
  // there is none.
  void GoToSegment(std::uint16_t Segment);
  // Opens the segment with afFinalSegment, looking at the names of the
  // following segments first, then asking (last-disk or last-file prompt).
  void GoToLastSegment();
  // FileName holds a readable header with this archive's ArchiveID; the
  // header goes to Candidate.
  [[nodiscard]] bool IsSegmentOf(const std::string& FileName, TArchiveHeader& Candidate);
  // Raises EArchiver WrongNextSegment unless Current continues Previous:
  // the same name bytes, size and date.
  void CheckContinuation(const TFileEntry& Previous, const TFileEntry& Current) const;
  // Raises ArchiveTotal (and a whole-archive progress total) to a larger
  // total the open segment's header shows, while reading.
  void UpdateProgressTotal();
  // The prompts for a missing segment. Each asks until the wanted file is
  // found; a cancelled question raises EAbort. The disk prompts take the
  // drive asked about back unchanged (or an empty answer) to look again, or
  // a mounted directory, which replaces the drive of FileName, keeping its
  // folder; any other answer raises EInvalidDrive ("Not a valid drive ID"). The
  // file prompts take the folder and name of the file picked for the later
  // segments too.
  void AskForSegmentDisk(std::uint16_t Segment);
  void AskForSegmentFile(std::uint16_t Segment);
  void AskForLastDisk();
  // Segment: the first number whose file was missing, proposed as the name.
  void AskForLastSegmentFile(std::uint32_t Segment);
  // Makes Name (another segment file of this archive) the file name without
  // taking it apart again: the name parts go on naming all segments.
  void UseSegmentFile(const std::string& Name);
  // The stream has reached the end of the segment's data: the start offset
  // in effect + Header.EndOfData, or the end of the file if that comes first.
  [[nodiscard]] bool AtEndOfSegmentData();
  // The file position where the segment's data ends.
  [[nodiscard]] std::int64_t SegmentDataEnd();

  // ---- Walking the directory
  // Reads the entry record at the stream's position into CurrentEntry and
  // checks it against the segment's data; raises EArchiver (ArchiveDamaged)
  // for a record a writer cannot have produced.
  void ReadNextEntry();
  // Passes over the file whose first entry record is at Offset of the
  // current segment, counting its stored bytes as processed.
  void SkipFile(std::int32_t Offset);

  // ---- Extraction
  // The native folder (with a trailing "/") that receives Entry's file:
  // ExtractPath, plus the stored folders with oRestorePath. Raises EArchiver
  // (UnsafeEntryName) when the stored name has a ".." component.
  [[nodiscard]] std::string BuildDestFolder(const TFileEntry& Entry) const;
  // The native file name part of Entry's stored name; raises as BuildDestFolder.
  [[nodiscard]] std::string DestFileNameOf(const TFileEntry& Entry) const;
  // Extracts CurrentEntry (just read) to DestName under RestoreAction and
  // the error policy. The folders of DestName below Root (a prefix with a
  // trailing "/", or empty when the caller chose the whole name) come from
  // the archive: they are never reached through a symbolic link.
  void ExtractEntry(const std::string& DestName, const std::string& Root);
  // Decodes every part of CurrentEntry, writing into Stream at the entry's
  // PartStart; a null Stream decodes and discards (the integrity check).
  // Raises EArchiverBadCRC, EArchiverBadKey or EArchiverUncompress.
  void ExtractFileData(TStream* Stream);
  // Decodes CurrentEntry without writing, under the error policy.
  void CheckEntry();

  // ---- Block transforms
  // Inflates SrcSize bytes into DestBlock (DestSize: capacity in, length out).
  [[nodiscard]] virtual bool UncompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                             std::int32_t SrcSize);
  // Decrypts in place (DestBlock == SrcBlock); DestSize: length in and out.
  virtual void DecryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize);

  // Reads the block record at the stream's position and decodes it for
  // CurrentEntry into Dest (room for BlockSize bytes); returns its length.
  // Raises EArchiverBadCRC (EArchiverBadKey for an encrypted entry) when the
  // checksum does not match or the record is damaged, EArchiverUncompress
  // when the payload does not inflate.
  std::int32_t ReadBlock(std::uint8_t* Dest);
  // Reads the block record at the stream's position into Payload (room for
  // the buffer size); returns the payload's length. Raises as ReadBlock for
  // a length that cannot have been written.
  std::int32_t ReadBlockRecord(std::uint8_t* Payload, bool& IsCompressed, std::uint32_t& Checksum);
  // Raises EArchiverBadCRC, or EArchiverBadKey for an encrypted entry, where
  // garbage from a wrong key looks like damage.
  [[noreturn]] void FailCorruptedBlock() const;

  // ---- Parallel pipeline
  // Whether the built-in codec may run on worker threads for writing or
  // reading: false when there is none or an application's block event
  // replaces it.
  [[nodiscard]] virtual bool HasBuiltInCodec(bool /*Writing*/) const { return false; }
  // The built-in codec's key schedule of CryptKey, made on the calling
  // thread; raises as the codec's encryption does for an unusable key
  // when Writing. Only called when HasBuiltInCodec.
  [[nodiscard]] virtual const TBlowfishSchedule* BuiltInSchedule(bool Writing);
  // The worker pipeline, or null when blocks go through the virtual
  // transforms one by one (Threads 1, a block event, blocks too large for
  // the memory budget).
  // A holder keeps it even when Threads changes meanwhile.
  [[nodiscard]] std::shared_ptr<detail::TBlockPipeline> ParallelPipeline(bool Writing);
  // ParallelPipeline for a file of Size bytes: null for a file of one block,
  // which gains nothing from a hand-over to a worker.
  [[nodiscard]] detail::TBlockPipeline* PipelineFor(bool Writing, std::int64_t Size);

  // The overwrite question was answered "yes to all" in this operation.
  bool FOverwriteYesToAll = false;

 private:
  // While it lasts, the blocks of the single-block files ahead of the walk
  // are decoded by the workers (when the built-in codec runs on them).
  class TDecodeAheadScope;
  // Opens the archive when needed, then runs Body inside the bracket of
  // Operation (closed on every path).
  void RunOperation(TArchiverOperation Operation, const std::function<void()>& Body);
  [[nodiscard]] bool ListsDirectoryAfterOpen() const;
  // Positions at the first entry of the first segment.
  void StartWalk();
  // Calls Visit after reading each entry record up to the end of the data.
  void WalkEntries(const std::function<void()>& Visit);
  void ReadEntryAt(std::int32_t Offset);
  [[noreturn]] void FailDamaged() const;
  // Runs Step for CurrentEntry under the per-file error policy; false when
  // the file failed and was passed over.
  bool RunFileStep(const std::function<void()>& Step);
  void ExtractOne(std::uint16_t Segment, std::int32_t Offset, std::int64_t TotalSize, const std::string* DestFileName);
  // Where CurrentEntry, meant for DestName, goes: the stand-in of a refused
  // name already there, a numbered name beside a file of this extraction
  // that the destination takes for it, or DestName itself.
  [[nodiscard]] std::string PlaceOf(const std::string& DestName) const;
  // RestoreAction's answer for CurrentEntry and DestName: write or skip.
  [[nodiscard]] bool MayWrite(const std::string& DestName);
  [[nodiscard]] bool ConfirmOverwrite(const std::string& DestName);
  // Writes CurrentEntry, meant for DestName, to Target (PlaceOf's answer).
  void WriteEntryTo(const std::string& DestName, const std::string& Target, const std::string& Root);
  // Commits Output under Target's name, or under a stand-in when the file
  // system refuses that; returns the name used. Raises EArchiver.
  [[nodiscard]] std::string CommitOutput(detail::TExtractedFile& Output, const std::string& Target,
                                         std::optional<std::uint32_t> Mode);
  // Fires OnNameReplaced for the folders Enter made under a stand-in.
  void TellRenamedFolders();
  // ExtractPath with a trailing "/" when Folder lies below it, else empty.
  [[nodiscard]] std::string ExtractionRootOf(const std::string& Folder) const;
  // The descriptor of the folder that receives DestName, walked below Root
  // as ExtractEntry says. Raises EArchiver for a name beyond the system's
  // limits, a link in the way or a folder that cannot be made.
  [[nodiscard]] int EnterDestinationFolder(const std::string& DestName, const std::string& Root);
  // The file CurrentEntry's data goes into: a new one with the permissions
  // Mode, or for a later part
  // the file an earlier part of this component left unfinished. Raises
  // EArchiver.
  [[nodiscard]] std::unique_ptr<detail::TExtractedFile> OpenOutput(int FolderHandle, const std::string& DestName,
                                                                   std::uint32_t Mode);
  // The file the workers wrote ahead for CurrentEntry into the folder
  // FolderHandle, to be committed as Target with the permissions Mode, its
  // data taken as read; null when there is none, and then the entry is
  // written as usual. Asks for writing ahead into the first folder.
  [[nodiscard]] std::unique_ptr<detail::TExtractedFile> WrittenAhead(int FolderHandle, const std::string& Target,
                                                                     std::uint32_t Mode);
  // CurrentEntry's block when the decode-ahead has it decoded; null when not
  // (and then it is read and decoded here).
  [[nodiscard]] const detail::TDecodeSlot* TakeDecodedAhead();
  // Decodes the blocks of CurrentEntry's part; returns the file position
  // after them.
  std::int64_t DecodePart(TStream* Stream, std::int64_t FilePosition);
  // DecodePart with the blocks decoded by Pipeline's workers.
  std::int64_t DecodePartInParallel(detail::TBlockPipeline& Pipeline, TStream* Stream, std::int64_t FilePosition);
  // Takes a decoded block of Length bytes from a record of RecordLength
  // bytes: checks it against the part and the entry, writes it into Stream
  // (when not null), counts it and fires progress.
  void PutDecodedBlock(TStream* Stream, const std::uint8_t* Data, std::int32_t Length, std::int64_t RecordLength,
                       std::int64_t& PartDone, std::int64_t& FilePosition);
  [[nodiscard]] std::string ArchiveDisplayName() const;
  // Refuses to unpack an inner archive larger than the free space of the
  // temporary folder TempName lies in.
  void CheckRoomForInnerArchive(const std::string& TempName) const;
  // Refuses an inner archive whose first block does not start with an
  // archive header, before anything more of it is unpacked.
  void CheckInnerArchiveStart(const std::uint8_t* Data, std::int32_t Length);
  // The archive's last segment among the files of Drive + Folder named
  // after BaseName; empty when there is none.
  [[nodiscard]] std::string FindLastSegmentOnDisk();
  // Reads and checks the continuation record right after the header.
  void ReadContinuation();
  // Closes the open segment, runs Find (which leaves FileName naming the
  // segment file wanted) and opens that file, with the timing paused. On
  // failure the names are put back and the stream stays closed.
  void SearchSegment(const std::function<void()>& Find);

  std::string FExtractPath;
  TRestoreAction FRestoreAction = raAsk;
  TCustomSFXGenerator* FSFXGenerator = nullptr;
  // The unpacked inner archive of the open solid archive; empty otherwise.
  std::string FSolidTempName;
  int FThreads;
  std::shared_ptr<detail::TBlockPipeline> FPipeline;
  // Kept with its buffers from walk to walk; in use while FDecodingAhead.
  std::unique_ptr<detail::TBlockDecodeAhead> FDecodeAhead;
  bool FDecodingAhead = false;
  std::unique_ptr<detail::TDestinationFolder> FDestination;
  // The names the running extraction wrote.
  std::unique_ptr<detail::TWrittenNames> FWrittenNames;
};

}  // namespace zindora
