/*
 * Answers questions about mounted filesystems using /proc/self/mountinfo, sysfs and statvfs, where
 * an empty drive string means the root "/". MountPointOf canonicalises a path and picks the
 * longest mount point that contains it. IsRemovableVolume follows the path's device number into
 * /sys/dev/block.
 */
#include "support/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <fstream>
#include <sstream>
#include <vector>

#include "support/native_path.h"

namespace zindora {

namespace {

std::string RootOf(const std::string& Drive) { return Drive.empty() ? "/" : Drive; }

// Undoes the octal escapes (\040 for a space) of /proc/self/mountinfo.
std::string UnescapeMountField(const std::string& Field) {
  // A backslash too near the end to hold three digits is copied as is.
  std::string Result;
  for (std::size_t Index = 0; Index < Field.size(); ++Index) {
    if (Field[Index] == '\\' && Index + 3 < Field.size()) {
      Result += static_cast<char>(std::stoi(Field.substr(Index + 1, 3), nullptr, 8));
      Index += 3;
    } else {
      Result += Field[Index];
    }
  }
  return Result;
}

// The mount point is the fifth field of each line. Shorter lines are skipped, and an unreadable
// file gives an empty list.
std::vector<std::string> MountPoints() {
  std::vector<std::string> Points;
  std::ifstream MountInfo("/proc/self/mountinfo");
  std::string Line;
  while (std::getline(MountInfo, Line)) {
    std::istringstream Fields(Line);
    std::string Id, Parent, Device, Root, MountPoint;
    if (Fields >> Id >> Parent >> Device >> Root >> MountPoint) Points.push_back(UnescapeMountField(MountPoint));
  }
  return Points;
}

// Resolves links and "..", walking up to the nearest existing ancestor.
std::string CanonicalExistingPath(std::string Path) {
  // When no ancestor resolves, the result is "/".
  while (!Path.empty()) {
    char Resolved[PATH_MAX];
    if (::realpath(Path.c_str(), Resolved) != nullptr) return Resolved;
    const std::string Parent = RemoveTrailingSlash(ExtractFolder(RemoveTrailingSlash(Path)));
    if (Parent == Path) break;
    Path = Parent;
  }
  return "/";
}

// The prefix must end at a separator: "/mnt/ab" is not inside "/mnt/a", but "/mnt/a" and
// "/mnt/a/b" are.
bool IsInside(const std::string& Path, const std::string& Folder) {
  if (Folder == "/") return true;
  return Path.compare(0, Folder.size(), Folder) == 0 && (Path.size() == Folder.size() || Path[Folder.size()] == '/');
}

}  // namespace

bool IsMountPoint(const std::string& Path) {
  char Resolved[PATH_MAX];
  if (::realpath(RootOf(Path).c_str(), Resolved) == nullptr) return false;
  for (const std::string& Point : MountPoints())
    if (Point == Resolved) return true;
  return false;
}

// The longest match wins, so a path under a "/home" mount gives "/home" rather than "/". A path
// that only the root contains gives an empty string.
std::string MountPointOf(const std::string& Path) {
  const std::string Canonical = CanonicalExistingPath(Path.empty() ? "/" : Path);
  std::string Best = "/";
  for (const std::string& Point : MountPoints())
    if (IsInside(Canonical, Point) && Point.size() > Best.size()) Best = Point;
  return Best == "/" ? "" : Best;
}

bool IsRemovableVolume(const std::string& Drive) {
  struct stat Info {};
  if (::stat(RootOf(Drive).c_str(), &Info) != 0) return false;
  const std::string DeviceLink =
      "/sys/dev/block/" + std::to_string(major(Info.st_dev)) + ":" + std::to_string(minor(Info.st_dev));
  char Resolved[PATH_MAX];
  if (::realpath(DeviceLink.c_str(), Resolved) == nullptr) return false;
  std::string Device = Resolved;
  // A device under a USB bus in sysfs counts as removable without reading the flag.
  if (Device.find("/usb") != std::string::npos) return true;
  // A partition's removable flag lives on its parent disk.
  if (::access((Device + "/partition").c_str(), F_OK) == 0) Device = RemoveTrailingSlash(ExtractFolder(Device));
  std::ifstream Removable(Device + "/removable");
  char Flag = '0';
  // A missing or unreadable flag file counts as not removable.
  return Removable.get(Flag) && Flag == '1';
}

bool DiskInDrive(const std::string& Drive) {
  // Only an empty drive or an absolute path is accepted.
  if (!Drive.empty() && Drive.front() != '/') throw EInvalidDrive();
  if (!IsMountPoint(Drive)) return false;
  struct statvfs Info {};
  return ::statvfs(RootOf(Drive).c_str(), &Info) == 0 && Info.f_blocks > 0;
}

TDiskSpace DiskSpace(const std::string& RootPath) {
  struct statvfs Info {};
  if (::statvfs(RootOf(RootPath).c_str(), &Info) != 0) return {};
  const auto FragmentSize = static_cast<double>(Info.f_frsize);
  // Gives total and free bytes, where free is what unprivileged users may use (f_bavail): 1000
  // blocks of 4096 bytes give 4096000.
  return {static_cast<double>(Info.f_blocks) * FragmentSize, static_cast<double>(Info.f_bavail) * FragmentSize};
}

}  // namespace zindora
