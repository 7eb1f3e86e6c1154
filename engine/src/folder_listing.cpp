/*
 * Lists a folder with readdir and classifies each entry by fstatat relative to the open directory,
 * so a name is examined without building a path. The entries are then sorted by name.
 * MatchesFilter applies a shell-style pattern through fnmatch.
 */
#include "folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace zindora::detail {

namespace {

// Examined relative to the open folder: one name to look up, not a path.
TFolderEntry EntryOf(int Folder, const char* Name) {
  TFolderEntry Entry{Name, TFolderEntryKind::Other};
  struct stat Info {};
  // If lstat fails, the entry stays Other with device and inode 0.
  if (::fstatat(Folder, Name, &Info, AT_SYMLINK_NOFOLLOW) != 0) return Entry;
  // A link is followed once. A dangling link or a link to a folder stays Other, with zero
  // identity.
  if (S_ISLNK(Info.st_mode) && (::fstatat(Folder, Name, &Info, 0) != 0 || S_ISDIR(Info.st_mode))) return Entry;
  Entry.Kind = S_ISDIR(Info.st_mode)   ? TFolderEntryKind::Folder
               : S_ISREG(Info.st_mode) ? TFolderEntryKind::File
                                       : TFolderEntryKind::Other;
  Entry.Device = Info.st_dev;
  Entry.Inode = Info.st_ino;
  return Entry;
}

}  // namespace

bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries) {
  Entries.clear();
  // The deleter closes the directory on every return path.
  const std::unique_ptr<DIR, int (*)(DIR*)> Directory(::opendir(Folder.c_str()), &::closedir);
  if (!Directory) return false;
  while (const dirent* Entry = ::readdir(Directory.get())) {
    const std::string_view Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    Entries.push_back(EntryOf(::dirfd(Directory.get()), Entry->d_name));
  }
  // std::string compares byte-wise, so "B" sorts before "a".
  std::sort(Entries.begin(), Entries.end(),
            [](const TFolderEntry& Left, const TFolderEntry& Right) { return Left.Name < Right.Name; });
  return true;
}

bool MatchesFilter(const std::string& Name, const std::string& Filter) {
  // These patterns short-circuit, so they also match hidden names, which fnmatch with FNM_PERIOD
  // would not.
  if (Filter.empty() || Filter == "*.*" || Filter == "*") return true;
  // Under FNM_PERIOD a wildcard cannot take a leading dot: "*rc" does not match ".bashrc".
  return ::fnmatch(Filter.c_str(), Name.c_str(), FNM_PERIOD) == 0;
}

}  // namespace zindora::detail
