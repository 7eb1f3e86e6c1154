#include "add/add_dialog_command.h"

#include <QAction>

namespace zindora::desktop {

TAddDialogCommand::TAddDialogCommand(TBoxSession& Session, TMain& Main, TAddCommand& Adder)
    : QObject(&Main), FSession(Session), FMain(Main), FAdder(Adder), FAdd(Session.ExeDir, &Main) {
  connect(FMain.Action(TMain::TCommand::Add), &QAction::triggered, this, &TAddDialogCommand::Add1Click);
}

void TAddDialogCommand::Add1Click() {
  // In the box view the box is open already; opening it again would list the
  // folder left last instead of the one on show, where the files must go.
  if (FMain.InBoxView() ? FMain.RefuseWhenBusy() : !FMain.OpenBox()) return;
  if (FSession.Archiver1.FileName().empty() && !FMain.OpenBox()) return;
  FAdd.Load(FSession.Archiver1, FAdder.AddToCurrentFolder);
  if (FAdd.exec() != QDialog::Accepted) return;
  TakeChoices();
  FAdder.AddPaths(FAdd.SelectedPaths());
}

void TAddDialogCommand::TakeChoices() {
  FAdder.AddToCurrentFolder = FAdd.AddToCurrentFolder();
  TOptions Options = FSession.Archiver1.Options();
  Options.Include(oRecurseFolders).Include(oIncludeStartingDirectory).Include(oStoreEmptyFolders);
  Options.Set(oEncryptFiles, FAdd.CryptFiles());
  FSession.Archiver1.SetOptions(Options);
  FSession.Archiver1.SetPathStorage(psRelative);
  FSession.Archiver1.SetCompressionLevel(FAdd.CompressionLevel());
  FSession.Archiver1.SetFilter("*.*");
}

}  // namespace zindora::desktop
