// Building a replacement of the archive file and putting it in its place,
// so that an archive is never left half rewritten.
#include "engine/custom_archiver.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/text_format.h"
#include "support/drives.h"
#include "support/file_info.h"
#include "support/native_path.h"
#include "support/temp_files.h"

namespace zindora {

std::string TCustomArchiver::ReserveReplacementFile(const std::string& Archive) const {
  const std::string Folder = ExtractFolder(Archive);
  const std::string Beside = Folder + "~" + ExtractFileName(Archive);
  const TDiskSpace Space = DiskSpace(Folder.empty() ? "." : Folder);
  // A stale or foreign file of that name is never reused: the temporary folder serves instead.
  if (Space.FreeBytes > static_cast<double>(FileSizeOf(Archive)) && CreateExclusiveFile(Beside)) return Beside;
  return MakeTempFileName();
}

void TCustomArchiver::ReplaceArchiveFile(const std::string& Replacement, const std::string& Archive,
                                         bool& ReplacementIsOnlyCopy) {
  ReplacementIsOnlyCopy = false;
  struct stat ArchiveInfo {};
  const bool ArchiveExists = ::stat(Archive.c_str(), &ArchiveInfo) == 0;
  const auto KeepPermissions = [&](const std::string& Target) {
    if (ArchiveExists) (void)::chmod(Target.c_str(), ArchiveInfo.st_mode & 07777);  // best effort, as a copy would
  };
  const std::string RenameFailure = FormatText(Messages().CouldNotRenameArchive, {Replacement, Archive});
  if (ExtractFolder(Replacement) == ExtractFolder(Archive)) {
    KeepPermissions(Replacement);
    // One step: the archive is never missing, and a failed rename leaves it as it was.
    if (std::rename(Replacement.c_str(), Archive.c_str()) != 0) Fail(RenameFailure);
    return;
  }
  DisplayMessage(Messages().CopyingArchive);
  AddToLog(Messages().CopyingArchive);
  // The copy overwrites the archive: until it is complete, Replacement is the only whole copy.
  ReplacementIsOnlyCopy = true;
  bool Copied = false;
  try {
    Copied = CopyArchiveFile(Replacement, Archive, true, false);
  } catch (const std::exception& Error) {
    Fail(RenameFailure + " (" + Error.what() + ")");
  }
  ReplacementIsOnlyCopy = false;
  if (!Copied) Fail(Messages().CouldNotCopyArchive);
  KeepPermissions(Archive);
  (void)std::remove(Replacement.c_str());  // the archive now holds the data; a leftover only costs space
}

}  // namespace zindora
