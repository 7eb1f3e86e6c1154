// TCustomArchiver: the writing layer of the archive component family. It
// opens archives for writing (alone), creates new archives, adds files and
// folders, deletes files by rebuilding the archive, sets the comment of an
// empty archive and packs a solid archive back when it is closed.
//
// It declares the block transforms of writing (CompressBlock, then
// CryptBlock), whose built-in form here passes the data through unchanged;
// TArchiver supplies the real codec.
//
// Adding always appends: every file becomes an entry record followed by its
// block records, and the header is rewritten after each file, so an
// interrupted operation leaves an archive of the files completed before it.
// A file that fails (it vanished, cannot be read, is too large, has a name
// the name encoding cannot store) goes through the error policy (OnError,
// ErrorAction) and leaves the archive as it was before that file.
//
// Ownership and threading as for TArchiverRoot. Paths handed in are native
// (UTF-8, "/"); stored names and the comment are bytes in NameEncoding().
//
//   TArchiver Archive;
//   Archive.SetFileName("box.diz");
//   Archive.OnAddFile = [](TArchiverRoot&, TFileEntry& Entry, bool& Accept) { ... };
//   if (!Archive.AddFiles({"/home/me/notes", "/home/me/todo.txt"})) ...;
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/custom_extractor.h"

namespace zindora {

namespace detail {
class TFileReadAhead;
struct TEncodeSlot;
}  // namespace detail

class TCustomArchiver : public TCustomExtractor {
 public:
  TCustomArchiver();
  ~TCustomArchiver() override;
  [[nodiscard]] const char* ClassName() const override { return "TCustomArchiver"; }
  void Assign(const TArchiverRoot& Source) override;

  [[nodiscard]] TCompressionLevel CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(TCompressionLevel Value) { FCompressionLevel = Value; }
  [[nodiscard]] TAddMode AddMode() const { return FAddMode; }
  void SetAddMode(TAddMode Value) { FAddMode = Value; }
  [[nodiscard]] TPathStorage PathStorage() const { return FPathStorage; }
  void SetPathStorage(TPathStorage Value) { FPathStorage = Value; }
  // ---- Segments. With MaxSegmentSize set, or when the volume fills up, the
  // archive goes on in a new segment file (base-002.diz, base-003.diz ...
  // beside the first; on a removable drive on a new disk, OnNeedNewDisk; on
  // a full fixed drive in a new folder, OnNeedNewFolder). A file may
  // continue from one segment into the next; an entry record never does.
  //
  // Largest size of a segment file in bytes; 0 for no limit. A value above
  // 0 but below 3 x BlockSize raises EArchiver MaxSegmentSizeTooSmall and
  // keeps the old value.
  [[nodiscard]] std::int32_t MaxSegmentSize() const { return FMaxSegmentSize; }
  void SetMaxSegmentSize(std::int32_t Value);
  // Least room a newly chosen disk or folder must offer.
  [[nodiscard]] std::int32_t MinFreeSpace() const { return FMinFreeSpace; }
  void SetMinFreeSpace(std::int32_t Value) { FMinFreeSpace = Value; }
  // Bytes kept free in segment 1 (at most three quarters of MaxSegmentSize,
  // and only with one), for instance for files that go beside it.
  [[nodiscard]] std::int32_t ReserveSpace() const { return FReserveSpace; }
  void SetReserveSpace(std::int32_t Value) { FReserveSpace = Value; }
  // Whether the volume's free space limits a segment (true; false for
  // working files in the temporary folder).
  [[nodiscard]] bool CheckFreeSpace() const { return FCheckFreeSpace; }
  void SetCheckFreeSpace(bool Value) { FCheckFreeSpace = Value; }
  [[nodiscard]] TArchMessages& Messages() { return static_cast<TArchMessages&>(TArchiverRoot::Messages()); }
  [[nodiscard]] const TArchMessages& Messages() const {
    return static_cast<const TArchMessages&>(TArchiverRoot::Messages());
  }

