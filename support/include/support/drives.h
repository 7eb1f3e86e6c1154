// Volumes. POSIX has no drive letters: a "drive" is the mount point of a
// mounted volume, named by an absolute path; the empty name stands for the
// root file system.
#pragma once

#include <stdexcept>
#include <string>

namespace zindora {

// Raised for a drive name that is not an absolute path.
class EInvalidDrive : public std::invalid_argument {
 public:
  EInvalidDrive() : std::invalid_argument("Not a valid drive ID") {}
};

// True when Drive is mounted and reports a size (a medium is present).
// Raises EInvalidDrive unless Drive is empty or an absolute path.
[[nodiscard]] bool DiskInDrive(const std::string& Drive);

// True when Path is the mount point of a mounted volume.
[[nodiscard]] bool IsMountPoint(const std::string& Path);

// The mount point of the volume holding Path, without a trailing "/"
// (empty for the root file system). Path need not exist yet: its nearest
// existing ancestor decides.
[[nodiscard]] std::string MountPointOf(const std::string& Path);

// True when the block device under Drive reports itself removable or sits
// on a USB bus; false for anything else, including unknown volumes.
[[nodiscard]] bool IsRemovableVolume(const std::string& Drive);

struct TDiskSpace {
  double TotalBytes = -1;
  double FreeBytes = -1;  // available to the calling user
};
// Both values are -1 when the query fails.
[[nodiscard]] TDiskSpace DiskSpace(const std::string& RootPath);

}  // namespace zindora
