// Clicking items of a list as the desktop delivers the clicks.
#pragma once

#include <QAbstractItemView>
#include <QTest>

// A double click at Index's place in View: press and release, then the
// second press as a double click, and its release.
inline void DoubleClick(QAbstractItemView& View, const QModelIndex& Index) {
  const QPoint Centre = View.visualRect(Index).center();
  QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, Centre);
  QTest::mouseDClick(View.viewport(), Qt::LeftButton, {}, Centre);
  QTest::mouseRelease(View.viewport(), Qt::LeftButton, {}, Centre);
}
