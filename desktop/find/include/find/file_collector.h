// TFileCollector: finds files by name below a folder, the way the find window
// searches the drive. Each folder hands over its matching files first, then
// the walk descends into every sub-folder; both in alphabetical order without
// regard to letter case. Hidden files count as files; folders never match. A
// mask holding ";" is split there, and each part gets a full walk of its own.
// Names are matched by the C library's fnmatch, as the shell matches them:
// on the name's bytes (a name that is not valid UTF-8 still matches),
// case-sensitive like the file system, and a "*" may stand for a leading dot,
// so hidden files are found.
//
// Symbolic links to folders are not followed (no loop can keep the walk
// going), and a folder that cannot be read is passed over.
//
//   TFileCollector FileCol;
//   FileCol.InitialDirectory = "/media/stick/";
//   FileCol.FileMask = "*.txt;*.doc";
//   FileCol.OnFileFound = [](const std::string& Path, bool& Continue) { ... };
//   FileCol.Execute();
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zindora::desktop {

class TFileCollector {
 public:
  std::string InitialDirectory;
  std::string FileMask;
  bool DoSubDirectories = true;
  // The full path of each file found; clearing Continue ends the walk.
  std::function<void(const std::string& Path, bool& Continue)> OnFileFound;
  // Called as the walk enters each folder, where the caller may handle its
  // user's input; clearing Continue ends the walk.
  std::function<void(bool& Continue)> OnFolder;

  // Runs the walks, one per mask; false when the walk was ended early.
  bool Execute();

 private:
  // Walks Folder (a path ending in "/") for Mask; false when ended early.
  bool WalkFolder(const std::string& Folder, const std::string& Mask);
};

// The masks of a ";"-separated list, empty parts left out.
[[nodiscard]] std::vector<std::string> SplitFileMask(const std::string& FileMask);

}  // namespace zindora::desktop
