// The drive view's top level, "我的电脑\": the user's home folder first, then
// every volume a user keeps files on, each with its free space. Pseudo file
// systems (proc, tmpfs, cgroup...) and read-only images mounted from loop
// devices (snap and squashfs packages) are left out.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QStorageInfo;

namespace zindora::desktop {

// What decides whether a mounted volume is listed.
struct TVolumeFacts {
  QString RootPath;
  QString Device;
  QByteArray FileSystemType;
  bool ReadOnly = false;
  bool ValidAndReady = true;
};

[[nodiscard]] TVolumeFacts FactsOf(const QStorageInfo& Volume);
// True for a ready volume of a real file system; the root file system always.
[[nodiscard]] bool IsUserVolume(const TVolumeFacts& Volume);

enum TComputerColumn : int { ccName, ccFreeSpace, ccCount };

class TComputerModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The folder a row leads to.
  static constexpr int FolderRole = Qt::UserRole;

  explicit TComputerModel(QObject* Parent = nullptr);

  // Reads the mounted volumes again.
  void Reload();
  // The folder of the row Index, or "" for none.
  [[nodiscard]] QString FolderAt(const QModelIndex& Index) const;

  [[nodiscard]] int rowCount(const QModelIndex& Parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& Parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& Index, int Role) const override;
  [[nodiscard]] QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

 private:
  struct TPlace {
    QString Folder;
    QString Name;
    QIcon Icon;
    std::int64_t FreeBytes;
  };
  std::vector<TPlace> FPlaces;
};

}  // namespace zindora::desktop
