// Helpers for stored names: paths as archives keep them, with "\" separators,
// optional drive letter ("C:") or network prefix ("\\server\share").
// native_path.h has the same helpers for the platform's own paths.
#pragma once

#include <string>

namespace zindora {

inline constexpr char kStoredSeparator = '\\';

// Appends "\" unless Path is empty or already ends with one.
[[nodiscard]] std::string AddTrailingBackslash(const std::string& Path);
// Removes one final "\" if present.
[[nodiscard]] std::string RemoveTrailingBackslash(const std::string& Path);

// "C:" of "C:\a\b", "\\server\share" of "\\server\share\a"; empty otherwise.
[[nodiscard]] std::string ExtractStoredDrive(const std::string& Path);
// The text up to and including the last "\" (empty when there is none).
[[nodiscard]] std::string ExtractStoredFolder(const std::string& Path);
// The text after the last "\".
[[nodiscard]] std::string ExtractStoredFileName(const std::string& Path);

// Display form of Path shorter than MaxLength characters where possible:
// middle folders are replaced by "...\" (dialogs use MaxLength 50).
[[nodiscard]] std::string ShortenPath(const std::string& Path, std::size_t MaxLength);

}  // namespace zindora
