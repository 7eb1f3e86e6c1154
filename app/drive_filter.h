// The drive view's filter over the file system model: the box file is never
// listed (the drive list shows hidden files, and the box is one).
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
