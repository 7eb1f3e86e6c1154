// Folder listings for the folder walks of the archive component (adding a
// folder, summing a folder's size).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zindora::detail {

enum class TFolderEntryKind {
  File,    // a regular file, also one reached through a symbolic link
  Folder,  // a real folder; a link to one is not followed, so walks cannot loop
  Other,   // devices, pipes, sockets, links to folders, dangling links
};

struct TFolderEntry {
  std::string Name;
  TFolderEntryKind Kind;
  // The identity of the file or folder (the one a link leads to).
  dev_t Device = 0;
  ino_t Inode = 0;
};

// The entries of Folder except "." and "..", sorted by name so that walks
// are reproducible. False when the folder cannot be read.
[[nodiscard]] bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries);

// True when Name matches the walk pattern Filter; "*.*" and "*" match every
// name, as they do on the system the archives come from.
[[nodiscard]] bool MatchesFilter(const std::string& Name, const std::string& Filter);

}  // namespace zindora::detail
