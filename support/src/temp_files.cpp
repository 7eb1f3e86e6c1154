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
#include "support/opened_copy_record.h"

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

// The names in Folder, without "." and "..".
std::vector<std::string> NamesIn(const std::string& Folder) {
  std::vector<std::string> Names;
  const std::unique_ptr<DIR, int (*)(DIR*)> Listing(::opendir(Folder.c_str()), ::closedir);
  if (!Listing) return Names;
  while (const dirent* Entry = ::readdir(Listing.get()))
    if (std::strcmp(Entry->d_name, ".") != 0 && std::strcmp(Entry->d_name, "..") != 0)
      Names.emplace_back(Entry->d_name);
  return Names;
}

bool IsRealFolder(const std::string& Path) {
  struct stat Info {};
  return ::lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// Removes Folder with everything in it but the folders of opened copies
// whose edits are not in their box (Folder itself stays around those).
void RemoveKeepingChangedCopies(const std::string& Folder) {
  for (const std::string& Name : NamesIn(Folder)) {
    const std::string Path = Folder + Name;
    if (!IsRealFolder(Path) || !HoldsChangedCopy(Path)) RemoveTree(Path);
  }
  (void)::rmdir(Folder.c_str());
}

void RemoveOwnFolder() {
  if (::getpid() == GFolderOwner) RemoveKeepingChangedCopies(PrivateTempFolder());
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

// The private folders (with a trailing "/") that processes of this user
// which no longer run left: below $XDG_RUNTIME_DIR, and below the system
// temporary folder, where it was not private or earlier versions made them.
std::vector<std::string> StaleFolders() {
  std::vector<std::string> Parents{PrivateFoldersParent()};
  if (TempFolder() != Parents.front()) Parents.push_back(TempFolder());
  std::vector<std::string> Stale;
  for (const std::string& Parent : Parents)
    for (const std::string& Name : NamesIn(Parent)) {
      const pid_t Owner = OwnerOf(Name.c_str());
      if (Owner == 0 || Owner == ::getpid() || IsProcessRunning(Owner)) continue;
      const std::string Folder = Parent + Name;
      struct stat Info {};
      // Only real folders of this user: never a link, never someone else's.
      if (::lstat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == ::getuid())
        Stale.push_back(AddTrailingSlash(Folder));
    }
  return Stale;
}

}  // namespace

const std::string& PrivateTempFolder() {
  static const std::string Folder = [] {
    std::string Pattern = PrivateFoldersParent() + kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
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

bool IsProcessRunning(long ProcessId) { return ::kill(static_cast<pid_t>(ProcessId), 0) == 0 || errno != ESRCH; }

std::string PrivateFoldersParent() {
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat Info {};
  if (Runtime != nullptr && Runtime[0] == '/' && ::lstat(Runtime, &Info) == 0 && S_ISDIR(Info.st_mode) &&
      Info.st_uid == ::getuid() && (Info.st_mode & 07777) == 0700)
    return AddTrailingSlash(Runtime);
  return TempFolder();
}

int RemoveStaleTempFolders() {
  int Removed = 0;
  for (const std::string& Folder : StaleFolders()) {
    RemoveKeepingChangedCopies(Folder);
    if (::access(Folder.c_str(), F_OK) != 0) ++Removed;
  }
  return Removed;
}

std::vector<std::string> ChangedCopiesLeftBehind() {
  std::vector<std::string> Copies;
  for (const std::string& Folder : StaleFolders())
    for (const std::string& Name : NamesIn(Folder))
      if (IsRealFolder(Folder + Name) && HoldsChangedCopy(Folder + Name)) Copies.push_back(Folder + Name + "/");
  return Copies;
}

}  // namespace zindora
