/*
 * Splits an archive path into mount point, folder, base name and extension, and rebuilds each
 * segment's file name from those parts. The base name drops any "-digits" suffix, so every segment
 * of one archive gives the same parts.
 */
#include "engine/archive_name.h"

#include <cctype>
#include <cstdio>

#include "support/drives.h"
#include "support/native_path.h"

namespace zindora {

namespace {

// Removes "-" plus a trailing run of digits, or a lone trailing "-".
std::string StripSegmentSuffix(const std::string& Name) {
  // Walks back over trailing digits and strips them only if a dash precedes them: "backup-007"
  // gives "backup", but "backup7" stays unchanged.
  std::size_t End = Name.size();
  while (End > 0 && std::isdigit(static_cast<unsigned char>(Name[End - 1]))) --End;
  if (End > 0 && Name[End - 1] == '-') return Name.substr(0, End - 1);
  return Name;
}

}  // namespace

TArchiveNameParts SplitArchiveName(const std::string& FileName) {
  TArchiveNameParts Parts;
  std::string Directory = ExtractFolder(FileName);
  if (!Directory.empty() && Directory.front() == kNativeSeparator) {
    const std::string MountPoint = MountPointOf(Directory);
    // Only a textual prefix can be split off; a mount reached through a link is not.
    if (!MountPoint.empty() && Directory.compare(0, MountPoint.size(), MountPoint) == 0 &&
        Directory.size() > MountPoint.size() && Directory[MountPoint.size()] == kNativeSeparator) {
      // The mount point goes into Drive and leaves Folder, so that Drive + Folder rebuilds the
      // directory.
      Parts.Drive = MountPoint;
      Directory.erase(0, MountPoint.size());
    }
  }
  Parts.Folder = Directory;
  const std::string Name = ExtractFileName(FileName);
  Parts.Extension = ExtractFileExtension(Name);
  Parts.BaseName = StripSegmentSuffix(Name.substr(0, Name.size() - Parts.Extension.size()));
  return Parts;
}

std::string SegmentFileName(const TArchiveNameParts& Parts, std::uint32_t Segment) {
  // Segments 0 and 1 both map to the first segment's own name and extension.
  if (Segment <= 1) return Parts.Drive + Parts.Folder + Parts.BaseName + Parts.Extension;
  char Number[16];
  // "%03u" pads to at least three digits, so segment 2 becomes "002"; sixteen bytes hold any
  // 32-bit value.
  std::snprintf(Number, sizeof Number, "%03u", Segment);
  return Parts.Drive + Parts.Folder + Parts.BaseName + "-" + Number + ".diz";
}

}  // namespace zindora
