#include "find/find_command.h"

#include <QAction>

#include "ui_main_window.h"

namespace zindora::desktop {

TFindCommand::TFindCommand(desktop::TMain& Main, desktop::TFrmMin& FloatingWindow) : QObject(&Main), FFrmFind(Main) {
  connect(Main.Controls().ACFind, &QAction::triggered, this, &TFindCommand::ShowWindow);
  connect(&FloatingWindow, &desktop::TFrmMin::FindRequested, this, &TFindCommand::ShowWindow);
  // A walk of the drive must not hold the program back once it ends.
  connect(&Main, &desktop::TMain::Closed, &FFrmFind, &TFrmFind::StopSearch);
}

void TFindCommand::ShowWindow() {
  FFrmFind.show();
  FFrmFind.raise();
  FFrmFind.activateWindow();
}

}  // namespace zindora::desktop
