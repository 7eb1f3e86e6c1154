// The add command with a dialog (the "加入" button, the Actions menu and the
// floating window's menu): the Add dialog, then the files and folders chosen
// there go into the box under the box folder on show, with the chosen level
// and encryption, folders whole with their own name and their empty folders.
// The add itself, and where each file goes, is the drop road's (TAddCommand).
//
//   TAddCommand Add(Windows.Main, Windows.FrmMin);
//   TAddDialogCommand AddDialog(Windows.Main, Add);  // wires the action
#pragma once

#include <QObject>

#include "add/add_command.h"
#include "add/add_dialog.h"
#include "main_window/main_window.h"
#include "session/box_session.h"

namespace zindora::desktop {

class TAddDialogCommand : public QObject {
  Q_OBJECT

 public:
  TAddDialogCommand(TBoxSession& Session, TMain& Main, TAddCommand& Adder);

  [[nodiscard]] TAdd& Dialog() { return FAdd; }

  void Add1Click();

 private:
  // The dialog's choices become the component's settings for this add and
  // the next roads; folders are always taken whole, paths relative.
  void TakeChoices();

  TBoxSession& FSession;
  TMain& FMain;
  TAddCommand& FAdder;
  TAdd FAdd;
};

}  // namespace zindora::desktop
