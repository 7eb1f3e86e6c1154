// The file system without the box file, for the drive view and the Add
// dialog: the box is never listed (the lists show hidden files, and the box
// is one), so it is never offered to be opened, moved or added to itself.
// Its column captions come from the text table, and sizes and dates read as
// the box list's do ("39 Mb", "2026/12/13 21:54:44"), so the drive speaks the
// program's language.
#pragma once

#include <QSortFilterProxyModel>

class QFileSystemModel;

namespace zindora::desktop {

// Captions of the drive's columns: name, size, type, date; the computer
// level's name and free space.
inline constexpr int kDriveNameHeader = 3020;
inline constexpr int kFreeSpaceHeader = 3024;

class TDriveListFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TDriveListFilter(QFileSystemModel& Source, QObject* Parent = nullptr);

  [[nodiscard]] QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  [[nodiscard]] QVariant data(const QModelIndex& Index, int Role) const override;

 protected:
  [[nodiscard]] bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;

 private:
  QFileSystemModel& FSource;
};

}  // namespace zindora::desktop
