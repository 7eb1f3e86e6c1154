// Where the box list stood in each folder of the box: how far it was
// scrolled and which row was current. A folder entered again, or listed
// again after an operation, comes back at the same place, with the keyboard
// on the same row.
//
//   Places.Leave(ListedFolderId, *View);  // before the list changes
//   ... list FolderId ...
//   Places.Return(FolderId, *View);
#pragma once

#include <QHash>
#include <QPoint>
#include <QString>

#include <cstdint>

class QAbstractItemView;

namespace zindora::desktop {

class TListPlaces {
 public:
  // Notes where View stands; it shows the folder FolderId.
  void Leave(std::int32_t FolderId, const QAbstractItemView& View);
  // Puts View, which shows the folder FolderId, where it stood there; at
  // the top when it never showed that folder.
  void Return(std::int32_t FolderId, QAbstractItemView& View) const;
  // The folders are numbered afresh (another archive).
  void Forget() { FPlaces.clear(); }

 private:
  struct TPlace {
    QPoint Scroll;
    // The current row's caption; rows are renumbered by every listing.
    QString Current;
  };
  QHash<std::int32_t, TPlace> FPlaces;
};

}  // namespace zindora::desktop
