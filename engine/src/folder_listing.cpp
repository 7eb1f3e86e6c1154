#include "folder_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "support/native_path.h"

namespace zindora::detail {

namespace {

TFolderEntryKind KindOf(const std::string& Path) {
  struct stat Info {};
  if (::lstat(Path.c_str(), &Info) != 0) return TFolderEntryKind::Other;
  if (S_ISDIR(Info.st_mode)) return TFolderEntryKind::Folder;
  if (S_ISLNK(Info.st_mode) && ::stat(Path.c_str(), &Info) != 0) return TFolderEntryKind::Other;
  return S_ISREG(Info.st_mode) ? TFolderEntryKind::File : TFolderEntryKind::Other;
}

}  // namespace

bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries) {
  Entries.clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> Directory(::opendir(Folder.c_str()), &::closedir);
  if (!Directory) return false;
  while (const dirent* Entry = ::readdir(Directory.get())) {
    const std::string_view Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    Entries.push_back({std::string(Name), KindOf(JoinPath(Folder, std::string(Name)))});
  }
  std::sort(Entries.begin(), Entries.end(),
            [](const TFolderEntry& Left, const TFolderEntry& Right) { return Left.Name < Right.Name; });
  return true;
}

bool MatchesFilter(const std::string& Name, const std::string& Filter) {
  if (Filter.empty() || Filter == "*.*" || Filter == "*") return true;
  return ::fnmatch(Filter.c_str(), Name.c_str(), FNM_PERIOD) == 0;
}

}  // namespace zindora::detail
