// Archive file names and the names of their segment files.
//
// A name splits into Drive (the mount point of the volume that holds it,
// without a trailing "/", empty for the root file system or a relative
// name), Folder (the rest of the directory, with its trailing "/"), BaseName
// and Extension; Drive + Folder + BaseName + Extension is the first segment.
// A trailing "-" followed by digits is not part of the base name, so
// "data-7.diz" belongs to the archive whose first segment is "data.diz".
#pragma once

#include <cstdint>
#include <string>

namespace zindora {

struct TArchiveNameParts {
  std::string Drive;
  std::string Folder;
  std::string BaseName;
  std::string Extension;
};

[[nodiscard]] TArchiveNameParts SplitArchiveName(const std::string& FileName);

// Segment 1: Drive + Folder + BaseName + Extension; segment n >= 2:
// Drive + Folder + BaseName + "-" + n (at least three digits) + ".diz".
[[nodiscard]] std::string SegmentFileName(const TArchiveNameParts& Parts, std::uint32_t Segment);

}  // namespace zindora
