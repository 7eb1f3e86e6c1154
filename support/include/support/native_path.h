// Helpers for native (POSIX) paths and folders; stored_path.h has the
// equivalents for stored "\" names.
#pragma once

#include <string>

namespace zindora {

inline constexpr char kNativeSeparator = '/';

// Appends "/" unless Path is empty or already ends with one.
[[nodiscard]] std::string AddTrailingSlash(const std::string& Path);
// Removes one final "/" if present (the root "/" stays).
[[nodiscard]] std::string RemoveTrailingSlash(const std::string& Path);
// Folder + Name with exactly one "/" between them.
[[nodiscard]] std::string JoinPath(const std::string& Folder, const std::string& Name);
// The text up to and including the last "/" (empty when there is none).
[[nodiscard]] std::string ExtractFolder(const std::string& Path);
// The text after the last "/".
[[nodiscard]] std::string ExtractFileName(const std::string& Path);
// The extension of the file name part, with its dot ("" when none).
[[nodiscard]] std::string ExtractFileExtension(const std::string& Path);

// Display form of a native path shorter than MaxLength characters where
// possible: middle folders are replaced by ".../"; the leading "/" stays.
[[nodiscard]] std::string ShortenNativePath(const std::string& Path, std::size_t MaxLength);

// True when Path exists and is a directory (a link to one counts).
[[nodiscard]] bool FolderExists(const std::string& Path);
// Creates Path and the parents it lacks, one level after the other (no
// recursion: a path may hold thousands of levels). Returns 0, or the errno
// of the first level that could not be made: callers that go on to use the
// folder report that reason rather than the folder's absence.
int CreateFolders(const std::string& Path);

// True when the file name's extension is ".exe" in any case.
[[nodiscard]] bool IsExeFile(const std::string& FileName);
// The system temporary folder ($TMPDIR, else "/tmp") with a trailing "/".
[[nodiscard]] std::string TempFolder();

}  // namespace zindora
