/*
 * Hides every row of a file-system model whose name equals kBoxFileName, in each folder, and
 * passes all other rows through.
 */
#include "app/drive_filter.h"

#include <QFileSystemModel>

#include "app/folder_tree.h"

namespace zindora::app {

TDriveListFilter::TDriveListFilter(QFileSystemModel& Source, QObject* Parent)
    : QSortFilterProxyModel(Parent), FSource(Source) {
  setSourceModel(&Source);
}

bool TDriveListFilter::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
  // Only the name is compared, so a folder with that name is hidden too.
  return FSource.fileName(FSource.index(SourceRow, 0, SourceParent)) != QString::fromUtf16(kBoxFileName);
}

}  // namespace zindora::app
