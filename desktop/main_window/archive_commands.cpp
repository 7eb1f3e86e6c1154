/*
 * Wires the main window's archive shortcuts to the session's archiver. Each command first checks
 * that the box is free, then asks for a name through one shared file dialog, and then calls
 * OpenChosen or NewArchive's own checks. Both paths end in OpenNamed, which sets the archiver's
 * file name, opens it and shows its list at the root folder. FLastFolder carries the folder from
 * one dialog to the next. Archiver errors are caught here and shown in a message box, not passed
 * on.
 */
#include "main_window/archive_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "comments/arch_comment.h"
#include "main_window/main_window.h"
#include "support/dialogs.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// The dialog adds this suffix to a typed name that has none, so "backup" becomes "backup.diz".
constexpr char kDefaultSuffix[] = "diz";

// A numbered text with the file name in its "%s"; its line breaks are
// written "\n\r", of which a message box needs the first only.
QString TextWithName(int TextId, const QString& FileName) {
  return FillText(TextById(TextId), {QDir::toNativeSeparators(FileName)}).remove('\r');
}

}  // namespace

QString FileDialogFilter(const QString& Pairs) {
  const QStringList Parts = Pairs.split('|');
  QStringList Filters;
  // Steps through the pairs two parts at a time, and drops a trailing description that has no
  // patterns. For example, "Archives|*.diz;*.zip" gives "Archives (*.diz *.zip)".
  for (qsizetype Index = 0; Index + 1 < Parts.size(); Index += 2) {
    const QString Patterns = QString(Parts.at(Index + 1)).replace(';', ' ');
    // QFileDialog reads the patterns from the parentheses of the description.
    Filters << (Parts.at(Index).contains('(') ? Parts.at(Index) : Parts.at(Index) + " (" + Patterns + ')');
  }
  // ";;" separates filters in a QFileDialog filter string.
  return Filters.join(QStringLiteral(";;"));
}

TArchiveCommands::TArchiveCommands(TBoxSession& Session, TMain& Main)
    : QObject(&Main), FSession(Session), FMain(Main), FComment(new TArchComment(&Main)) {
  using TCommand = TMain::TCommand;
  const std::pair<TCommand, void (TArchiveCommands::*)()> Commands[] = {
      {TCommand::NewArchive, &TArchiveCommands::NewArchive},
      {TCommand::OpenArchive, &TArchiveCommands::OpenArchive},
      {TCommand::CloseArchive, &TArchiveCommands::CloseArchive},
      {TCommand::OpenSegment, &TArchiveCommands::Opensegment1Click}};
  for (const auto& [Command, Slot] : Commands) {
    // Adding the action to the window keeps its shortcut live even though no visible menu holds
    // it.
    Main.addAction(Main.Action(Command));
    connect(Main.Action(Command), &QAction::triggered, this, Slot);
  }
  // The handler captures this, and this object is a child of Main, so it lives as long as the main
  // window.
  Session.Archiver1.OnShowComment = [this](TArchiverRoot&, const std::string& Comment) {
    FComment->ShowComment(QString::fromStdString(Comment));
  };
}

QString TArchiveCommands::ChooseArchive(QFileDialog::AcceptMode Mode, int FilterTextId, int TitleTextId) {
  QFileDialog Dialog(&FMain, TextById(TitleTextId), FLastFolder, FileDialogFilter(TextById(FilterTextId)));
  // The program's own dialog: the same on every desktop, and one a test can answer.
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setAcceptMode(Mode);
  // A name that does not exist is answered by the command, not the dialog.
  Dialog.setFileMode(QFileDialog::AnyFile);
  Dialog.setOption(QFileDialog::DontConfirmOverwrite);
  Dialog.setDefaultSuffix(QString::fromLatin1(kDefaultSuffix));
  // Cancel, or no selection, returns an empty string, which every caller takes as "do nothing".
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return {};
  // Made absolute so that OpenChosen can compare it with the open archive's absolute name.
  const QString Chosen = QFileInfo(Dialog.selectedFiles().constFirst()).absoluteFilePath();
  FLastFolder = QFileInfo(Chosen).absolutePath();
  return Chosen;
}

