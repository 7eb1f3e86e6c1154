// Every window of the box program, created once at start in a fixed order
// (the main window first, so it is the application's main window) and kept
// for the whole run; the menus that open one window from another are wired
// here. The main window starts hidden; Start shows the floating window.
//
//   TProgramWindows Windows;
//   Windows.Start();
#pragma once

#include <QString>

#include "app/about_box.h"
#include "app/floating_window.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/progress_window.h"

namespace zindora::app {

class TProgramWindows {
 public:
  // ExeFolder: where the box lives, as TMain takes it.
  explicit TProgramWindows(const QString& ExeFolder = {});

  void Start();

  // "main=visible floating=visible": which of the two windows a user sees
  // (the answer the single-instance socket gives).
  [[nodiscard]] QString VisibilityReport() const;

  // Members are created in this order and destroyed in the reverse one.
  TMain Main;
  TAboutBox AboutBox;
  TFrmMin FrmMin;
  TFrmPross FrmPross;
  TFrmHelp FrmHelp;
};

}  // namespace zindora::app
