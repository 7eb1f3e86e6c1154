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

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/custom_extractor.h"

namespace zindora {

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
  [[nodiscard]] std::int32_t MinFreeSpace() const { return FMinFreeSpace; }
  void SetMinFreeSpace(std::int32_t Value) { FMinFreeSpace = Value; }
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
  // the header is rewritten. Raises EArchiver ArchiveIsReadOnly before
  // anything is written to a read-only archive; EAbort when cancelled.
  [[nodiscard]] bool AddFiles(const std::vector<std::string>& List);

  // Rebuilds the archive without the files that OnDeleteFile and then
  // OnDeleteFileByIndex accept (both must be assigned; empty-folder entries
  // always stay). The kept entries are copied block record by block record,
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

 protected:
  explicit TCustomArchiver(std::unique_ptr<TArchMessages> Catalogue);

  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override { return TArchiveOpenMode::ReadWrite; }
  // A new, empty archive named FileName.
  void CreateArchive() override;
  // True when a new segment was started for Bytes more bytes; a writer of
  // one segment never starts one.
  [[nodiscard]] bool CheckSegmentSpace(std::int32_t Bytes) override;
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
  // Appends CurrentEntry with the data of Source at EndOfData: entry record,
  // blocks, final entry record; then moves EndOfData, counts the file in
  // the header, rewrites it and fires OnFileAdded. On failure EndOfData and
  // the header's totals stay as they were.
  void WriteFileData(TStream& Source);
  // Reads CurrentEntry.Size bytes of Source once, block by block, and writes
  // their block records, counting them in CurrentEntry and SegmentInfo.
  void WriteBlocks(TStream& Source);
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
  // Writes the block record of Block at the stream's position; returns its
  // length (payload + 8).
  std::int32_t WriteBlockRecord(const TEncodedBlock& Block);
  // EncodeBlock, then WriteBlockRecord.
  std::int32_t WriteBlock(const std::uint8_t* Data, std::int32_t Length);

  // Writes the self-extracting prefix at the start of Stream.
  virtual void WriteSFXCode(TStream& Stream);

  // An empty file, created exclusively, to build a replacement of the
  // archive file Archive in: a unique "~" + name beside it when the drive has
  // room (so a rename can replace it), else in the private temporary folder.
  [[nodiscard]] std::string ReserveReplacementFile(const std::string& Archive) const;
  // Puts the complete, closed file Replacement in the place of Archive in
  // one rename, keeping Archive's permissions; a replacement built elsewhere
  // is first copied beside Archive and flushed. Archive is never partly
  // overwritten: on failure (EArchiver CouldNotCopyArchive or
  // CouldNotRenameArchive) it is as it was.
  void ReplaceArchiveFile(const std::string& Replacement, const std::string& Archive);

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
  // True when Path is the open archive's file (or a solid archive's own).
  [[nodiscard]] bool IsArchiveItself(const std::string& Path) const;
  // Fills CurrentEntry for Path; raises for a file that cannot be stored.
  void PrepareEntry(const std::string& Path, bool IsEmptyFolder);
  void WriteEmptyFolderEntry();
  [[nodiscard]] std::unique_ptr<TFileStream> OpenSource(const std::string& Path) const;
  // Runs Step for CurrentEntry under the error policy: true when it
  // completed, false when it failed and the policy says go on; otherwise
  // the operation stops.
  template <typename TStep>
  [[nodiscard]] bool RunFileStep(TStep&& Step);
  // Raises FileTooLarge when Bytes more at the stream's position would put
  // the archive beyond the reach of the format's 32-bit positions.
  void CheckArchiveRoom(std::int64_t Bytes) const;

  // DeleteFiles after the guards: builds the working copy and swaps it in.
  void RebuildWithoutDeletedFiles();
  // A working copy component with a new, empty archive in WorkingFile.
  [[nodiscard]] std::unique_ptr<TCustomArchiver> CreateWorkingCopy(const std::string& WorkingFile);
  // Decides, with both deletion events, whether the entry read is deleted.
  [[nodiscard]] bool AcceptDeletion(std::int32_t Index);
  // Rebuilds the solid archive SolidFile from the inner archive WorkingFile.
  // SolidFile is a copy: FileName changes meanwhile.
  void RebuildSolidArchive(std::string SolidFile, const std::string& WorkingFile, const std::string& Comment);


  TCompressionLevel FCompressionLevel = clNormal;
  TAddMode FAddMode = amAdd;
  TPathStorage FPathStorage = psRelative;
  std::int32_t FMinFreeSpace = 1048576;
  // The folder being walked, absolute with a trailing "/"; empty otherwise.
  std::string FBaseFolder;
};

}  // namespace zindora