void TArchiveCommands::OpenArchive() {
  if (FMain.RefuseWhenBusy()) return;
  const QString Chosen = ChooseArchive(QFileDialog::AcceptOpen, 711, 713);
  if (!Chosen.isEmpty()) OpenChosen(Chosen, false);
}

void TArchiveCommands::Opensegment1Click() {
  if (FMain.RefuseWhenBusy()) return;
  const QString Chosen = ChooseArchive(QFileDialog::AcceptOpen, 711, 715);
  if (!Chosen.isEmpty()) OpenChosen(Chosen, true);
}

void TArchiveCommands::OpenChosen(const QString& Chosen, bool SingleSegment) {
  TArchiver& Archiver = FSession.Archiver1;
  // Choosing the archive that is already open does nothing, so it is not closed and reopened.
  if (Archiver.Active() && QFileInfo(QString::fromStdString(Archiver.FileName())).absoluteFilePath() == Chosen) return;
  // Opening a name that does not exist would create an empty archive there.
  if (!QFileInfo::exists(Chosen)) {
    QMessageBox::warning(&FMain, NoteCaption(), TextWithName(814, Chosen));
    return;
  }
  // Closes the current archive before the single-segment option changes and the chosen name is
  // opened.
  FSession.CloseArchive();
  TOptions Options = Archiver.Options();
  if (SingleSegment)
    Options.Include(oOpenSingleSegment);
  else
    Options.Exclude(oOpenSingleSegment);
  Archiver.SetOptions(Options);
  OpenNamed(Chosen);
}

void TArchiveCommands::NewArchive() {
  if (FMain.RefuseWhenBusy()) return;
  QString Chosen = ChooseArchive(QFileDialog::AcceptSave, 712, 714);
  if (Chosen.isEmpty()) return;
  TArchiver& Archiver = FSession.Archiver1;
  // With oWriteSFXCode the suffix becomes ".exe", so "C:/a/data.diz" becomes "C:/a/data.exe".
  // completeBaseName keeps inner dots, so "a.b.diz" becomes "a.b.exe".
  if (Archiver.Options().Contains(oWriteSFXCode)) {
    const QFileInfo Name(Chosen);
    Chosen = Name.absoluteDir().filePath(Name.completeBaseName() + QStringLiteral(".exe"));
  }
  // The dialog was told not to confirm overwriting, so an existing name is refused here, after the
  // ".exe" change has been applied.
  if (QFileInfo::exists(Chosen)) {
    (void)EngineMessageBox(TextWithName(720, Chosen).toStdString(), mtError, mbOK);
    return;
  }
  FSession.CloseArchive();
  OpenNamed(Chosen);
  // Runs after the open, so its checks see the newly opened archive.
  WriteSFXComment();
}

void TArchiveCommands::WriteSFXComment() {
  TArchiver& Archiver = FSession.Archiver1;
  // Gives up unless every one of these holds: the texts are set, an archive is open, it has no
  // files yet, its name ends in ".exe" in any case, and the generator's comment flags are not
  // zero.
  if (!SFXCommentTexts || !Archiver.Active() || Archiver.FileCount() != 0 ||
      !QString::fromStdString(Archiver.FileName()).endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) ||
      FSession.SFXGenerator1.TagInfo().CommentFlags == 0)
    return;
  const auto [Before, After] = SFXCommentTexts();
  // Texts "Hi" and "Bye" give "<SFXStartComment>Hi<SFXEndComment>Bye<SFXCommentEnd>".
  const QString Comment = QStringLiteral("<SFXStartComment>") + Before + QStringLiteral("<SFXEndComment>") + After +
                          QStringLiteral("<SFXCommentEnd>");
  try {
    // The comment is converted with the archive's name encoding before it is stored.
    Archiver.SetArchiveComment(Archiver.NameEncoding().ToStored(Comment.toStdString()));
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
  }
}

void TArchiveCommands::OpenNamed(const QString& FileName) {
  TArchiver& Archiver = FSession.Archiver1;
  try {
    Archiver.SetFileName(FileName.toStdString());
    Archiver.Open();
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
    // A failed open leaves the list view as it was.
    return;
  }
  FMain.ShowArchiveList(kRootFolderId);
}

void TArchiveCommands::CloseArchive() {
  // The close is refused, after telling the user, while the box is busy.
  if (!FMain.RefuseWhenBusy()) FSession.CloseArchive();
}

}  // namespace zindora::desktop
