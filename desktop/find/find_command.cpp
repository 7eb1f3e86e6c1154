#include "find/find_command.h"

#include <QAction>

namespace zindora::desktop {

TFindCommand::TFindCommand(TBoxSession& Session, TMain& Main, TFrmMin& FloatingWindow)
    : QObject(&Main), FFrmFind(Session, Main) {
  connect(Main.Action(TMain::TCommand::Find), &QAction::triggered, this, &TFindCommand::ShowWindow);
  connect(&FloatingWindow, &TFrmMin::FindRequested, this, &TFindCommand::ShowWindow);
  // A walk of the drive must not hold the program back once it ends.
  connect(&Main, &TMain::Closed, &FFrmFind, &TFrmFind::StopSearch);
}

void TFindCommand::ShowWindow() {
  FFrmFind.show();
  FFrmFind.raise();
  FFrmFind.activateWindow();
}

}  // namespace zindora::desktop
