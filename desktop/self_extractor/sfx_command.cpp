/*
 * Wires the main window's make-self-extractor action to a run of the configuration dialog, and on
 * OK to the archiver's MakeSFXArchive. It also gives the archive commands a way to read the before
 * and after comments set up in that dialog. The one configuration dialog lives as long as this
 * object, so its comment texts stay between runs.
 */
#include "self_extractor/sfx_command.h"

#include <QAction>
#include <QMessageBox>

#include "comments/sfx_comments.h"
#include "main_window/archive_commands.h"
#include "support/dialogs.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

TSelfExtractorCommand::TSelfExtractorCommand(TBoxSession& Session, TMain& Main)
    : QObject(&Main),
      FSession(Session),
      FMain(Main),
      FConfig(Session.SFXGenerator1.TagInfo(), Session.Archiver1.NameEncoding(), &Main) {
  QAction* MakeEXEfile1 = FMain.Action(TMain::TCommand::MakeSelfExtractor);
  // Adding the action to the window lets its shortcut work while that window is active.
  FMain.addAction(MakeEXEfile1);
  connect(MakeEXEfile1, &QAction::triggered, this, &TSelfExtractorCommand::MakeEXEfile1Click);
  // The archive commands call this function when they need the texts, so they always get what the
  // comments dialog holds at that moment.
  FMain.ArchiveCommands().SFXCommentTexts = [this] {
    return std::pair(FConfig.Comments().Before(), FConfig.Comments().After());
  };
}

void TSelfExtractorCommand::MakeEXEfile1Click() {
  // In the drive view the box is closed: the component would only say that
  // it has no file name.
  if (FSession.Archiver1.FileName().empty()) {
    QMessageBox::warning(&FMain, NoteCaption(), TextById(kOpenBoxFirstText));
    return;
  }
  // Does nothing further while the main window reports that it is busy.
  if (FMain.RefuseWhenBusy()) return;
  // The title and OK text are set on every run, because the dialog can also be reached through
  // Config().
  FConfig.setWindowTitle(TextById(kMakeSelfExtractorText));
  FConfig.SetOkText(TextById(kMakeText));
  if (FConfig.exec() != QDialog::Accepted) return;
  bool Made = false;
  try {
    Made = FSession.Archiver1.MakeSFXArchive();
  } catch (const std::exception& Error) {
    // A segmented archive: the engine says why.
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
    return;
  }
  // A false result without an exception gets a general failure note.
  if (!Made) QMessageBox::warning(&FMain, NoteCaption(), TextById(kSelfExtractorFailedText));
}

}  // namespace zindora::desktop
