/*
 * String helpers that split and join paths on the native separator, plus checks and creation of
 * folders and the choice of a temporary folder. Folder parts returned here keep their trailing
 * separator, so folder plus file name gives back the path.
 */
#include "support/native_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "internal/shorten_path.h"

namespace zindora {

std::string AddTrailingSlash(const std::string& Path) {
  // An empty path stays empty, so a relative join does not turn into the root.
  if (Path.empty() || Path.back() == kNativeSeparator) return Path;
  return Path + kNativeSeparator;
}

std::string RemoveTrailingSlash(const std::string& Path) {
  // The size check keeps the root "/" intact.
  if (Path.size() > 1 && Path.back() == kNativeSeparator) return Path.substr(0, Path.size() - 1);
  return Path;
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
  if (Folder.empty()) return Name;
  // Leading separators of Name are skipped: JoinPath("a", "/b") gives "a/b", not a root path.
  std::size_t NameStart = 0;
  while (NameStart < Name.size() && Name[NameStart] == kNativeSeparator) ++NameStart;
  return AddTrailingSlash(Folder) + Name.substr(NameStart);
}

std::string ExtractFolder(const std::string& Path) {
  const std::size_t LastSeparator = Path.rfind(kNativeSeparator);
  // "/x/y.txt" gives "/x/", and a bare name gives "".
  return LastSeparator == std::string::npos ? "" : Path.substr(0, LastSeparator + 1);
}

std::string ExtractFileName(const std::string& Path) {
  const std::size_t LastSeparator = Path.rfind(kNativeSeparator);
  return LastSeparator == std::string::npos ? Path : Path.substr(LastSeparator + 1);
}

std::string ExtractFileExtension(const std::string& Path) {
  const std::string Name = ExtractFileName(Path);
  const std::size_t Dot = Name.rfind('.');
  // The dot is part of the result: "a.tar.gz" gives ".gz". A dot in a folder name is never taken,
  // because the file name is cut out first.
  return Dot == std::string::npos ? "" : Name.substr(Dot);
}

std::string ShortenNativePath(const std::string& Path, std::size_t MaxLength) {
  // An absolute path passes its leading "/" as the drive part, so the root survives shortening.
  const std::string Root = !Path.empty() && Path.front() == kNativeSeparator ? "/" : "";
  return detail::ShortenPathWith(Path, MaxLength, kNativeSeparator, Root);
}

bool FolderExists(const std::string& Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

int CreateFolders(const std::string& Path) {
  std::string Folder = RemoveTrailingSlash(Path);
  // "" and "/" need no work, and neither does a folder already there; both return 0.
  if (Folder.size() <= 1 || FolderExists(Folder)) return 0;
  int FirstError = 0;
  const auto MakeLevel = [&] {
    // Only the first real error is kept; EEXIST is ignored and deeper levels are still tried.
    if (::mkdir(Folder.c_str(), 0777) != 0 && errno != EEXIST && FirstError == 0) FirstError = errno;
  };
  // Each level from the top, cut out of one buffer by a NUL in place of its
  // separator; the levels that exist refuse with EEXIST.
  for (std::size_t End = Folder.find(kNativeSeparator, 1); End != std::string::npos;
       End = Folder.find(kNativeSeparator, End + 1)) {
    // For "/a/b/c" the loop makes "/a", then "/a/b"; the search starts at 1 so the root slash cuts
    // no level. The last call then makes "/a/b/c".
    Folder[End] = '\0';
    MakeLevel();
    Folder[End] = kNativeSeparator;
  }
  MakeLevel();
  return FirstError;
}

bool IsExeFile(const std::string& FileName) {
  std::string Extension = ExtractFileExtension(FileName);
  std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                 [](unsigned char Letter) { return static_cast<char>(std::toupper(Letter)); });
  return Extension == ".EXE";
}

std::string TempFolder() {
  // TMPDIR counts only when it is set, non-empty and names an existing folder.
  const char* FromEnvironment = std::getenv("TMPDIR");
  if (FromEnvironment != nullptr && *FromEnvironment != '\0' && FolderExists(FromEnvironment))
    return AddTrailingSlash(FromEnvironment);
  return "/tmp/";
}

}  // namespace zindora
