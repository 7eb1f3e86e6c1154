#include "support/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/native_path.h"

namespace zindora {

const std::string& PrivateTempFolder() {
  static const std::string Folder = [] {
    std::string Pattern = TempFolder() + "zindora-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(Pattern.data()) == nullptr)
      throw std::runtime_error("Cannot create the temporary folder " + Pattern + ": " + std::strerror(errno));
    return AddTrailingSlash(Pattern);
  }();
  return Folder;
}

bool CreateExclusiveFile(const std::string& FileName) {
  const int Handle = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Handle < 0) return false;
  ::close(Handle);
  return true;
}

}  // namespace zindora
