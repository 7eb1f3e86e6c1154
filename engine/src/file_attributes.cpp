/*
 * Packs a path's stat data into one Int32 attribute word: the low 16 mode bits shifted up by
 * kPosixModeShift, plus read-only, hidden, directory or archive flags.
 */
#include "engine/file_attributes.h"

#include <sys/stat.h>

#include "support/native_path.h"

namespace zindora {

std::int32_t FileAttributesOf(const std::string& Path) {
  struct stat Info {};
  // A path that stat cannot read gets 0, with no flags at all.
  return ::stat(Path.c_str(), &Info) == 0 ? FileAttributesOf(Path, Info) : 0;
}

std::int32_t FileAttributesOf(const std::string& Path, const struct stat& Info) {
  std::uint32_t Attributes = (static_cast<std::uint32_t>(Info.st_mode) & 0xFFFFu) << kPosixModeShift;
  if ((Info.st_mode & S_IWUSR) == 0) Attributes |= faReadOnly;
  // A leading dot makes the name hidden; the trailing slash goes first, so a folder path like
  // "dir/.git/" is judged by ".git".
  if (ExtractFileName(RemoveTrailingSlash(Path)).starts_with('.')) Attributes |= faHidden;
  if (S_ISDIR(Info.st_mode))
    Attributes |= faDirectory;
  else if (S_ISREG(Info.st_mode))
    Attributes |= faArchive;
  return static_cast<std::int32_t>(Attributes);
}

}  // namespace zindora
