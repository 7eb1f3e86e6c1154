#include "support/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "support/native_path.h"

namespace zindora {

namespace {

constexpr char kFolderPrefix[] = "zindora-";

// Only the process that made the folder may remove it: a forked child that
// exits runs the same exit handlers.
pid_t GFolderOwner = 0;

int RemoveEntry(const char* Path, const struct stat* /*Info*/, int Kind, struct FTW* /*Where*/) {
  // Errors are left for the next start's sweep; the walk goes on.
  if (Kind == FTW_DP)
    (void)::rmdir(Path);
  else
    (void)::unlink(Path);
  return 0;
}

// Depth first, links removed as links.
void RemoveTree(const std::string& Folder) { (void)::nftw(Folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void RemoveOwnFolder() {
  if (::getpid() == GFolderOwner) RemoveTree(PrivateTempFolder());
}

// The process id in a name "zindora-<pid>-XXXXXX", or 0 when the name is not one of ours.
pid_t OwnerOf(const char* Name) {
  if (std::strncmp(Name, kFolderPrefix, sizeof kFolderPrefix - 1) != 0) return 0;
  const char* Digits = Name + sizeof kFolderPrefix - 1;
  char* End = nullptr;
  errno = 0;
  const long Pid = std::strtol(Digits, &End, 10);
  if (End == Digits || *End != '-' || std::strlen(End + 1) != 6 || errno != 0 || Pid <= 0) return 0;
  return static_cast<pid_t>(Pid);
}

}  // namespace

const std::string& PrivateTempFolder() {
  static const std::string Folder = [] {
    std::string Pattern = TempFolder() + kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(Pattern.data()) == nullptr)
      throw std::runtime_error("Cannot create the temporary folder " + Pattern + ": " + std::strerror(errno));
    GFolderOwner = ::getpid();
    return AddTrailingSlash(Pattern);
  }();
  // Registered after Folder is complete, so the handler runs before Folder is destroyed.
  static const bool RemovedAtExit = std::atexit(RemoveOwnFolder) == 0;
  (void)RemovedAtExit;
  return Folder;
}

bool CreateExclusiveFile(const std::string& FileName) {
  const int Handle = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Handle < 0) return false;
  ::close(Handle);
  return true;
}

bool IsProcessRunning(long ProcessId) {
  return ::kill(static_cast<pid_t>(ProcessId), 0) == 0 || errno != ESRCH;
}

int RemoveStaleTempFolders() {
  const std::string Parent = TempFolder();
  const std::unique_ptr<DIR, int (*)(DIR*)> Listing(::opendir(Parent.c_str()), ::closedir);
  if (!Listing) return 0;
  int Removed = 0;
  while (const dirent* Entry = ::readdir(Listing.get())) {
    const pid_t Owner = OwnerOf(Entry->d_name);
    if (Owner == 0 || Owner == ::getpid() || IsProcessRunning(Owner)) continue;
    const std::string Folder = Parent + Entry->d_name;
    struct stat Info {};
    // Only real folders of this user: never a link, never someone else's.
    if (::lstat(Folder.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode) || Info.st_uid != ::getuid()) continue;
    RemoveTree(Folder);
    if (::access(Folder.c_str(), F_OK) != 0) ++Removed;
  }
  return Removed;
}

}  // namespace zindora
