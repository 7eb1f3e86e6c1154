// The process's private temporary folder and exclusively created files in it.
//
// Temporary copies may hold plaintext of encrypted files, so they live in a
// folder only this user can enter (mode 0700), created once per process below
// the system temporary folder as "zindora-<pid>-XXXXXX", and are created with
// O_EXCL | O_NOFOLLOW and mode 0600. The folder and whatever is left in it are
// removed when the process ends normally; a process that crashed or was
// killed leaves its folder behind, and the next start removes it:
//
//   int main() { zindora::RemoveStaleTempFolders(); ... }
#pragma once

#include <string>

namespace zindora {

// The private folder with a trailing "/"; created on first use. Raises
// std::runtime_error naming the folder when it cannot be created.
[[nodiscard]] const std::string& PrivateTempFolder();

// Creates FileName exclusively (never through a link) with mode 0600; false
// when it exists already or cannot be created (errno says which).
[[nodiscard]] bool CreateExclusiveFile(const std::string& FileName);

// Removes the private folders that processes of this user left in the
// system temporary folder when they ended without removing them (their
// process no longer runs). Links are never followed. Answers how many
// folders were removed.
int RemoveStaleTempFolders();

// True while a process with this id runs, or may run (it cannot be
// signalled by this user): what is named after it is then left alone.
[[nodiscard]] bool IsProcessRunning(long ProcessId);

}  // namespace zindora
