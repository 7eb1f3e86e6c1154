#include "extract/extract_command.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "engine/exceptions.h"
#include "support/dialogs.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

constexpr int kRenamedOnDisk = 3190;
// Names listed in the message itself; all of them go to its details.
constexpr qsizetype kRenamedShown = 20;

// One message for all the files written under other names.
void ShowRenamed(QWidget* Parent, const QStringList& Renamed) {
  const bool Cut = Renamed.size() > kRenamedShown;
  const QString Shown = Renamed.mid(0, kRenamedShown).join(u'\n') + (Cut ? QStringLiteral("\n…") : QString());
  QMessageBox Box(QMessageBox::Information, NoteCaption(), FillText(TextById(kRenamedOnDisk), {Shown}), QMessageBox::Ok,
                  Parent);
  if (Cut) Box.setDetailedText(Renamed.join(u'\n'));
  Box.exec();
}

}  // namespace

TExtractCommand::TExtractCommand(TBoxSession& Session, TMain& Main)
    : QObject(&Main), FSession(Session), FMain(Main), FExtract(&Main) {
  connect(FMain.Action(TMain::TCommand::Extract), &QAction::triggered, this, &TExtractCommand::tbExtract2Click);
  // Entries outside the selection stay in the box; without a selection held
  // (all files, or another command's extraction) every entry goes.
  FSession.Archiver1.OnExtractFileByIndex = [this](TArchiverRoot&, std::int32_t Index, std::string&, bool& Accept) {
    if (FSelection) Accept = FSelection->Contains(Index);
  };
}

void TExtractCommand::tbExtract2Click() {
  // From the drive view the command extracts from the box, which it opens.
  if (FMain.InBoxView() ? FMain.RefuseWhenBusy() : !FMain.OpenBox()) return;
  if (FSession.Archiver1.FileCount() == 0) return;
  const TEntrySelection Selected = FMain.SelectedEntries();
  FExtract.Load(FSession.Archiver1.RestoreAction(), FSession.Archiver1.Options().Contains(oRestorePath),
                !Selected.IsEmpty());
  if (FExtract.exec() != QDialog::Accepted) return;

  FSession.Archiver1.SetRestoreAction(FExtract.RestoreAction());
  TOptions Options = FSession.Archiver1.Options();
  Options.Set(oRestorePath, FExtract.UseFolderNames());
  FSession.Archiver1.SetOptions(Options);
  const QString Folder = FExtract.ExtractFolder();
  FSession.Archiver1.SetExtractPath(Folder.toStdString());

  const bool Extracted = ExtractEntries(FExtract.SelectedFilesOnly() ? std::optional(Selected) : std::nullopt);
  if (Extracted && FExtract.OpenFolderAfterwards()) QDesktopServices::openUrl(QUrl::fromLocalFile(Folder));
  FMain.RefreshView();
}

void TExtractCommand::ShowError(const std::string& Message) { (void)EngineMessageBox(Message, mtError, mbOK); }

bool TExtractCommand::ExtractEntries(const std::optional<TEntrySelection>& Selection, const TErrorReport& Report) {
  bool Completed = false;
  if (Selection) FSelection.emplace(*Selection);
  // Files the drive would not take under their names are told all at once.
  QStringList Renamed;
  FSession.Archiver1.OnNameReplaced = [&Renamed](TArchiverRoot&, const TFileEntry&, const std::string& Wanted,
                                                 const std::string& Written) {
    Renamed << QString::fromStdString(Wanted) + QStringLiteral(" → ") + QString::fromStdString(Written);
  };
  try {
    // One file is found by its place in the box, without a walk over every entry.
    if (const std::optional<std::int32_t> Single = Selection ? Selection->SingleFile() : std::nullopt) {
      const TFileEntry& Entry = FSession.Archiver1.Files(*Single).Entry;
      FSession.Archiver1.ExtractFile(Entry.Segment, Entry.Offset, Entry.CompressedSize);
    } else {
      FSession.Archiver1.ExtractFiles();
    }
    Completed = true;
  } catch (const EAbort&) {
    // Cancelled by the user: nothing to report.
  } catch (const std::exception& Error) {
    Report(Error.what());
  }
  FSelection.reset();
  FSession.Archiver1.OnNameReplaced = nullptr;
  if (!Renamed.isEmpty()) ShowRenamed(&FMain, Renamed);
  return Completed;
}

}  // namespace zindora::desktop
