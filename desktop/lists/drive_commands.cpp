/*
 * Gives the drive view's lists a context menu of file commands: open, open with, rename, move to
 * the trash and refresh. Open with is offered only when the desktop portal is on the session bus.
 * Each command first lets the view refuse while it is busy. Commands that change files are
 * disabled at the computer level, where rows are places rather than files. Open with hands each
 * file to the portal over D-Bus; trashing asks once, stops at the first failure, then refreshes.
 */
#include "lists/drive_commands.h"

#include <QAbstractItemView>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMenu>
#include <QMessageBox>

#include "lists/drive_view.h"
#include "lists/styled_view.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// The menu's captions and the texts of its messages, by their numbers.
enum TDriveText : int {
  dtOpen = 3110,
  dtOpenWith = 3111,
  dtRename = 3112,
  dtTrash = 3113,
  dtRefresh = 860,
  dtCaption = 3040,
  dtTrashOne = 3115,    // %s: a name
  dtTrashMany = 3116,   // %d: how many
  dtTrashFailed = 3117  // %s: the file, %s: why
};

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";

}  // namespace

TDriveCommands::TDriveCommands(TDriveView& View) : QObject(&View), FView(View) {
  for (QAbstractItemView* List : FView.StyledView().Views()) {
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    // Editing starts only from the edit key, so clicks never start a rename.
    List->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(List, &QWidget::customContextMenuRequested, this,
            [this, List](const QPoint& Position) { ShowMenu(*List->viewport(), Position); });
  }
}

void TDriveCommands::ShowMenu(QWidget& Viewport, const QPoint& Position) {
  const bool Selected = !FView.SelectedPaths().isEmpty();
  const bool Files = !FView.AtComputerLevel();
  QMenu Menu(&Viewport);
  Menu.addAction(TextById(dtOpen), this, &TDriveCommands::OpenSelection)->setEnabled(Selected);
  if (HasProgramChooser())
    Menu.addAction(TextById(dtOpenWith), this, &TDriveCommands::OpenSelectionWith)->setEnabled(Selected && Files);
  Menu.addSeparator();
  QAction* Rename = Menu.addAction(TextById(dtRename), this, &TDriveCommands::RenameCurrent);
  Rename->setShortcut(Qt::Key_F2);
  Rename->setEnabled(Selected && Files);
  Menu.addAction(TextById(dtTrash), this, &TDriveCommands::TrashSelection)->setEnabled(Selected && Files);
  Menu.addSeparator();
  Menu.addAction(TextById(dtRefresh), this, &TDriveCommands::Refresh);
  // exec blocks until the menu closes, and the chosen slot runs before it returns.
  Menu.exec(Viewport.mapToGlobal(Position));
}

void TDriveCommands::OpenSelection() {
  if (FView.RefuseWhenBusy()) return;
  // Files open together; a folder is entered, which ends the list shown.
  QString Folder;
  for (const QString& Path : FView.SelectedPaths()) {
    if (QFileInfo(Path).isDir()) {
      // Only the first selected folder is entered; files open whatever their order in the
      // selection.
      if (Folder.isEmpty()) Folder = Path;
    } else {
      FView.OpenFile(Path);
    }
  }
  if (!Folder.isEmpty()) FView.EnterFolder(Folder);
}

bool TDriveCommands::HasProgramChooser() {
  const QDBusConnection Bus = QDBusConnection::sessionBus();
  return Bus.isConnected() && Bus.interface() != nullptr &&
         Bus.interface()->isServiceRegistered(QString::fromLatin1(kPortalService));
}

void TDriveCommands::OpenSelectionWith() {
  if (FView.RefuseWhenBusy()) return;
  for (const QString& Path : FView.SelectedPaths()) {
    QFile File(Path);
    // Folders and files that cannot be opened for reading are skipped without a message.
    if (QFileInfo(Path).isDir() || !File.open(QIODevice::ReadOnly)) continue;
    // The portal asks the user for the program ("ask") and starts it on a
    // copy of the descriptor, which the message carries.
    QDBusMessage Call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    // The empty first argument is the portal's parent window identifier.
    Call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(File.handle()))
         << QVariantMap{{QStringLiteral("ask"), true}};
    // The call is sent without waiting for a reply. The QFile closes at the end of the loop body,
    // after the message holds its own copy of the descriptor.
    QDBusConnection::sessionBus().asyncCall(Call);
  }
}

void TDriveCommands::RenameCurrent() {
  if (FView.RefuseWhenBusy() || FView.AtComputerLevel()) return;
  QAbstractItemView* List = FView.StyledView().CurrentView();
  // With no current item nothing happens.
  if (List->currentIndex().isValid()) List->edit(List->currentIndex());
}

void TDriveCommands::TrashSelection() {
  if (FView.RefuseWhenBusy() || FView.AtComputerLevel()) return;
  const QStringList Paths = FView.SelectedPaths();
  if (Paths.isEmpty()) return;
  QWidget* Owner = FView.StyledView().window();
  // One path is named in the question, while several are only counted.
  const QString Question = Paths.size() == 1 ? FillText(TextById(dtTrashOne), {QDir::toNativeSeparators(Paths.first())})
                                             : FillText(TextById(dtTrashMany), {QString::number(Paths.size())});
  // No is the default button, so pressing Enter does not trash anything.
  if (QMessageBox::question(Owner, TextById(dtCaption), Question, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
    return;
  for (const QString& Path : Paths) {
    QFile Item(Path);
    if (!Item.moveToTrash()) {
      QMessageBox::warning(Owner, TextById(dtCaption),
                           FillText(TextById(dtTrashFailed), {QDir::toNativeSeparators(Path), Item.errorString()}));
      // Files before the failing one are already in the trash; later ones are left where they are.
      break;
    }
  }
  // The view refreshes even after a failure, so it shows what was moved.
  FView.Refresh();
}

void TDriveCommands::Refresh() {
  if (!FView.RefuseWhenBusy()) FView.Refresh();
}

}  // namespace zindora::desktop
