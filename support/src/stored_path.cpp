/*
 * Splits and shortens paths that use kStoredSeparator, whatever the host's own separator is.
 * ShortenPath finds the drive or UNC share prefix with ExtractStoredDrive and adds a separator to
 * it. It then passes that prefix to ShortenPathWith, which keeps the prefix and the file name and
 * replaces middle folders with a "..." marker.
 */
#include "support/stored_path.h"

#include <cctype>

#include "internal/shorten_path.h"

namespace zindora {

namespace detail {

// Fits Path under MaxLength by keeping Drive and Name and as many of the first and last folders as
// fit. Example: "C:\aa\bb\cc\file.txt" at 20 with Drive "C:\" gives Fixed 3+8+4=15. Both folders
// would make 21, but Last alone makes 18, so the result is "C:\...\cc\file.txt".
std::string ShortenPathWith(const std::string& Path, std::size_t MaxLength, char Separator, const std::string& Drive) {
  if (Path.size() < MaxLength) return Path;
  const std::string Marker = std::string("...") + Separator;
  const std::size_t LastSeparator = Path.rfind(Separator);
  const std::string Name = LastSeparator == std::string::npos ? Path : Path.substr(LastSeparator + 1);
  std::string Folder = LastSeparator == std::string::npos ? "" : Path.substr(0, LastSeparator + 1);
  // Drive is cut from Folder so it is not counted twice in the lengths below.
  if (!Drive.empty()) Folder.erase(0, std::min(Drive.size(), Folder.size()));

  // A name that alone exceeds MaxLength drops all folders and is cut to end in "...".
  if (Name.size() > MaxLength) return Name.substr(0, MaxLength - 3) + "...";

  if (!Folder.empty() && Folder.front() == Separator) Folder.erase(0, 1);
  if (!Folder.empty() && Folder.back() == Separator) Folder.pop_back();

  std::string First;
  std::string Last;
  const std::size_t FirstSeparator = Folder.find(Separator);
  // First and Last are set only when Folder holds two or more folders; with one, the result is
  // just Drive, marker and Name.
  if (FirstSeparator != std::string::npos) {
    First = Folder.substr(0, FirstSeparator) + Separator;
    Last = Folder.substr(Folder.rfind(Separator) + 1) + Separator;
  }
  if (First.empty()) return Drive + Marker + Name;

  // The 4 is the length of Marker.
  const std::size_t Fixed = Drive.size() + Name.size() + 4;
  if (Fixed + First.size() + Last.size() < MaxLength) return Drive + First + Marker + Last + Name;
  if (Fixed + Last.size() < MaxLength) return Drive + Marker + Last + Name;
  if (Fixed + First.size() < MaxLength) return Drive + First + Marker + Name;
  return Drive + Marker + Name;
}

}  // namespace detail

std::string AddTrailingBackslash(const std::string& Path) {
  if (Path.empty() || Path.back() == kStoredSeparator) return Path;
  return Path + kStoredSeparator;
}

std::string RemoveTrailingBackslash(const std::string& Path) {
  if (!Path.empty() && Path.back() == kStoredSeparator) return Path.substr(0, Path.size() - 1);
  return Path;
}

std::string ExtractStoredDrive(const std::string& Path) {
  if (Path.size() >= 2 && Path[1] == ':' && std::isalpha(static_cast<unsigned char>(Path[0]))) return Path.substr(0, 2);
  if (Path.size() >= 2 && Path[0] == kStoredSeparator && Path[1] == kStoredSeparator) {
    // "\\server\share": up to the separator after the share name.
    const std::size_t AfterServer = Path.find(kStoredSeparator, 2);
    if (AfterServer == std::string::npos) return Path;
    const std::size_t AfterShare = Path.find(kStoredSeparator, AfterServer + 1);
    return AfterShare == std::string::npos ? Path : Path.substr(0, AfterShare);
  }
  return "";
}

std::string ExtractStoredFolder(const std::string& Path) {
  const std::size_t LastSeparator = Path.rfind(kStoredSeparator);
  return LastSeparator == std::string::npos ? "" : Path.substr(0, LastSeparator + 1);
}

std::string ExtractStoredFileName(const std::string& Path) {
  const std::size_t LastSeparator = Path.rfind(kStoredSeparator);
  return LastSeparator == std::string::npos ? Path : Path.substr(LastSeparator + 1);
}

std::string ShortenPath(const std::string& Path, std::size_t MaxLength) {
  return detail::ShortenPathWith(Path, MaxLength, kStoredSeparator, AddTrailingBackslash(ExtractStoredDrive(Path)));
}

}  // namespace zindora
