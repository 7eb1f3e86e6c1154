// How a native path becomes the stored name of an archive entry. Native
// paths use "/", stored names "\"; this is the one place where adding turns
// the one into the other.
#pragma once

#include <string>

#include "engine/archive_types.h"
#include "support/name_encoding.h"

namespace zindora::detail {

// The absolute, lexically normal form of Path ("." and ".." components
// resolved, a trailing "/" kept); empty for an empty Path.
[[nodiscard]] std::string AbsoluteNativePath(const std::string& Path);

// The native path under which Path is stored. BaseFolder is the folder
// being walked, absolute with a trailing "/", or empty outside a walk:
// - psNone: the file name alone;
// - psWhole: Path unchanged;
// - psRelative: outside a walk the file name alone; inside one the path
//   below BaseFolder, or below BaseFolder's parent with
//   IncludeStartingDirectory, so that names start with the walked folder's
//   own name. The root folder has no name to include.
[[nodiscard]] std::string StoredPathOf(const std::string& Path, const std::string& BaseFolder, TPathStorage PathStorage,
                                       bool IncludeStartingDirectory);

// The stored name of a native path: "/" becomes "\" and the text is encoded
// with Encoding. Raises ENameConversionError when the name has no form in
// Encoding's code page.
[[nodiscard]] std::string NativeToStoredName(const std::string& NativePath, const TNameEncoding& Encoding);

}  // namespace zindora::detail
