#include "open/open_command.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include "add/add_command.h"
#include "delete/delete_command.h"
#include "engine/exceptions.h"
#include "open/associated_program.h"
#include "run_question.h"
#include "support/dialogs.h"
#include "support/native_path.h"
#include "support/temp_files.h"
#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// The last part of a stored name, safe as the name of a file in a folder of
// ours: a damaged or hostile name ("a/../../x", "..") never climbs out, nor
// takes the place of the copy's record.
QString CopyName(const QString& StoredName) {
  static const QRegularExpression kSeparators(QStringLiteral("[\\\\/]"));
  const QStringList Parts = StoredName.split(kSeparators, Qt::SkipEmptyParts);
  const QString Last = Parts.isEmpty() ? QString() : Parts.last();
  return Last.isEmpty() || Last == u"." || Last == u".." || Last.startsWith(QLatin1String(kOpenedCopyRecordName))
             ? QStringLiteral("file")
             : Last;
}

// "No program is associated with the file type %s".
constexpr int kNoProgramText = 741;

}  // namespace

TOpenCommand::TOpenCommand(TBoxSession& Session, TMain& Main, TAddCommand& Add, TDeleteCommand& Delete)
    : QObject(&Main), FSession(Session), FMain(Main), FAdd(Add), FDelete(Delete), FView(&Main), FTextViewer(&Main) {
  // The list enters folders itself and hands files over.
  connect(&FMain, &TMain::FileRowActivated, this, [this](std::int32_t Index) { OpenEntry(Index, false); });
  // Not in a menu: the key alone calls it.
  FViewAction = new QAction(QStringLiteral("#763:阅览(&V)..."), &FMain);
  FViewAction->setObjectName(QStringLiteral("View2"));
  FViewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  FMain.addAction(FViewAction);
  connect(FViewAction, &QAction::triggered, this, &TOpenCommand::View1Click);
  connect(&FSession, &TBoxSession::BoxClosing, this, &TOpenCommand::BoxClosing);
}

void TOpenCommand::OpenSelected() { OpenFirstSelected(false); }

void TOpenCommand::View1Click() { OpenFirstSelected(true); }

void TOpenCommand::OpenFirstSelected(bool WithChooser) {
  if (!FMain.InBoxView() || FMain.RefuseWhenBusy() || FSession.Archiver1.FileCount() == 0) return;
  const std::optional<int> Row = FMain.FirstSelectedRow();
  if (!Row) return;
  if (!FMain.BoxModel().IsFileRow(*Row)) {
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
    const QString ProgramName = Program ? QFileInfo(Program->Program).fileName() : QString();
    if (!FView.Choose(QFileInfo(Copy->Path).fileName(), ProgramName)) {
      TOpenedCopies::RemoveFolder(Copy->Folder);
      return;
    }
    UseProgram = FView.UsesAssociatedProgram();
  }
  if (!UseProgram) {
    FTextViewer.ShowFile(Copy->Path);
    TOpenedCopies::RemoveFolder(Copy->Folder);
  } else if (!Program) {
    QMessageBox::warning(&FMain.BoxList(), NoteCaption(), FillText(TextById(kNoProgramText), {Copy->Path}));
    TOpenedCopies::RemoveFolder(Copy->Folder);
  } else {
    RunWithCopy(std::move(*Copy), *Program);
  }
  if (FMain.isVisible()) FMain.activateWindow();
}

std::optional<TOpenedCopy> TOpenCommand::ExtractCopy(std::int32_t Index) {
  TArchiver& Archiver = FSession.Archiver1;
  const TFileEntry Entry = Archiver.Files(Index).Entry;
  const std::optional<QString> Folder = TOpenedCopies::MakeFolder();
  if (!Folder) {
    QMessageBox::warning(&FMain, NoteCaption(), TextById(kNoTemporaryFolderText));
    return std::nullopt;
  }
  const QString NativeName = QString::fromStdString(Archiver.NameEncoding().ToNative(Entry.Name));
  const QString Path = *Folder + u'/' + CopyName(NativeName);
  bool Extracted = false;
  try {
    const TComponentSettingsScope Settings(Archiver);
    Archiver.SetOptions(TOptions(Archiver.Options()).Exclude(oRestorePath));
    Archiver.ExtractFileTo(Entry.Segment, Entry.Offset, QFile::encodeName(Path).toStdString(), Entry.CompressedSize);
    Extracted = QFileInfo(Path).isFile();
  } catch (const EAbort&) {
    // Cancelled (a key prompt, the abort button): nothing to report.
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
  }
  if (!Extracted) {
    TOpenedCopies::RemoveFolder(*Folder);
    return std::nullopt;
  }
  const QByteArray NativePath = QFile::encodeName(Path);
  return TOpenedCopy{*Folder, Path, {ExtractFileName(NativePath.toStdString()), Archiver.FileName(), Entry}};
}

