/*
 * Deletes from the box or from the drive view. DeleteEntries and DeleteRecord each set one
 * chooser, call RunDeletion and then clear the chooser again. While DeleteFiles rewrites the box,
 * the component's two delete callbacks consult whichever chooser is set. A chooser must therefore
 * be in place before that call, and it is only meaningful during it.
 */
#include "delete/delete_command.h"

#include <QMessageBox>

#include "engine/exceptions.h"
#include "lists/drive_commands.h"
#include "lists/folder_tree.h"
#include "support/dialogs.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {}  // namespace

TDeleteCommand::TDeleteCommand(TBoxSession& Session, TMain& Main) : QObject(&Main), FSession(Session), FMain(Main) {
  connect(FMain.Action(TMain::TCommand::Delete), &QAction::triggered, this, &TDeleteCommand::MDelete1Click);
  // The component keeps every entry these handlers do not accept.
  FSession.Archiver1.OnDeleteFile = [this](TArchiverRoot&, const TFileEntry& Entry, bool& Accept) {
    // With no record chooser set, no entry is accepted by record.
    Accept = FChosenRecord && FChosenRecord(Entry);
  };
  FSession.Archiver1.OnDeleteFileByIndex = [this](TArchiverRoot&, std::int32_t Index, bool& Accept) {
    try {
      // An acceptance given earlier is kept; a chooser that throws counts as not choosing the
      // entry.
      Accept = Accept || (FChosen && FChosen(Index));
    } catch (const std::exception&) {
      Accept = false;
    }
  };
}

void TDeleteCommand::MDelete1Click() {
  if (!FMain.InBoxView()) {
    FMain.DriveCommands().TrashSelection();
    return;
  }
  // An empty box has nothing to delete, so no warning is shown.
  if (FMain.RefuseWhenBusy() || FSession.Archiver1.FileCount() == 0) return;
  const TEntrySelection Selected = FMain.SelectedEntries();
  if (Selected.IsEmpty()) {
    QMessageBox::warning(&FMain, NoteCaption(), TextById(kSelectToDeleteText));
    return;
  }
  if (QMessageBox::question(&FMain, TextById(kConfirmDeleteCaptionText), TextById(kConfirmDeleteText),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // The chooser holds Selected by reference; this works because Selected is only read while
  // DeleteEntries runs.
  DeleteEntries([&Selected](std::int32_t Index) { return Selected.Contains(Index); });
  FMain.RefreshView();
  FMain.ShowBoxPath();
}

void TDeleteCommand::DeleteEntries(const std::function<bool(std::int32_t)>& Chosen) {
  FChosen = Chosen;
  (void)RunDeletion();
  // Cleared so that later rewrites of the box pick no entries by index.
  FChosen = nullptr;
}

bool TDeleteCommand::DeleteRecord(const TFileEntry& Record) {
  FChosenRecord = [&Record](const TFileEntry& Entry) {
    // Only segment and offset are compared: Segment 0, Offset 512 accepts any entry whose first
    // record starts there.
    return Entry.Segment == Record.Segment && Entry.Offset == Record.Offset;
  };
  const bool Deleted = RunDeletion();
  FChosenRecord = nullptr;
  return Deleted;
}

bool TDeleteCommand::RunDeletion() {
  try {
    FSession.Archiver1.DeleteFiles();
    // A busy component refuses without a word: the box is as it was.
    return !FSession.Archiver1.IsBusy();
  } catch (const EAbort&) {
    // Cancelled by the user: nothing to report, the box is as it was.
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
  }
  // Reached after a cancel or a reported error.
  return false;
}

}  // namespace zindora::desktop
