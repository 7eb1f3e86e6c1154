// The folder placeholders of the self-extractor's settings and the Linux
// folders they stand for (each with a trailing "/"):
//   <TD>  a new folder of this run below the temporary folder ($TMPDIR, else
//         /tmp) that only this user can enter: nobody can plant a file there
//         beforehand, as they could in the shared folder itself
//   <WD>  the Windows folder: the user's settings folder ($XDG_CONFIG_HOME, else ~/.config)
//   <SD>  the system folder: the user's library folder (~/.local/lib)
//   <PF>  the program files folder: the user's program folder (~/.local/opt)
//   <AD>  the folder the files were extracted to (command line and arguments only)
// The user's own folders stand in for the system-wide ones, which an
// extractor run by a user could not write to.
#pragma once

#include <string>

namespace zindora::sfx {

struct TPlaceholderFolders {
  std::string Temporary;  // empty until MakePrivateTempFolder made it
  std::string Windows;
  std::string System;
  std::string ProgramFiles;
  std::string Extracted;  // empty until the files are extracted
};

// The folders for the current user and environment; "<TD>" is left to
// MakePrivateTempFolder, so that a run that does not use it makes none.
[[nodiscard]] TPlaceholderFolders UserPlaceholderFolders();

// Makes a new folder "zindora-sfx-XXXXXX" (mode 0700) below the temporary
// folder and answers it with a trailing "/". It stays after the run, with
// the files extracted into it. Raises std::runtime_error naming the folder
// when it cannot be made.
[[nodiscard]] std::string MakePrivateTempFolder();

// Text with every placeholder replaced by its folder; "<TD>" and "<AD>" only
// when their folders are set. Placeholders are matched as written, in capitals.
[[nodiscard]] std::string ExpandPlaceholders(const std::string& Text, const TPlaceholderFolders& Folders);

// A Windows-style path from the settings ("\" separators) in native form.
[[nodiscard]] std::string NativeSeparators(std::string Path);

}  // namespace zindora::sfx