void TOpenCommand::RunWithCopy(TOpenedCopy Copy, const TLaunch& Launch) {
  TOpenedCopy& Kept = FCopies.Keep(std::move(Copy));
  if (!RunAndWait(FSession, FMain, Launch)) {
    FCopies.Remove(Kept);
    return;
  }
  // A program that edited the file and ended offers it back at once.
  if (OfferBack(Kept) == TOffer::Failed)
    QMessageBox::warning(&FMain, NoteCaption(), FillText(TextById(kNotPutBackText), {EntryText(Kept), Kept.Path}));
  if (Kept.Record.Entry.Flags.Contains(efEncrypted) && !TOpenedCopies::HasChanged(Kept)) FCopies.Remove(Kept);
}

void TOpenCommand::BoxClosing() {
  for (TOpenedCopy& Copy : FCopies.Copies())
    if (OfferBack(Copy) == TOffer::Failed) KeepForUser(Copy);
  FCopies.RemoveUnchanged();
}

void TOpenCommand::OfferCopiesLeftBehind() {
  const std::vector<TOpenedCopy> Left = TOpenedCopies::LeftBehind();
  for (TOpenedCopy Copy : Left) {
    const QString Question = FillText(TextById(kChangedInEarlierRunText), {EntryText(Copy)});
    const auto IsOpenBox = [this, &Copy] {
      return FSession.Archiver1.Active() && Copy.Record.BoxFile == FSession.Archiver1.FileName();
    };
    // The box is asked for again after the answer: an archive named on the
    // command line may have been opened meanwhile.
    if (IsOpenBox() &&
        QMessageBox::question(&FMain, NoteCaption(), Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
            QMessageBox::Yes &&
        IsOpenBox() && PutBack(Copy))
      TOpenedCopies::RemoveFolder(Copy.Folder);
    else
      KeepForUser(Copy);
  }
  // The folders they were left in.
  if (!Left.empty()) (void)RemoveStaleTempFolders();
}

TOpenCommand::TOffer TOpenCommand::OfferBack(TOpenedCopy& Copy) {
  if (Copy.Record.BoxFile != FSession.Archiver1.FileName() || !TOpenedCopies::HasChanged(Copy))
    return TOffer::NothingToOffer;
  const QString Question = FillText(TextById(kPutBackQuestionText), {EntryText(Copy)});
  if (QMessageBox::question(&FMain, NoteCaption(), Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
      QMessageBox::Yes) {
    // The user let these edits go; later ones are offered again.
    TOpenedCopies::Rebase(Copy);
    return TOffer::Declined;
  }
  return PutBack(Copy) ? TOffer::PutBack : TOffer::Failed;
}

bool TOpenCommand::PutBack(TOpenedCopy& Copy) {
  TFileEntry& Record = Copy.Record.Entry;
  const std::optional<TFileEntry> Added = FAdd.AddAs(Copy.Path, Record.Name, Record.Flags.Contains(efEncrypted));
  if (!Added) return false;
  // Only now that the new entry is in the box may the old one go; a box
  // that cannot be rewritten (a segmented one) keeps both.
  if (const std::optional<TFileEntry> Old = FindRecord(Record); Old && FDelete.DeleteRecord(*Old))
    Record = FindRecord(*Added).value_or(*Added);  // rewritten: its record moved
  else
    Record = *Added;
  TOpenedCopies::Rebase(Copy);
  FMain.RefreshView();
  return true;
}

std::optional<TFileEntry> TOpenCommand::FindRecord(const TFileEntry& Record) const {
  const auto SameFile = [&Record](const TFileEntry& Entry) {
    return Entry.Name == Record.Name && Entry.Size == Record.Size && Entry.CompressedSize == Record.CompressedSize &&
           Entry.Date == Record.Date && Entry.Flags == Record.Flags;
  };
  std::optional<TFileEntry> Found;
  for (std::int32_t Index = 0; Index < FSession.Archiver1.FileCount(); ++Index) {
    const TFileEntry& Entry = FSession.Archiver1.Files(Index).Entry;
    if (!SameFile(Entry)) continue;
    if (Entry.Segment == Record.Segment && Entry.Offset == Record.Offset) return Entry;
    Found = Entry;
  }
  return Found;
}

void TOpenCommand::KeepForUser(const TOpenedCopy& Copy) {
  const std::optional<QString> Moved = TOpenedCopies::MoveToUser(Copy);
  QMessageBox::warning(
      &FMain, NoteCaption(),
      FillText(TextById(Moved ? kCopySavedAsText : kCopyStillAtText), {EntryText(Copy), Moved.value_or(Copy.Path)}));
}

QString TOpenCommand::EntryText(const TOpenedCopy& Copy) const {
  return QString::fromStdString(FSession.Archiver1.NameEncoding().ToNative(Copy.Record.Entry.Name));
}

}  // namespace zindora::desktop
