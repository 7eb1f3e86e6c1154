#include "lists/work_hold.h"

namespace zindora::desktop {

// The window's focus widget, not the application's: a hidden or inactive
// window's list gets the keyboard when the window is activated.
void TWorkHold::Hold(QWidget& Widget) {
  QWidget* Focus = Widget.window()->focusWidget();
  FWidget = &Widget;
  FFocus = Focus != nullptr && (Focus == &Widget || Widget.isAncestorOf(Focus)) ? Focus : nullptr;
  Widget.setEnabled(false);
  FFocusWhileHeld = Widget.window()->focusWidget();
}

void TWorkHold::Release() {
  if (FWidget == nullptr) return;
  FWidget->setEnabled(true);
  if (FFocus != nullptr && FWidget->window()->focusWidget() == FFocusWhileHeld && FFocus->isEnabled())
    FFocus->setFocus(Qt::OtherFocusReason);
  FWidget = nullptr;
  FFocus = nullptr;
  FFocusWhileHeld = nullptr;
}

}  // namespace zindora::desktop
