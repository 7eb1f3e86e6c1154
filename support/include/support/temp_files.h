// The process's private temporary folder and exclusively created files in it.
//
// Temporary copies may hold plaintext of encrypted files, so they live in a
// folder only this user can enter (mode 0700), created once per process as
// "zindora-<pid>-XXXXXX" below $XDG_RUNTIME_DIR (per user, in memory, gone at
// logout) when it is this user's private folder, else below the system
// temporary folder, and are created with O_EXCL | O_NOFOLLOW and mode 0600.
// The folder and whatever is left in it are removed when the process ends
// normally; a process that crashed or was killed leaves its folder behind,
// and the next start removes it. Either way an opened copy with edits that
// never went back into its box (opened_copy_record.h) stays, for the box
// program to offer back:
//
//   int main() { zindora::RemoveStaleTempFolders(); ... }
#pragma once

#include <string>
#include <vector>

namespace zindora {

// The private folder with a trailing "/"; created on first use. Raises
// std::runtime_error naming the folder when it cannot be created.
[[nodiscard]] const std::string& PrivateTempFolder();

// Where private folders are made, with a trailing "/": $XDG_RUNTIME_DIR when
// it is a real folder (no link) of this user that only this user may enter
// (mode 0700), else the system temporary folder.
[[nodiscard]] std::string PrivateFoldersParent();

// Creates FileName exclusively (never through a link) with mode 0600; false
// when it exists already or cannot be created (errno says which).
[[nodiscard]] bool CreateExclusiveFile(const std::string& FileName);

// Removes the private folders that processes of this user left when they
// ended without removing them (their process no longer runs), below
// $XDG_RUNTIME_DIR and the system temporary folder alike; only the opened
// copies with edits not in their box stay. Links are never followed.
// Answers how many folders were removed whole.
int RemoveStaleTempFolders();

// The folders of opened copies with edits not in their box that processes
// which no longer run left behind (each with a trailing "/").
[[nodiscard]] std::vector<std::string> ChangedCopiesLeftBehind();

// True while a process with this id runs, or may run (it cannot be
// signalled by this user): what is named after it is then left alone.
[[nodiscard]] bool IsProcessRunning(long ProcessId);

}  // namespace zindora
