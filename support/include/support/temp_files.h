// The process's private temporary folder and exclusively created files in it.
//
// Temporary copies may hold plaintext of encrypted files, so they live in a
// folder only this user can enter (mode 0700), created once per process below
// the system temporary folder, and are created with O_EXCL | O_NOFOLLOW and
// mode 0600.
#pragma once

#include <string>

namespace zindora {

// The private folder with a trailing "/"; created on first use. Raises
// std::runtime_error naming the folder when it cannot be created.
[[nodiscard]] const std::string& PrivateTempFolder();

// Creates FileName exclusively (never through a link) with mode 0600; false
// when it exists already or cannot be created.
[[nodiscard]] bool CreateExclusiveFile(const std::string& FileName);

}  // namespace zindora
