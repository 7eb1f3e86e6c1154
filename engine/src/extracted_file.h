// The file an extracted entry is written into.
//
// A new file is written without a name in its destination's folder
// (O_TMPFILE) and linked under its name by Commit, or, where the file system
// has no unnamed files (exFAT, FAT), written under a temporary name and moved
// into place. Either way an interrupted or failed extraction leaves neither a
// half-written file under the real name nor a damaged original: an unnamed
// file goes with its descriptor, even when the process is killed, and until
// Commit the destructor removes a temporary file. A later part of a file
// (single-segment reading) is written into the existing destination itself.
//
// Files are created, opened and renamed relative to the descriptor of their
// folder (TDestinationFolder), which must stay open for the file's life. No
// file is ever opened through a symbolic link: the temporary file is
// created exclusively with O_NOFOLLOW, an existing destination is opened
// with O_NOFOLLOW, and Commit's rename replaces a link at the destination
// instead of writing through it (an unnamed file meeting something under its
// name is given a temporary name first and renamed over it).
//
// The temporary name carries the process id (".zindora-<pid>-<random>.part"),
// so that the files of a killed extraction can be told from those of one
// still running; RemoveStalePartFiles removes the former.
//
//   const std::uint32_t Mode = ExtractedFileMode(Entry.Attr, Mask);
//   auto File = TExtractedFile::CreateIn(FolderHandle, "/out/docs/a.txt", Mode);
//   File->WriteBuffer(Data, Size);
//   File->Commit(Entry.Date, Mode);
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "destination_folder.h"
#include "support/file_stream.h"
#include "support/ole_time.h"

namespace zindora::detail {

class TExtractedFile final : public TStream {
 public:
  // A new, empty temporary file in the folder FolderHandle, where it
  // becomes DestName's file at Commit. Mode: its permissions, the creation
  // mask already taken off (ExtractedFileMode), so that Commit need not set
  // them again. Raises EFOpenError.
  [[nodiscard]] static std::unique_ptr<TExtractedFile> CreateIn(int FolderHandle, const std::string& DestName,
                                                                std::uint32_t Mode);
  // A file WriteUnnamedFile wrote (its handle, now the object's), which
  // becomes DestName's file in the folder FolderHandle at Commit. It has
  // its date and the mode Mode already.
  [[nodiscard]] static std::unique_ptr<TExtractedFile> AdoptWritten(int FolderHandle, const std::string& DestName,
                                                                    int Handle, std::uint32_t Mode);
  // DestName's existing file in the folder FolderHandle, for writing without
  // truncating it. Raises EFOpenError, also when it is no regular file.
  [[nodiscard]] static std::unique_ptr<TExtractedFile> OpenExisting(int FolderHandle, const std::string& DestName);
  ~TExtractedFile() override;
  TExtractedFile(const TExtractedFile&) = delete;
  TExtractedFile& operator=(const TExtractedFile&) = delete;

  // Sets the last-write time (left alone when Date is 0) and, when given
  // and not the one the file was created with, the mode; then puts a new
  // file in its destination, replacing what is there, and closes it. Raises
  // EWriteError when that fails.
  void Commit(TDateTime Date, std::optional<std::uint32_t> Mode);
  // After a Commit that could not place the new file (AwaitsPlace): puts it
  // under FileName in the same folder instead. Raises EWriteError.
  void MoveTo(const std::string& FileName);
  // Written and dated, but not yet in its destination.
  [[nodiscard]] bool AwaitsPlace() const { return FPlacing && (FUnnamed || !FTempName.empty()); }
  // Device and inode of the open file. Raises EStreamError.
  [[nodiscard]] TFileIdentity Identity() const;

  [[nodiscard]] std::size_t Read(void* Buffer, std::size_t Count) override;
  [[nodiscard]] std::size_t Write(const void* Buffer, std::size_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  [[nodiscard]] std::int64_t Size() override;
  void SetSize(std::int64_t NewSize) override;

 protected:
  [[nodiscard]] std::string Describe() const override { return FDestName; }

 private:
  TExtractedFile(int FolderHandle, std::string DestName, std::string TempName, int Handle);
  // Links the unnamed file under FileName; when something is there already,
  // under a temporary name that is then renamed over it.
  void PlaceUnnamed(const std::string& FileName);
  void RenameInto(const std::string& FileName);
  void Close();
  // Throws an EWriteError naming the destination and the system's reason.
  [[noreturn]] void FailWrite(const std::string& What) const;

  int FFolderHandle;
  std::string FDestName;
  std::string FTempName;  // empty when writing into the destination itself or unnamed
  int FHandle;
  bool FUnnamed = false;               // an O_TMPFILE file not linked yet
  bool FDated = false;                 // written ahead with its date
  bool FPlacing = false;               // Commit got as far as placing the file
  std::optional<std::uint32_t> FMode;  // the permissions CreateIn gave
  std::int64_t FPosition = 0;          // where the next read or write goes
};

// The mode of a file extracted with the stored attributes Attr, less the
// creation mask Mask: the permission bits of a POSIX mode stored above the
// Windows bits (set-id and sticky bits dropped), else the default mode for
// new files, without write bits when faReadOnly is set. Windows bits never
// make a file executable.
[[nodiscard]] std::uint32_t ExtractedFileMode(std::int32_t Attr, mode_t Mask);

// Whether files without a name can be made in the folder FolderHandle and
// given a name by this process.
[[nodiscard]] bool HasUnnamedFiles(int FolderHandle);

// Writes Size bytes of Data into a new file without a name in the folder
// FolderHandle, with the permissions Mode (see ExtractedFileMode) and the
// last-write time LastWrite (-1: left as it is). Its handle, for
// AdoptWritten in any folder of the same mount; -1 when a step fails, and
// nothing is left then.
[[nodiscard]] int WriteUnnamedFile(int FolderHandle, std::uint32_t Mode, std::time_t LastWrite, const void* Data,
                                   std::size_t Size);

// Removes from the folder FolderHandle the temporary files of extractions
// whose process no longer runs (killed before they committed): regular
// files of this user named as CreateIn names them. Links are never followed.
void RemoveStalePartFiles(int FolderHandle);

}  // namespace zindora::detail
