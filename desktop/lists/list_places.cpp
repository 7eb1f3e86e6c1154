#include "lists/list_places.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollBar>

namespace zindora::desktop {

void TListPlaces::Leave(std::int32_t FolderId, const QAbstractItemView& View) {
  // An emptied list (the archive read again) has no place to keep.
  if (View.model() == nullptr || View.model()->rowCount(View.rootIndex()) == 0) return;
  const QModelIndex Current = View.currentIndex();
  FPlaces.insert(FolderId, {QPoint(View.horizontalScrollBar()->value(), View.verticalScrollBar()->value()),
                            Current.isValid() ? Current.siblingAtColumn(0).data().toString() : QString()});
}

void TListPlaces::Return(std::int32_t FolderId, QAbstractItemView& View) const {
  const TPlace Place = FPlaces.value(FolderId);
  const QAbstractItemModel& Model = *View.model();
  if (!Place.Current.isEmpty())
    for (int Row = 0; Row < Model.rowCount(View.rootIndex()); ++Row)
      if (const QModelIndex Index = Model.index(Row, 0, View.rootIndex()); Index.data().toString() == Place.Current) {
        View.selectionModel()->setCurrentIndex(Index, QItemSelectionModel::NoUpdate);
        break;
      }
  if (Place.Scroll.isNull()) {
    View.horizontalScrollBar()->setValue(View.horizontalScrollBar()->minimum());
    View.verticalScrollBar()->setValue(View.verticalScrollBar()->minimum());
    return;
  }
  // The scroll range is known once the rows are laid out: a cost paid only
  // for a folder that was scrolled.
  View.doItemsLayout();
  View.horizontalScrollBar()->setValue(Place.Scroll.x());
  View.verticalScrollBar()->setValue(Place.Scroll.y());
}

}  // namespace zindora::desktop
