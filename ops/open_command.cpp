/*
 * Opens a box entry by extracting it into a new private folder, then running it, showing it in the
 * text viewer or starting its associated program. Copies handed to a program are kept in FCopies.
 * A changed copy is offered back when its program ends and when the box closes, and it is added
 * under the stored name before the old entry is deleted. A copy that goes to the viewer, or that
 * is refused or cancelled, is removed at once.
 */
#include "ops/open_command.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include "app/size_text.h"
#include "app/text_lookup.h"
#include "engine/exceptions.h"
#include "ops/add_command.h"
#include "ops/associated_program.h"
#include "ops/delete_command.h"
#include "ops/run_question.h"
#include "support/dialogs.h"
#include "ui_main_window.h"

namespace zindora::ops {

namespace {

const QString kCaption = QStringLiteral("提示");

// The last part of a stored name, safe as the name of a file in a folder of
// ours: a damaged or hostile name ("a/../../x", "..") never climbs out.
QString CopyName(const QString& StoredName) {
  // Both slash kinds split the name, and empty parts are skipped, so "docs\\a.txt/" still gives
  // "a.txt".
  static const QRegularExpression kSeparators(QStringLiteral("[\\\\/]"));
  const QStringList Parts = StoredName.split(kSeparators, Qt::SkipEmptyParts);
  const QString Last = Parts.isEmpty() ? QString() : Parts.last();
  // For "a/../../x" the parts are a, .., .., x and the result is "x"; a bare ".." or an empty name
  // becomes "file".
  return Last.isEmpty() || Last == u"." || Last == u".." ? QStringLiteral("file") : Last;
}

// "No program is associated with the file type %s".
constexpr int kNoProgramText = 741;

}  // namespace

TOpenCommand::TOpenCommand(app::TMain& Main, TAddCommand& Add, TDeleteCommand& Delete)
    : QObject(&Main), FMain(Main), FAdd(Add), FDelete(Delete), FView(&Main), FTextViewer(&Main) {
  // Folders are entered by the list itself; files open here.
  for (QAbstractItemView* View : FMain.Controls().lbView->Views())
    connect(View, &QAbstractItemView::activated, this, [this](const QModelIndex& Index) {
      // Only file rows open here; activating a folder row is left to the list.
      if (FMain.BoxModel().IsFileRow(Index.row())) OpenSelected();
    });
  // Not in a menu: the key alone calls it.
  FViewAction = new QAction(QStringLiteral("#763:阅览(&V)..."), &FMain);
  FViewAction->setObjectName(QStringLiteral("View2"));
  FViewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  // Added to the main window so its shortcut works without any menu holding it.
  FMain.addAction(FViewAction);
  connect(FViewAction, &QAction::triggered, this, &TOpenCommand::View1Click);
  connect(&FMain, &app::TMain::BoxClosing, this, &TOpenCommand::BoxClosing);
}

void TOpenCommand::OpenSelected() { OpenFirstSelected(false); }

void TOpenCommand::View1Click() { OpenFirstSelected(true); }

void TOpenCommand::OpenFirstSelected(bool WithChooser) {
  // Does nothing while outside the box view, while busy, or when the box has no entries.
  if (!FMain.InBoxView() || FMain.RefuseWhenBusy() || FMain.Archiver1.FileCount() == 0) return;
  const std::optional<int> Row = FMain.FirstSelectedRow();
  if (!Row) return;
  if (!FMain.BoxModel().IsFileRow(*Row)) {
    // A folder row is entered even from the viewer choice.
    FMain.EnterFolderRow(*Row);
    return;
  }
  OpenEntry(FMain.BoxModel().FileIndexAt(*Row), WithChooser);
}

void TOpenCommand::OpenEntry(std::int32_t Index, bool WithChooser) {
  std::optional<TOpenedCopy> Copy = ExtractCopy(Index);
  if (!Copy) return;
  if (AsksToRun(Copy->Path)) {
    const TRunAnswer Answer = AskToRun(&FMain, QFileInfo(Copy->Path).fileName());
    // On Cancel the fresh copy is removed; an answer other than Cancel or Run goes on to the
    // associated program.
    if (Answer == TRunAnswer::Cancel) {
      TOpenedCopies::RemoveFolder(Copy->Folder);
      return;
    }
    if (Answer == TRunAnswer::Run) {
      // Only this copy may run, now that the user said so; the box keeps
      // the entry's own attributes.
      QFile::setPermissions(Copy->Path, QFile::permissions(Copy->Path) | QFile::ExeOwner);
      const TLaunch Itself{Copy->Path, {}, {}};
      RunWithCopy(std::move(*Copy), Itself);
      return;
    }
  }
  const std::optional<TLaunch> Program = FindAssociatedProgram(Copy->Path);
  bool UseProgram = true;
  if (WithChooser) {
    // An empty program name tells the chooser that no program is associated.
    const QString ProgramName = Program ? QFileInfo(Program->Program).fileName() : QString();
    if (!FView.Choose(QFileInfo(Copy->Path).fileName(), ProgramName)) {
      TOpenedCopies::RemoveFolder(Copy->Folder);
      return;
    }
    UseProgram = FView.UsesAssociatedProgram();
  }
  if (!UseProgram) {
    FTextViewer.ShowFile(Copy->Path);
    // The copy is removed straight after ShowFile returns, so it is never kept or offered back.
    TOpenedCopies::RemoveFolder(Copy->Folder);
  } else if (!Program) {
    QMessageBox::warning(FMain.Controls().lbView, kCaption,
                         app::FillText(app::TextById(kNoProgramText), {Copy->Path}));
    TOpenedCopies::RemoveFolder(Copy->Folder);
  } else {
    RunWithCopy(std::move(*Copy), *Program);
  }
  // Reached after the viewer, the warning or a run with the associated program; the early returns
  // above skip it.
  if (FMain.isVisible()) FMain.activateWindow();
}

std::optional<TOpenedCopy> TOpenCommand::ExtractCopy(std::int32_t Index) {
  TArchiver& Archiver = FMain.Archiver1;
  // The entry is taken by value before extraction begins.
  const TFileEntry Entry = Archiver.Files(Index).Entry;
  const std::optional<QString> Folder = TOpenedCopies::MakeFolder();
  if (!Folder) {
    QMessageBox::warning(&FMain, kCaption, QStringLiteral("无法建立临时文件夹。"));
    return std::nullopt;
  }
  const QString NativeName = QString::fromStdString(Archiver.NameEncoding().ToNative(Entry.Name));
  const QString Path = *Folder + u'/' + CopyName(NativeName);
  const TOptions Saved = Archiver.Options();
  TOptions Options = Saved;
  // The component's options are changed only for this extraction, without oRestorePath; the saved
  // ones are set back below on every path, because both catches fall through to that line.
  Archiver.SetOptions(Options.Exclude(oRestorePath));
  bool Extracted = false;
  try {
    Archiver.ExtractFileTo(Entry.Segment, Entry.Offset, QFile::encodeName(Path).toStdString(), Entry.CompressedSize);
    // Success needs a regular file at the exact path; a call that returned but wrote elsewhere
    // counts as failure.
    Extracted = QFileInfo(Path).isFile();
  } catch (const EAbort&) {
    // Cancelled (a key prompt, the abort button): nothing to report.
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
  }
  Archiver.SetOptions(Saved);
  if (!Extracted) {
    TOpenedCopies::RemoveFolder(*Folder);
    return std::nullopt;
  }
  // Size and time stay empty here; Keep records them from disk when the copy is kept.
  return TOpenedCopy{*Folder, Path, Entry.Name, Entry.Flags.Contains(efEncrypted), Archiver.FileName(), 0, {}};
}

void TOpenCommand::RunWithCopy(TOpenedCopy Copy, const TLaunch& Launch) {
  // Recorded before the program starts, so any edit it makes shows up as a change afterwards.
  TOpenedCopy& Kept = FCopies.Keep(std::move(Copy));
  if (!RunAndWait(FMain, Launch)) {
    FCopies.Remove(Kept);
    return;
  }
  // A program that edited the file and ended offers it back at once.
  OfferBack(Kept);
}

void TOpenCommand::BoxClosing() {
  // Copies belonging to another archive are skipped by OfferBack but are still removed below.
  for (TOpenedCopy& Copy : FCopies.Copies()) OfferBack(Copy);
  FCopies.RemoveAll();
}

void TOpenCommand::OfferBack(TOpenedCopy& Copy) {
  if (Copy.BoxFile != FMain.Archiver1.FileName() || !TOpenedCopies::HasChanged(Copy)) return;
  const QString Name = QString::fromStdString(FMain.Archiver1.NameEncoding().ToNative(Copy.StoredName));
  const QString Question =
      QStringLiteral("从压缩箱打开的文件“%1”已被修改。\n要把修改后的文件放回压缩箱，替换原来的文件吗？").arg(Name);
  // Yes is the default button, so pressing Enter puts the copy back.
  if (QMessageBox::question(&FMain, kCaption, Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
      QMessageBox::Yes)
    PutBack(Copy);
  // The copy is rebased whether or not it went back, so the same change is not asked about again.
  TOpenedCopies::Rebase(Copy);
}

void TOpenCommand::PutBack(TOpenedCopy& Copy) {
  // The new entry goes in first: when the add fails the old one is still there.
  const std::optional<std::int32_t> Old = EntryNamed(Copy.StoredName);
  if (!FAdd.AddAs(Copy.Path, Copy.StoredName, Copy.Encrypted)) return;
  // Only the entry that existed before the add is deleted, matched by its index.
  if (Old) FDelete.DeleteEntries([Old](std::int32_t Index) { return Index == *Old; });
  FMain.RefreshView();
}

std::optional<std::int32_t> TOpenCommand::EntryNamed(const std::string& Name) const {
  // Scans from the end, so of several entries with the same name the last one wins.
  for (std::int32_t Index = FMain.Archiver1.FileCount() - 1; Index >= 0; --Index)
    if (FMain.Archiver1.Files(Index).Entry.Name == Name) return Index;
  return std::nullopt;
}

}  // namespace zindora::ops