  // Adds every item of List in order, opening the archive when needed: a
  // folder (with or without a trailing "/") with its contents as Filter,
  // oRecurseFolders and oStoreEmptyFolders select, anything else as one
  // file. Returns false when busy (nothing done) or when an item is neither
  // a folder nor an existing file (the items after it are skipped). Each
  // accepted file fires OnAddFile, OnDisplayMessage and OnAddToLog
  // ("AddingFile"), OnFileProgress after every block, then OnFileAdded once
  // the header is rewritten. An empty-folder entry joins the file list as
  // well, and fires OnFileAdded only with oShowEmptyFolders. Raises EArchiver ArchiveIsReadOnly before
  // anything is written to a read-only archive; EAbort when cancelled.
  [[nodiscard]] bool AddFiles(const std::vector<std::string>& List);

  // Rebuilds the archive without the files that OnDeleteFile and then
  // OnDeleteFileByIndex accept (both must be assigned; empty-folder entries
  // are asked about too, and Index counts every entry as the file list
  // does). The kept entries are copied block record by block record,
  // so no key is needed. The new archive is built beside the archive (or in
  // the private temporary folder when the drive lacks room) and takes the
  // archive's place only when complete; on any failure the archive is left
  // as it was. Does nothing when busy. Raises EArchiver
  // DeleteFileEventNeeded, ArchiveIsReadOnly, UnableToDeleteFiles (a
  // segmented archive).
  void DeleteFiles();

  // Replaces the comment (stored bytes) of the open archive. Only an archive
  // without entries can take a new comment, since the entries follow the
  // header directly: otherwise raises EArchiver CommentNotChangeable and
  // changes nothing. Does nothing when busy.
  void SetArchiveComment(const std::string& Comment);

  // Writes the self-extracting program FileName with the extension ".exe"
  // beside the archive (an existing one is replaced): the prefix from
  // WriteSFXCode, then a copy of the whole archive file, then the
  // generator's UpdateTag. A solid archive is packed back first, and its
  // inner archive is open again afterwards. Fires OnDisplayMessage and
  // OnAddToLog ("MakingSFXArchive"). Returns false, leaving no program file,
  // when busy, when the archive is a program file itself, when there is no
  // code to write ("NoSFXCode" is displayed and logged) and when writing or
  // copying fails or is cancelled (its text is displayed and logged).
  // Raises EArchiver CantPerformThisOp for a segmented archive, and
  // CannotCreateFile when the program file cannot be created.
  [[nodiscard]] bool MakeSFXArchive();

 protected:
  explicit TCustomArchiver(std::unique_ptr<TArchMessages> Catalogue);

  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override { return TArchiveOpenMode::ReadWrite; }
  // A new, empty archive named FileName.
  void CreateArchive() override;
  // Called before Bytes more are written at the stream's position (an entry
  // record, or a block record of CurrentEntry): true when they did not fit
  // and a new segment was started for them. A record that moves is always
  // CurrentEntry, which then begins in the new segment. Never with
  // oNoSpanning, nor while a segment is being changed. Raises EArchiver
  // MaxSegmentSizeTooSmall when even a new segment could not hold them.
  [[nodiscard]] bool CheckSegmentSpace(std::int32_t Bytes) override;
  // Room for further writing into the open segment file on Drive: the
  // volume's free space less 64 KiB (none when unreadable), limited by
  // MaxSegmentSize; less ReserveSpace in segment 1. -1 when no limit is
  // known (neither CheckFreeSpace nor MaxSegmentSize).
  [[nodiscard]] std::int32_t FreeSpaceFor(const std::string& Drive);
  // Drive (with the open segment) has room for a new segment: no known
  // limit, MinFreeSpace, or a whole MaxSegmentSize.
  [[nodiscard]] bool HasEnoughSpace(const std::string& Drive);
  // Ends the open segment (the part of the file being written gets its
  // record, the header loses afFinalSegment), finds the place of the next
  // (NeedNewDisk, NeedNewFolder) and creates it; fires OnSegmentChanged.
  // When it fails (a cancelled prompt: EAbort) the open segment is the
  // last one again, describing its complete files.
  void NewSegment();
  // Creates the file of segment Header.Segment with its header and, while a
  // file is written, its continuation record.
  void CreateSegmentFile();
  // Asks for a new disk (OnNeedNewDisk, else the input prompt) until the
  // drive named holds a disk that CheckDrive accepts; an answer naming a
  // mounted directory replaces the drive, keeping the folder, the drive
  // asked about (or an empty answer) keeps it, and any other answer raises
  // EInvalidDrive ("Not a valid drive ID").
  void NeedNewDisk();
  // Clears Drive with oEraseNewDisk, then checks its room (a warning when
  // short). False, so that the disk is asked for again, on any failure.
  [[nodiscard]] bool CheckDrive(const std::string& Drive);
  // Erases a removable volume mounted at Drive that holds files (after the
  // question oConfirmFileDeletion asks for; Cancel raises EAbort), through
  // OnClearDisk or EraseDrive. The root file system, fixed volumes and a
  // disk that holds an earlier segment of this archive are never touched.
  void ClearDisk(const std::string& Drive);
  // Asks for a folder with room for the next segment (OnNeedNewFolder, else
  // the folder prompt) until HasEnoughSpace accepts it.
  void NeedNewFolder();
  // Copies the final totals into segment 1's header when a segmented
  // archive was changed; a failure only leaves segment 1's older totals.
  void UpdateFirstSegment();
  // Also keeps MaxSegmentSize for a solid archive's restoring.
  void BeforeOpen() override;
  // Brings segment 1 up to date, then closes as the reading layer does.
  void BeforeClose() override;
  // The inner archive of a solid archive is never segmented.
  void OpenSolid() override;
  // Packs a changed inner archive back into its solid archive, then closes
  // the inner archive as the reading layer does (which deletes it).
  void CloseSolid() override;

