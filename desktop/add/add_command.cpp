#include "add/add_command.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>

#include "engine/exceptions.h"
#include "lists/dropped_files.h"
#include "lists/folder_tree.h"
#include "main_window/operation_feedback.h"
#include "main_window/progress_window.h"
#include "support/dialogs.h"
#include "support/stored_path.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// The texts of the add's messages and of the progress window's route.
constexpr int kDriveFull = 3046;
constexpr int kOnlyLocalFiles = 3047;
constexpr int kNotFound = 3048;
constexpr int kRoute = 3049;  // %s: from, %s: to

// A message and the items it is about, one a line.
QString Listing(const QString& Message, const QStringList& Items) { return Message + u'\n' + Items.join(u'\n'); }

// A stored name that names a drive, or the root of this system as a whole
// path does, is filed where it says, not under a box folder.
bool HasDrivePart(const std::string& StoredName) {
  return !ExtractStoredDrive(StoredName).empty() || StoredName.starts_with(kStoredSeparator);
}

}  // namespace

TAddCommand::TAddCommand(TBoxSession& Session, TMain& Main, TFrmMin& FloatingWindow)
    : QObject(&Main), FSession(Session), FMain(Main), FFloatingWindow(FloatingWindow) {
  FSession.Archiver1.OnAddFile = [this](TArchiverRoot&, TFileEntry& FileEntry, bool&) { Archiver1AddFile(FileEntry); };
  FSession.Archiver1.OnAddEmptyFolder = [this](TArchiverRoot&, TFileEntry& FileEntry, bool&) {
    PlaceUnderCurrentFolder(FileEntry);
  };
  // The box is one file on its drive: when the drive is full there is no
  // other disk or folder to go on in, so both requests end the add.
  FSession.Archiver1.OnNeedNewDisk = [this](TArchiverRoot&, std::int32_t, std::string&) { Archiver1NeedNewDisk(); };
  FSession.Archiver1.OnNeedNewFolder = [this](TArchiverRoot&, std::int32_t, std::string&) { Archiver1NeedNewDisk(); };

  // Owned by the window, so the translation finds its designed text.
  FNPast = new QAction(QStringLiteral("#3096:Paste"), &FMain);
  FNPast->setObjectName(QStringLiteral("NPast"));
  QMenu* BoxListMenu = FMain.BoxListMenu();
  BoxListMenu->insertAction(BoxListMenu->actions().value(1), FNPast);
  connect(BoxListMenu, &QMenu::aboutToShow, this, &TAddCommand::PopconPopup);
  connect(FNPast, &QAction::triggered, this, &TAddCommand::MItempastClick);
  connect(&FFloatingWindow, &TFrmMin::PasteRequested, this, &TAddCommand::MItempastClick);

  for (QWidget* Target : {static_cast<QWidget*>(&FMain), static_cast<QWidget*>(&FFloatingWindow)}) {
    Target->setAcceptDrops(true);
    Target->installEventFilter(this);
  }
}

QString TAddCommand::CurrentBoxFolder() const {
  QString Folder;
  for (const TFolderNode* Node = FMain.BoxModel().Tree().Selected();
       Node != nullptr && Node->Kind() != TFolderKind::Root; Node = Node->Parent())
    Folder.prepend(Node->Text() + QChar(kStoredSeparator));
  return Folder;
}

bool TAddCommand::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* Drag = static_cast<QDragMoveEvent*>(Event);
      // A drag out of our own list is not read here: reading its files
      // would extract them.
      if (Drag->source() == nullptr && Drag->mimeData() != nullptr && HoldsFiles(*Drag->mimeData()))
        Drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* Drop = static_cast<QDropEvent*>(Event);
      if (Drop->mimeData() == nullptr) return true;
      Drop->acceptProposedAction();
      // The floating window hands a drop on only when there is a box to add to.
      if (Watched == &FFloatingWindow && FSession.Archiver1.FileName().empty() && !FMain.OpenBox()) return true;
      DropFiles(*Drop->mimeData());
      return true;
    }
    default:
      return QObject::eventFilter(Watched, Event);
  }
}

void TAddCommand::DropFiles(const QMimeData& Data) {
  // Read at once: the data of a drag or of the clipboard may change while
  // the add runs.
  const TDroppedPaths Paths = DroppedPaths(Data);
  // Without a box the add below tells the user that a file name is needed.
  if (FSession.Archiver1.FileName().empty()) (void)FMain.OpenBox();
  if (FMain.RefuseWhenBusy()) return;
  if (!Paths.Refused.isEmpty()) {
    QMessageBox::information(&FMain, NoteCaption(), Listing(TextById(kOnlyLocalFiles), Paths.Refused));
    return;
  }
  if (FMain.isVisible()) FMain.raise();
  if (!Paths.Local.isEmpty()) AddDroppedFiles(Paths.Local);
  // Gone between the copy and the paste: the rest is added, these are named.
  if (!Paths.Missing.isEmpty())
    QMessageBox::warning(&FMain, NoteCaption(), Listing(TextById(kNotFound), Paths.Missing));
}

