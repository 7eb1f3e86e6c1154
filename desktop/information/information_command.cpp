/*
 * Wires two main-window commands to the archive's information dialogs. The Information action
 * opens a summary of the open box. An action this class adds to the box list's menu opens the
 * attributes of the first selected file. Both dialogs are built once, parented to the main window,
 * and refilled from the session's archiver on every use.
 */
#include "information/information_command.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

namespace zindora::desktop {

TInformationCommand::TInformationCommand(TBoxSession& Session, TMain& Main)
    : QObject(&Main), FSession(Session), FMain(Main), FInformation(&Main), FAttributes(&Main) {
  connect(FMain.Action(TMain::TCommand::Information), &QAction::triggered, this,
          &TInformationCommand::Information1Click);
  FToattrib = new QAction(QStringLiteral("#846:属性(&A)"), &FMain);
  FToattrib->setObjectName(QStringLiteral("Toattrib"));
  FMain.BoxListMenu()->addAction(FToattrib);
  connect(FToattrib, &QAction::triggered, this, &TInformationCommand::ToattribClick);
}

void TInformationCommand::Information1Click() {
  if (FSession.Archiver1.FileName().empty()) {
    QMessageBox::warning(&FMain, NoteCaption(), TextById(kOpenBoxFirstText));
    return;
  }
  if (FMain.RefuseWhenBusy()) return;
  FInformation.Fill(FSession.Archiver1);
  FInformation.exec();
}

void TInformationCommand::ToattribClick() {
  if (FMain.RefuseWhenBusy() || FSession.Archiver1.FileCount() == 0) return;
  const std::optional<int> First = FMain.FirstSelectedRow();
  // Folder rows have no file index, so a folder selected first shows nothing.
  if (!First || !FMain.BoxModel().IsFileRow(*First)) return;
  FAttributes.Fill(FSession.Archiver1, FMain.BoxModel().FileIndexAt(*First));
  FAttributes.ShowFilled();
}

}  // namespace zindora::desktop
