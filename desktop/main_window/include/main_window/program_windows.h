// Every window of the box program, created once at start in a fixed order
// (the main window first, so it is the application's main window) and kept
// for the whole run; the menus that open one window from another are wired
// here. The main window starts hidden; Start shows the floating window.
//
//   TProgramWindows Windows;
//   Windows.Start();
#pragma once

#include <QString>

#include "main_window/about_box.h"
#include "main_window/floating_window.h"
#include "main_window/help_window.h"
#include "main_window/main_window.h"
#include "main_window/progress_window.h"
#include "session/crypt_key_prompt.h"

namespace zindora::desktop {

class TProgramWindows {
 public:
  // Session holds the box the windows show, and outlives them.
  explicit TProgramWindows(TBoxSession& Session);

  void Start();

  // "main=visible floating=visible": which of the two windows a user sees
  // (the answer the single-instance socket gives).
  [[nodiscard]] QString VisibilityReport() const;

  // Members are created in this order and destroyed in the reverse one.
  TMain Main;
  TAboutBox AboutBox;
  TEnterCryptKey EnterCryptKey;
  TFrmMin FrmMin;
  TFrmPross FrmPross;
  TFrmHelp FrmHelp;
};

}  // namespace zindora::desktop
