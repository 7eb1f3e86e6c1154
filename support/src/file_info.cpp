/*
 * Reads a file's modification time and size with stat; a failed stat gives 0 for both.
 */
#include "support/file_info.h"

#include <sys/stat.h>

namespace zindora {

TDateTime FileDateTime(const std::string& FileName) {
  struct stat Info {};
  if (::stat(FileName.c_str(), &Info) != 0) return 0;
  return UnixTimeToDateTime(Info.st_mtime);
}

std::int64_t FileSizeOf(const std::string& FileName) {
  struct stat Info {};
  // Non-regular files report size 0.
  if (::stat(FileName.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return 0;
  return Info.st_size;
}

}  // namespace zindora