  // Adds the contents of Folder (opening the operation bracket); false when
  // the folder does not exist.
  [[nodiscard]] bool AddFolder(const std::string& Folder);
  // Adds one file, or an empty-folder entry when the last component of Path
  // is "."; false when Path is neither (outside a folder walk; inside one a
  // file that vanished is that file's failure, see the class comment).
  [[nodiscard]] bool AddFile(const std::string& Path);
  // The stored name of Path under PathStorage and oIncludeStartingDirectory;
  // raises EArchiver NameNotStorable.
  [[nodiscard]] std::string StoredName(const std::string& Path) const;
  // Where the data of a file comes from: Stream, read now, or the one block
  // Encoded, already read and encoded ahead of the file's turn.
  struct TFileSource {
    TStream* Stream = nullptr;
    const detail::TEncodeSlot* Encoded = nullptr;
  };
  // Appends CurrentEntry with the data of Source at EndOfData: entry record,
  // blocks, final entry record; then moves EndOfData, counts the file in
  // the header, rewrites it and fires OnFileAdded. On failure EndOfData and
  // the header's totals stay as they were.
  void WriteFileData(const TFileSource& Source);
  // Raises EArchiver ArchiveSizeLimit: the archive file took no more bytes
  // (EFBIG), and holds the size it has now at most.
  [[noreturn]] void FailAtSizeLimit() const;
  // Reads CurrentEntry.Size bytes of Source once, block by block, and writes
  // their block records, counting them in CurrentEntry and SegmentInfo.
  void WriteBlocks(const TFileSource& Source);
  // Copies CurrentEntry with its block records unchanged from the archive's
  // position to the end of WorkingCopy and counts it there.
  void CopyEntry(TCustomArchiver& WorkingCopy);
  // When the inner archive of a solid archive was changed since it was
  // unpacked, rebuilds the solid archive from it; a failure leaves the solid
  // archive as it was. Afterwards FileName and Options are the solid
  // archive's again and the inner archive's file is closed.
  void PackSolidArchive();

