// A list of the file system without the box file: the drive view's and the
// Add dialog's (they show hidden files, and the box is one; it is never
// offered to be opened, moved or added to itself).
#pragma once

#include <QSortFilterProxyModel>

class QFileSystemModel;

namespace zindora::app {

class TDriveListFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TDriveListFilter(QFileSystemModel& Source, QObject* Parent = nullptr);

 protected:
  [[nodiscard]] bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;

 private:
  QFileSystemModel& FSource;
};

}  // namespace zindora::app
