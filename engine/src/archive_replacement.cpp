// Building a replacement of the archive file and putting it in its place,
// so that an archive is never left half rewritten.
#include "engine/custom_archiver.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/text_format.h"
#include "folder_listing.h"
#include "replacement_file.h"
#include "support/drives.h"
#include "support/file_info.h"
#include "support/native_path.h"
#include "support/system_error.h"
#include "support/temp_files.h"

namespace zindora {

namespace {

using detail::ListFolder;
using detail::TFolderEntry;
using detail::TFolderEntryKind;

// A replacement of a program is a program too: the name decides that the
// archive starts behind the code and that the tag follows the size.
std::string ReplacementExtension(const std::string& Archive) { return IsExeFile(Archive) ? ".exe" : ""; }

// A new file with a unique name beside Archive, created exclusively; empty
// (errno says why) when the folder takes none. A stale one left by a crash is never reused.
std::string CreateFileBeside(const std::string& Archive) {
  const std::string Extension = ReplacementExtension(Archive);
  std::string Pattern = ExtractFolder(Archive) + "~" + ExtractFileName(Archive) + "-XXXXXX" + Extension;
  const int Handle = ::mkstemps(Pattern.data(), static_cast<int>(Extension.size()));
  if (Handle < 0) return "";
  ::close(Handle);
  return Pattern;
}

// Removes replacements of Archive that a killed run left beside it. Only
// the writer holding the archive builds one, and the caller is that writer.
void RemoveStaleReplacements(const std::string& Archive) {
  const std::string Folder = ExtractFolder(Archive);
  const std::string Prefix = "~" + ExtractFileName(Archive) + "-";
  const std::string Extension = ReplacementExtension(Archive);
  std::vector<TFolderEntry> Entries;
  if (!ListFolder(Folder.empty() ? "." : Folder, Entries)) return;
  for (const TFolderEntry& Entry : Entries)
    if (Entry.Kind == TFolderEntryKind::File && Entry.Name.size() == Prefix.size() + 6 + Extension.size() &&
        Entry.Name.starts_with(Prefix) && Entry.Name.ends_with(Extension))
      (void)::unlink((Folder + Entry.Name).c_str());  // one that stays is tried again next time
}

}  // namespace

std::string TCustomArchiver::ReserveReplacementFile(const std::string& Archive) const {
  RemoveStaleReplacements(Archive);
  const std::string Folder = ExtractFolder(Archive);
  const TDiskSpace Space = DiskSpace(Folder.empty() ? "." : Folder);
  if (Space.FreeBytes > static_cast<double>(FileSizeOf(Archive))) {
    std::string Beside = CreateFileBeside(Archive);
    if (!Beside.empty()) return Beside;
  }
  return IsExeFile(Archive) ? MakeTempFileName(".exe") : MakeTempFileName();
}

std::unique_ptr<TFileStream> TCustomArchiver::ReplaceArchiveFile(const std::string& Replacement,
                                                                 const std::string& Archive) {
  struct stat ArchiveInfo {};
  const bool ArchiveExists = ::stat(Archive.c_str(), &ArchiveInfo) == 0;
  // Only a rename within the archive's folder replaces it in one step, so a
  // replacement built elsewhere is first copied beside it and flushed.
  detail::TReplacementFile Staged(Replacement);
  Staged.Keep() = true;  // Replacement itself belongs to the caller
  if (ExtractFolder(Replacement) != ExtractFolder(Archive)) {
    DisplayMessage(Messages().CopyingArchive);
    AddToLog(Messages().CopyingArchive);
    std::string Beside = CreateFileBeside(Archive);
    // Why the file beside could not be made.
    const int CreateError = Beside.empty() ? errno : 0;
    Staged = detail::TReplacementFile(std::move(Beside));
    bool Copied = false;
    try {
      Copied = !Staged.Name().empty() && CopyArchiveFile(Replacement, Staged.Name(), true, false);
      if (Copied) TFileStream(Staged.Name(), TFileMode::ReadWrite).Flush();
    } catch (const std::exception& Error) {
      Fail(Messages().CouldNotCopyArchive + " (" + Error.what() + ")");
    }
    if (!Copied) Fail(WithSystemReason(Messages().CouldNotCopyArchive, CreateError));
  }
  // Locked before it takes the name: a writer that opens the name from then
  // on finds it held, as it found the old archive held until now.
  std::unique_ptr<TFileStream> Locked = OpenFile(Staged.Name(), TArchiveOpenMode::ReadWrite);
  if (ArchiveExists) (void)::chmod(Staged.Name().c_str(), ArchiveInfo.st_mode & 07777);  // best effort, as a copy would
  if (std::rename(Staged.Name().c_str(), Archive.c_str()) != 0)
    Fail(WithSystemReason(FormatText(Messages().CouldNotRenameArchive, {Staged.Name(), Archive})));
  Staged.Keep() = true;  // it is the archive now
  if (Staged.Name() != Replacement) (void)std::remove(Replacement.c_str());
  return Locked;
}

}  // namespace zindora
