// The find command of the box program (the main window's "查找" button and the
// floating window's menu): shows the find window, which is made once here
// and kept for the whole run.
//
//   TFindCommand Find(Windows.Main, Windows.FrmMin);  // before the translation
#pragma once

#include <QObject>

#include "find/find_window.h"
#include "main_window/floating_window.h"
#include "main_window/main_window.h"

namespace zindora::desktop {

class TFindCommand : public QObject {
  Q_OBJECT

 public:
  TFindCommand(TBoxSession& Session, TMain& Main, TFrmMin& FloatingWindow);

  [[nodiscard]] TFrmFind& Window() { return FFrmFind; }

  // Shows the window beside the others, without blocking them.
  void ShowWindow();

 private:
  TFrmFind FFrmFind;
};

}  // namespace zindora::desktop
