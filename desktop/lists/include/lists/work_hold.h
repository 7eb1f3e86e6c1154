// A widget disabled while the box works on it (a listing, an operation) and
// enabled again afterwards. Disabling the widget that holds the keyboard
// focus sends the focus elsewhere, and enabling it does not bring it back:
// the hold gives it back, so arrows, typing and Enter go on working in the
// list without a click. A focus the user moved meanwhile stays where it is.
//
//   TWorkHold Hold;
//   Hold.Hold(Main);      // disabled
//   ...                   // the work, which may let events through
//   Hold.Release();       // enabled, the focus back in the list
#pragma once

#include <QPointer>
#include <QWidget>

namespace zindora::desktop {

class TWorkHold {
 public:
  // Disables Widget, noting the focus it held (on itself or a child).
  void Hold(QWidget& Widget);
  // Enables the held widget again and gives the focus back to the widget
  // that had it, when that still can take it and the focus has not moved
  // since the hold began. Nothing when nothing is held.
  void Release();

 private:
  QPointer<QWidget> FWidget;
  QPointer<QWidget> FFocus;
  QPointer<QWidget> FFocusWhileHeld;
};

}  // namespace zindora::desktop
