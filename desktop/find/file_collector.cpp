#include "find/file_collector.h"

#include <fnmatch.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace zindora::desktop {

namespace {

namespace fs = std::filesystem;

struct TFolderContent {
  std::vector<std::string> Files;
  std::vector<std::string> Folders;
};

// Alphabetical without regard to case; names that differ in case only keep
// a fixed order by their bytes.
void SortNames(std::vector<std::string>& Names) {
  std::vector<std::pair<QString, std::string>> Keyed;
  Keyed.reserve(Names.size());
  for (std::string& Name : Names)
    Keyed.emplace_back(QFile::decodeName(QByteArray::fromStdString(Name)).toCaseFolded(), std::move(Name));
  std::sort(Keyed.begin(), Keyed.end());
  Names.clear();
  for (auto& [Key, Name] : Keyed) Names.push_back(std::move(Name));
}

// The names in Folder: its files (anything that is not a folder, links to
// files included) and the sub-folders it really holds (links to folders are
// neither). An unreadable folder, or one that vanished, holds nothing.
TFolderContent ReadFolder(const std::string& Folder) {
  TFolderContent Content;
  std::error_code Error;
  for (fs::directory_iterator Entries(Folder, Error), End; !Error && Entries != End; Entries.increment(Error)) {
    const fs::directory_entry& Entry = *Entries;
    std::error_code Ignored;
    const bool Link = Entry.is_symlink(Ignored);
    const bool IsFolder = Entry.is_directory(Ignored);
    std::string Name = Entry.path().filename().string();
    if (!IsFolder)
      Content.Files.push_back(std::move(Name));
    else if (!Link)
      Content.Folders.push_back(std::move(Name));
  }
  SortNames(Content.Files);
  SortNames(Content.Folders);
  return Content;
}

}  // namespace

std::vector<std::string> SplitFileMask(const std::string& FileMask) {
  std::vector<std::string> Masks;
  std::size_t Start = 0;
  while (Start <= FileMask.size()) {
    const std::size_t End = std::min(FileMask.find(';', Start), FileMask.size());
    if (End > Start) Masks.push_back(FileMask.substr(Start, End - Start));
    Start = End + 1;
  }
  return Masks;
}

bool TFileCollector::Execute() {
  if (InitialDirectory.empty()) return true;
  std::string Start = InitialDirectory;
  if (Start.back() != '/') Start += '/';
  for (const std::string& Mask : SplitFileMask(FileMask))
    if (!WalkFolder(Start, Mask)) return false;
  return true;
}

bool TFileCollector::WalkFolder(const std::string& Folder, const std::string& Mask) {
  bool Continue = true;
  if (OnFolder) OnFolder(Continue);
  if (!Continue) return false;
  const TFolderContent Content = ReadFolder(Folder);
  for (const std::string& Name : Content.Files) {
    if (fnmatch(Mask.c_str(), Name.c_str(), 0) != 0) continue;
    if (OnFileFound) OnFileFound(Folder + Name, Continue);
    if (!Continue) return false;
  }
  if (!DoSubDirectories) return true;
  for (const std::string& Name : Content.Folders)
    if (!WalkFolder(Folder + Name + '/', Mask)) return false;
  return true;
}

}  // namespace zindora::desktop
