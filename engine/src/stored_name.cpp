#include "stored_name.h"

#include <algorithm>
#include <filesystem>

#include "support/native_path.h"
#include "support/stored_path.h"

namespace zindora::detail {

std::string AbsoluteNativePath(const std::string& Path) {
  if (Path.empty()) return Path;
  return std::filesystem::absolute(std::filesystem::path(Path)).lexically_normal().string();
}

std::string StoredPathOf(const std::string& Path, const std::string& BaseFolder, TPathStorage PathStorage,
                         bool IncludeStartingDirectory) {
  switch (PathStorage) {
    case psNone:
      return ExtractFileName(Path);
    case psWhole:
      return Path;
    case psRelative:
      break;
  }
  if (BaseFolder.empty()) return ExtractFileName(Path);
  std::string Base = BaseFolder;
  // The parent of the walked folder; "/" stays itself.
  if (IncludeStartingDirectory) Base = ExtractFolder(RemoveTrailingSlash(Base));
  return Path.starts_with(Base) ? Path.substr(Base.size()) : Path;
}

std::string NativeToStoredName(const std::string& NativePath, const TNameEncoding& Encoding) {
  // UTF-8 never has a "/" byte inside a character, so the bytes can be swapped before encoding.
  std::string Name = NativePath;
  std::replace(Name.begin(), Name.end(), kNativeSeparator, kStoredSeparator);
  return Encoding.ToStored(Name);
}

}  // namespace zindora::detail