  // Compresses into DestBlock (DestSize: capacity in, length out); false
  // when the block cannot be compressed.
  [[nodiscard]] virtual bool CompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                           std::int32_t SrcSize);
  // Encrypts in place (DestBlock == SrcBlock); DestSize: length in and out.
  virtual void CryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize);
  // The level handed to the compressor.
  [[nodiscard]] virtual int GetCompressionLevel() const { return static_cast<int>(FCompressionLevel); }

  // One block transformed for CurrentEntry; the payload is in the work buffer.
  struct TEncodedBlock {
    bool IsCompressed = false;
    std::uint32_t Checksum = 0;
    std::int32_t PayloadLength = 0;
  };
  // Compresses (keeping the result only when shorter and the archive is
  // compressed), checksums and, for an encrypted entry, encrypts Length
  // bytes of Data. Raises EArchiverCompress when the compressor fails.
  [[nodiscard]] TEncodedBlock EncodeBlock(const std::uint8_t* Data, std::int32_t Length);
  // Writes the block record of Block with its Payload at the stream's
  // position; returns its length (payload + 8).
  std::int32_t WriteBlockRecord(const TEncodedBlock& Block, const std::uint8_t* Payload);
  // EncodeBlock, then WriteBlockRecord.
  std::int32_t WriteBlock(const std::uint8_t* Data, std::int32_t Length);

  // Writes the self-extracting prefix at the start of Stream: the
  // generator's code and tag, else what OnWriteSFXCode writes. A file that
  // receives code becomes executable where it is readable.
  virtual void WriteSFXCode(TStream& Stream);
  // Refreshes the tag's FileSize of an ".exe" archive (with a generator),
  // then fires OnAfterHeaderUpdate.
  void AfterHeaderUpdate() override;

  // An empty file, created exclusively, to build a replacement of the
  // archive file Archive in: a unique "~" + name beside it when the drive has
  // room (so a rename can replace it), else in the private temporary folder.
  [[nodiscard]] std::string ReserveReplacementFile(const std::string& Archive) const;
  // Puts the complete, closed file Replacement in the place of Archive in
  // one rename, keeping Archive's permissions; a replacement built elsewhere
  // is first copied beside Archive and flushed. Archive is never partly
  // overwritten: on failure (EArchiver CouldNotCopyArchive or
  // CouldNotRenameArchive) it is as it was. Returns the new Archive open
  // and locked for writing since before the rename: the caller decides how
  // long the lock holds.
  std::unique_ptr<TFileStream> ReplaceArchiveFile(const std::string& Replacement, const std::string& Archive);

 private:
  // Opens the archive when needed (Open passes the busy guard, so before the
  // bracket), then runs Body in the bracket of Operation with the file open.
  template <typename TBody>
  decltype(auto) RunOperation(TArchiverOperation Operation, TBody&& Body) {
    if (!Active()) Open();
    FOperation = Operation;
    return RunInBracket([&] {
      CheckOpen();
      return Body();
    });
  }
  // Adds the folder BaseFolder + Relative ("" or ending in "/").
  [[nodiscard]] bool WalkFolder(const std::string& Relative);
  // AddFile for each of Paths in turn, the small files read ahead; false as
  // soon as AddFile is.
  [[nodiscard]] bool AddEachFile(const std::vector<std::string>& Paths);
  // While it lasts, the workers read and encode the small files of a list
  // ahead of their turn (when the built-in codec runs on workers and files
  // are not encrypted).
  class TReadAheadScope;
  // True when the file Device/Inode is the open archive's file (or a solid
  // archive's own).
  [[nodiscard]] bool IsArchiveItself(dev_t Device, ino_t Inode) const;
  // Fills CurrentEntry for Path from one look at the file, which it returns;
  // raises for a file that cannot be stored.
  struct stat PrepareEntry(const std::string& Path, bool IsEmptyFolder);
  void WriteEmptyFolderEntry();
  [[nodiscard]] std::unique_ptr<TFileStream> OpenSource(const std::string& Path) const;
  // Runs Step for CurrentEntry under the error policy: true when it
  // completed, false when it failed and the policy says go on; otherwise
  // the operation stops.
  template <typename TStep>
  [[nodiscard]] bool RunFileStep(TStep&& Step);
  // Raises FileTooLarge when Bytes more at the stream's position would put
  // the segment beyond the reach of the format's 32-bit positions, or the
  // stored bytes of CurrentEntry beyond its 32-bit sizes.
  void CheckArchiveRoom(std::int64_t Bytes) const;
  // WriteBlocks with the blocks encoded by Pipeline's workers.
  void WriteBlocksInParallel(detail::TBlockPipeline& Pipeline, TStream& Source);
  // PutEncodedBlock for a block a worker encoded.
  void PutEncodedSlot(const detail::TEncodeSlot& Slot);
  // Writes the record of Block (Payload), made of Length bytes read at
  // SourcePosition of the file, into the current or a new segment, counts
  // it and fires progress.
  void PutEncodedBlock(const TEncodedBlock& Block, const std::uint8_t* Payload, std::int32_t Length,
                       std::int64_t SourcePosition);

  // The state of the segment that NewSegment leaves.
  struct TSegmentLeft {
    std::string FileName;
    TArchiveNameParts NameParts;
    std::uint32_t NameSegment = 0;
    TArchiveHeader Header;
    TFileEntry Entry;
  };
  // NewSegment's first step: the part's record, the header, the file closed.
  void CloseSegment(bool PartHasBlocks);
  // WriteHeader, counting the file being written in SegmentInfo only when
  // CountFileInProgress.
  void WriteHeaderCounting(bool CountFileInProgress);
  // After a failed NewSegment: back to the segment it left, which becomes
  // the last again (best effort: it may be gone with its disk).
  void ReturnToSegment(const TSegmentLeft& Left);
  // A new segment could take Bytes; false when the current one is fresh
  // and a new one would be no better off.
  [[nodiscard]] bool NewSegmentHelps(std::int32_t Bytes);
  // Bytes kept free in the open segment (ReserveSpace in segment 1).
  [[nodiscard]] std::int64_t SegmentReserve() const;
  // Drive + Folder already holds an earlier segment of this archive.
  [[nodiscard]] bool HoldsEarlierSegment(const std::string& Drive);
  // Ends a file whose earlier parts lie in closed segments, after it failed,
  // with the part written here: the chain of parts stays whole and readers
  // report the file's short data as its damage.
  void SealInterruptedFile();
  // Moves the segment files 2, 3 ... written since they were cleared, for
  // the archive whose first segment is FirstSegment, to the names of the
  // archive Archive (beside it when they lie beside FirstSegment, else in
  // their own folder).
  void MoveWrittenSegments(const std::string& FirstSegment, const std::string& Archive);
  // Deletes the segment files 2, 3 ... written since they were cleared.
  void RemoveWrittenSegments();

  // DeleteFiles after the guards: builds the working copy and swaps it in.
  void RebuildWithoutDeletedFiles();
  // A working copy component with a new, empty archive in WorkingFile.
  [[nodiscard]] std::unique_ptr<TCustomArchiver> CreateWorkingCopy(const std::string& WorkingFile);
  // Decides, with both deletion events, whether the entry read is deleted.
  [[nodiscard]] bool AcceptDeletion(std::int32_t Index);
  // MakeSFXArchive for the archive file FileName (closed is fine) after the guards.
  [[nodiscard]] bool WriteSFXProgram();
  // The generator's UpdateTag on Stream, a file of this ".exe" archive; the
  // stream's position is kept.
  void RefreshSFXTag(TStream& Stream);
  // Rebuilds the solid archive SolidFile from the inner archive WorkingFile.
  // SolidFile is a copy: FileName changes meanwhile.
  void RebuildSolidArchive(std::string SolidFile, const std::string& WorkingFile, const std::string& Comment);

  TCompressionLevel FCompressionLevel = clNormal;
  TAddMode FAddMode = amAdd;
  TPathStorage FPathStorage = psRelative;
  std::int32_t FMinFreeSpace = 1048576;
  std::int32_t FMaxSegmentSize = 0;
  std::int32_t FReserveSpace = 0;
  // Where CurrentEntry's first record lies in its first segment.
  std::int32_t FFirstPartOffset = 0;
  // The files of the segments 2, 3 ... created, with their numbers.
  std::vector<std::pair<std::uint16_t, std::string>> FWrittenSegments;
  // The folder being walked, absolute with a trailing "/"; empty otherwise.
  std::string FBaseFolder;
  // The read-ahead of the files being added, kept with its buffers from list
  // to list; null until workers first encode whole files.
  std::unique_ptr<detail::TFileReadAhead> FReadAhead;
};

}  // namespace zindora
