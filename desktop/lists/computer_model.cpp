/*
 * Lists the places a user can browse from the computer level. The home folder comes first, then
 * every mounted volume that is valid, ready and backed by a disk, each with a name, icon and free
 * space. FactsOf reduces a volume to plain facts, and IsUserVolume judges from those facts alone.
 * Reload rebuilds the whole list inside one model reset.
 */
#include "lists/computer_model.h"

#include <QDir>
#include <QFileIconProvider>
#include <QStorageInfo>

#include <algorithm>
#include <array>

#include "lists/drive_filter.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// File systems the kernel or a service keeps in memory, not on a disk.
constexpr std::array<const char*, 22> kPseudoFileSystems = {
    "proc",      "sysfs",  "devtmpfs",    "devpts",   "tmpfs",      "ramfs",    "cgroup",  "cgroup2",
    "pstore",    "bpf",    "debugfs",     "tracefs",  "securityfs", "configfs", "fusectl", "mqueue",
    "hugetlbfs", "autofs", "binfmt_misc", "efivarfs", "nsfs",       "overlay"};

bool IsPseudoFileSystem(const QByteArray& Type) {
  // FUSE helpers of the desktop (gvfsd-fuse, portals) show no disk either;
  // fuseblk is a real disk (NTFS, exFAT).
  if (Type.startsWith("fuse.") || Type == "fuse") return true;
  // Types must match exactly, so "cgroup2" is listed apart from "cgroup".
  return std::any_of(kPseudoFileSystems.begin(), kPseudoFileSystems.end(),
                     [&Type](const char* Pseudo) { return Type == Pseudo; });
}

// A read-only package image: a snap or a squashfs file mounted on a loop device.
bool IsPackageImage(const TVolumeFacts& Volume) {
  // A loop device counts as a package image only when read-only, so a writable image mounted on a
  // loop still shows.
  return Volume.ReadOnly &&
         (Volume.FileSystemType == "squashfs" || Volume.Device.startsWith(QStringLiteral("/dev/loop")));
}

QString WithoutTrailingSlash(const QString& Folder) {
  // Mount roots may end in "/"; trimming lets them compare with the home path, while "/" itself
  // stays whole.
  return Folder.size() > 1 && Folder.endsWith('/') ? Folder.chopped(1) : Folder;
}

}  // namespace

TVolumeFacts FactsOf(const QStorageInfo& Volume) {
  // Validity and readiness are folded into one flag, since IsUserVolume needs both.
  return {Volume.rootPath(), QString::fromLocal8Bit(Volume.device()), Volume.fileSystemType(), Volume.isReadOnly(),
          Volume.isValid() && Volume.isReady()};
}

bool IsUserVolume(const TVolumeFacts& Volume) {
  if (!Volume.ValidAndReady) return false;
  // The root file system is shown whatever its type, even an overlay.
  if (Volume.RootPath == QStringLiteral("/")) return true;
  return !IsPseudoFileSystem(Volume.FileSystemType) && !IsPackageImage(Volume);
}

TComputerModel::TComputerModel(QObject* Parent) : QAbstractTableModel(Parent) { Reload(); }

void TComputerModel::Reload() {
  beginResetModel();
  FPlaces.clear();
  const QFileIconProvider Icons;
  const QString Home = QDir::homePath();
  // Home's free space is that of the volume holding it.
  FPlaces.push_back({Home, QDir::toNativeSeparators(Home), Icons.icon(QFileIconProvider::Folder),
                     QStorageInfo(Home).bytesAvailable()});
  for (const QStorageInfo& Volume : QStorageInfo::mountedVolumes()) {
    if (!IsUserVolume(FactsOf(Volume))) continue;
    const QString Folder = WithoutTrailingSlash(Volume.rootPath());
    // A volume mounted exactly at the home folder is skipped, since home is already listed.
    if (Folder == Home) continue;
    FPlaces.push_back({Folder, Volume.displayName(), Icons.icon(QFileIconProvider::Drive), Volume.bytesAvailable()});
  }
  endResetModel();
}

QString TComputerModel::FolderAt(const QModelIndex& Index) const {
  // An invalid or out-of-range index gives an empty path.
  return Index.isValid() && Index.row() < rowCount() ? FPlaces[static_cast<std::size_t>(Index.row())].Folder
                                                     : QString();
}

int TComputerModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FPlaces.size());
}

int TComputerModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : ccCount; }

QVariant TComputerModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= rowCount()) return {};
  const TPlace& Place = FPlaces[static_cast<std::size_t>(Index.row())];
  // FolderRole is answered for any column.
  if (Role == FolderRole) return Place.Folder;
  if (Index.column() == ccName) {
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) return Place.Name;
    if (Role == Qt::DecorationRole) return Place.Icon;
    if (Role == Qt::ToolTipRole) return QDir::toNativeSeparators(Place.Folder);
  } else if (Index.column() == ccFreeSpace) {
    // A negative free size leaves the cell blank.
    if (Role == Qt::DisplayRole && Place.FreeBytes >= 0) return FormatSize(Place.FreeBytes);
    if (Role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant TComputerModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  if (Section == ccName) return TextById(kDriveNameHeader);
  if (Section == ccFreeSpace) return TextById(kFreeSpaceHeader);
  return {};
}

}  // namespace zindora::desktop
