// The commands that open the box information dialog (the File menu's
// 信息, Ctrl+I) and the attributes of the first selected file (属性 in the
// box list's pop-up menu).
//
//   TInformationCommand Information(Windows.Main);
#pragma once

#include <QObject>

#include "information/information_dialogs.h"
#include "main_window/main_window.h"
#include "session/box_session.h"

class QAction;

namespace zindora::desktop {

class TInformationCommand : public QObject {
  Q_OBJECT

 public:
  TInformationCommand(TBoxSession& Session, TMain& Main);

  void Information1Click();
  void ToattribClick();

  [[nodiscard]] TInformation& Information() { return FInformation; }
  [[nodiscard]] TAttribForm& Attributes() { return FAttributes; }
  [[nodiscard]] QAction* AttributesAction() const { return FToattrib; }

 private:
  TBoxSession& FSession;
  TMain& FMain;
  TInformation FInformation;
  TAttribForm FAttributes;
  QAction* FToattrib = nullptr;
};

}  // namespace zindora::desktop