void TAddCommand::AddDroppedFiles(const QStringList& Paths) {
  TOptions Options = FSession.Archiver1.Options();
  // Dropped folders are taken whole: with their own name and their empty folders.
  Options.Include(oRecurseFolders).Include(oIncludeStartingDirectory).Include(oStoreEmptyFolders);
  FSession.Archiver1.SetOptions(Options);
  FSession.Archiver1.SetFilter("*.*");
  AddToCurrentFolder = true;
  AddPaths(Paths);
}

void TAddCommand::AddPaths(const QStringList& Paths) {
  std::vector<std::string> List;
  List.reserve(static_cast<std::size_t>(Paths.size()));
  for (const QString& Path : Paths) List.push_back(Path.toStdString());
  (void)RunAdd(List);
  FMain.RefreshView();
}

std::optional<TFileEntry> TAddCommand::AddAs(const QString& Path, const std::string& StoredName, bool Encrypt) {
  TArchiver& Archiver = FSession.Archiver1;
  const std::int32_t CountBefore = Archiver.FileCount();
  bool Added = false;
  {
    const TComponentSettingsScope Settings(Archiver);
    Archiver.SetOptions(TOptions(Archiver.Options()).Set(oEncryptFiles, Encrypt));
    FStoredName = StoredName;
    Added = RunAdd({QFile::encodeName(Path).toStdString()});
    FStoredName.reset();
  }
  // A file that failed and was skipped under the error policy still counts
  // as handled: only the list, which takes a file once its header is
  // written, tells that it went in.
  if (!Added || Archiver.FileCount() != CountBefore + 1 || Archiver.Files(CountBefore).Entry.Name != StoredName)
    return std::nullopt;
  return Archiver.Files(CountBefore).Entry;
}

bool TAddCommand::RunAdd(const std::vector<std::string>& List) {
  try {
    return FSession.Archiver1.AddFiles(List);
  } catch (const EAbort&) {
    // Cancelled, or ended after telling the user: the files added so far stay.
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
  }
  return false;
}

void TAddCommand::MItempastClick() {
  QClipboard* Clipboard = QGuiApplication::clipboard();
  const QMimeData* Data = Clipboard->mimeData();
  if (Data == nullptr || !HoldsFiles(*Data)) return;
  DropFiles(*Data);
  Clipboard->clear();
}

void TAddCommand::PopconPopup() { FNPast->setEnabled(ClipboardHoldsFiles()); }

void TAddCommand::Archiver1AddFile(TFileEntry& FileEntry) {
  if (FStoredName)
    FileEntry.Name = *FStoredName;
  else
    PlaceUnderCurrentFolder(FileEntry);
  const TFrmPross* Progress = FMain.Feedback().ProgressWindow();
  if (Progress != nullptr && Progress->isVisible())
    ShowWhereFileGoes(QString::fromStdString(FSession.Archiver1.NameEncoding().ToNative(FileEntry.Name)));
}

void TAddCommand::PlaceUnderCurrentFolder(TFileEntry& FileEntry) const {
  if (AddToCurrentFolder && !HasDrivePart(FileEntry.Name))
    FileEntry.Name = FSession.Archiver1.NameEncoding().ToStored(CurrentBoxFolder().toStdString()) + FileEntry.Name;
}

void TAddCommand::ShowWhereFileGoes(const QString& StoredName) {
  const auto FolderEnd = StoredName.lastIndexOf(QChar(kStoredSeparator)) + 1;
  const QString Folder = StoredName.left(FolderEnd);
  // The destination is the box's path of the stored folder, which already
  // holds the current box folder; it starts with the root's name.
  const TFolderNode* Root = FMain.BoxModel().Tree().Root();
  const QString BoxRoot = (Root != nullptr ? Root->Text() : BoxPathRoot()) + QChar(kStoredSeparator);
  FMain.Feedback().ProgressWindow()->ShowFileRoute(StoredName.mid(FolderEnd),
                                                   FillText(TextById(kRoute), {Folder, BoxRoot + Folder}));
}

void TAddCommand::Archiver1NeedNewDisk() {
  QMessageBox::information(&FMain, NoteCaption(), TextById(kDriveFull));
  throw EAbort();
}

}  // namespace zindora::desktop
