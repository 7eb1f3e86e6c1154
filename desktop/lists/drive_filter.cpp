/*
 * Wraps a file system model for the drive lists. It hides entries whose name equals kBoxFileName,
 * gives the first four columns translated headers, and shows sizes and dates in the program's own
 * formats.
 */
#include "lists/drive_filter.h"

#include <QFileSystemModel>

#include "lists/folder_tree.h"
#include "session/box_session.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

TDriveListFilter::TDriveListFilter(QFileSystemModel& Source, QObject* Parent)
    : QSortFilterProxyModel(Parent), FSource(Source) {
  setSourceModel(&Source);
}

bool TDriveListFilter::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
  // Rows are hidden by name alone, in any folder.
  return FSource.fileName(FSource.index(SourceRow, 0, SourceParent)) != QString::fromUtf16(kBoxFileName);
}

QVariant TDriveListFilter::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  constexpr int kColumns = 4;
  if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < kColumns)
    return TextById(kDriveNameHeader + Section);
  return QSortFilterProxyModel::headerData(Section, Orientation, Role);
}

QVariant TDriveListFilter::data(const QModelIndex& Index, int Role) const {
  constexpr int kSizeColumn = 1;
  constexpr int kDateColumn = 3;
  if (Role != Qt::DisplayRole || (Index.column() != kSizeColumn && Index.column() != kDateColumn))
    return QSortFilterProxyModel::data(Index, Role);
  const QModelIndex Source = mapToSource(Index);
  if (Index.column() == kDateColumn) return DateText(FSource.lastModified(Source));
  // Folders get a blank size instead of the source model's text.
  return FSource.isDir(Source) ? QString() : FormatSize(FSource.size(Source));
}

}  // namespace zindora::desktop
