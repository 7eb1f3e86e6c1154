/*
 * Implements the Add dialog. A QFileSystemModel (FFiles) feeds a TDriveListFilter (FList), which
 * feeds the file list view. RefreshList rebuilds both models on every showing, and ShowFolder
 * points the view at one folder and refills the folder combo with that folder's chain from the
 * root plus the computer's places. A folder made by the new-folder button is selected once the
 * model has read it, possibly only on its directoryLoaded signal. Load sets the choice controls
 * from the component and the box header, and the getters read them back after exec.
 */
#include "add/add_dialog.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QScreen>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "lists/drive_filter.h"
#include "lists/new_folder.h"
#include "translation/item_lists.h"
#include "ui_add_dialog.h"

namespace zindora::desktop {

namespace {

// Text ids whose items fill the path-storage and level combos; an item's index is the enum's
// value, as Load and CompressionLevel cast it.
constexpr int kPathStoragesText = 910;
constexpr int kCompressionLevelsText = 911;

// The folders from the file system's root down to Folder, outermost first.
QStringList FolderChain(const QString& Folder) {
  // For example, "/home/user/docs" gives "/", "/home", "/home/user", "/home/user/docs".
  QStringList Chain{Folder};
  while (!QDir(Chain.first()).isRoot()) Chain.prepend(QFileInfo(Chain.first()).absolutePath());
  return Chain;
}

// Folder, or its nearest ancestor that is still there (the folder was
// removed since, or its drive taken out).
QString NearestExistingFolder(QString Folder) {
  while (!QFileInfo(Folder).isDir() && !QDir(Folder).isRoot()) Folder = QFileInfo(Folder).absolutePath();
  // The loop stops at the root even when the root is not a directory, so it always ends.
  return Folder;
}

// The computer's places besides the shown folder's chain: the home folder,
// the program's folder and the mounted removable and extra drives.
QStringList Places(const QString& ProgramFolder) {
  // Home and the program folder come first; removeDuplicates keeps the first occurrence, so a
  // folder that is also a volume root appears once.
  QStringList Found{QDir::homePath(), ProgramFolder};
  for (const QStorageInfo& Volume : QStorageInfo::mountedVolumes()) {
    const QString Root = Volume.rootPath();
    // Only ready volumes mounted under /media/, /run/media/ or /mnt/ are listed; the system's own
    // root and other mounts are left out.
    if (Volume.isValid() && Volume.isReady() && QFileInfo(Root).isDir() &&
        (Root.startsWith(QStringLiteral("/media/")) || Root.startsWith(QStringLiteral("/run/media/")) ||
         Root.startsWith(QStringLiteral("/mnt/"))))
      Found << Root;
  }
  Found.removeDuplicates();
  return Found;
}

}  // namespace

// The list first shows the program folder, made absolute.
TAdd::TAdd(const QString& StartFolder, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FUi(std::make_unique<Ui::TAdd>()),
      FProgramFolder(QDir(StartFolder).absolutePath()),
      FShownFolder(FProgramFolder) {
  FUi->setupUi(this);
  // Values for the add, never changed by the user.
  FUi->gbFolderOptions->setVisible(false);
  FUi->btnParent->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  FUi->btnNewFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  connect(FUi->cbFolders, &QComboBox::activated, this, &TAdd::cbFoldersActivated);
  connect(FUi->lvFiles, &QListView::doubleClicked, this, &TAdd::lvFilesDoubleClicked);
  connect(FUi->btnParent, &QToolButton::clicked, this, &TAdd::btnParentClick);
  connect(FUi->btnNewFolder, &QToolButton::clicked, this, &TAdd::btnNewFolderClick);
  connect(FUi->btnAdd, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FillItemLists();
  RefreshList();
  // The size is fixed, but never smaller than the layout needs.
  setFixedSize(sizeHint().expandedTo(size()));
}

TAdd::~TAdd() = default;

void TAdd::Load(const TCustomArchiver& Archiver, bool AddToCurrentFolder) {
  const TOptions Options = Archiver.Options();
  // These checkboxes sit in the hidden group box; they only carry the options.
  FUi->cbRecurse->setChecked(Options.Contains(oRecurseFolders));
  FUi->cbIncludeCurrent->setChecked(Options.Contains(oIncludeStartingDirectory));
  FUi->cbEmptyFolders->setChecked(Options.Contains(oStoreEmptyFolders));
  FUi->cbCryptFiles->setChecked(Options.Contains(oEncryptFiles));
  const TArchiveFlags Flags = Archiver.Header().ArchiveFlags;
  // A box encrypted as a whole encrypts every file anyway.
  FUi->cbCryptFiles->setEnabled(!Flags.Contains(afCrypted));
  FUi->cbAddToCurrentFolder->setChecked(AddToCurrentFolder);
  // The combo index equals the enum value.
  FUi->cbPathStorage->setCurrentIndex(static_cast<int>(Archiver.PathStorage()));
  FUi->cbComprLevel->setCurrentIndex(static_cast<int>(Archiver.CompressionLevel()));
  // A box that stores its blocks as they are has no level to choose.
  FUi->cbComprLevel->setEnabled(Flags.Contains(afCompressed));
}

bool TAdd::CryptFiles() const { return FUi->cbCryptFiles->isChecked(); }

TCompressionLevel TAdd::CompressionLevel() const {
  // An empty combo reports -1, which is clamped to the first level.
  return static_cast<TCompressionLevel>(std::max(FUi->cbComprLevel->currentIndex(), 0));
}

bool TAdd::AddToCurrentFolder() const { return FUi->cbAddToCurrentFolder->isChecked(); }

void TAdd::ShowFolder(const QString& Folder) {
  FShownFolder = QDir(Folder).absolutePath();
  // A pending new folder belongs to the folder shown before, so it is forgotten.
  FNewFolder.clear();
  // setRootPath returns a source index, which must be mapped through the filter for the view.
  FUi->lvFiles->setRootIndex(FList->mapFromSource(FFiles->setRootPath(FShownFolder)));
  FUi->lvFiles->clearSelection();
  FillFolderCombo();
}

QStringList TAdd::SelectedPaths() const {
  QModelIndexList Selected = FUi->lvFiles->selectionModel()->selectedIndexes();
  // Selected indexes come in the order they were picked; sorting by row gives the list's order.
  std::sort(Selected.begin(), Selected.end(),
            [](const QModelIndex& Left, const QModelIndex& Right) { return Left.row() < Right.row(); });
  QStringList Paths;
  for (const QModelIndex& Index : Selected)
    Paths << QDir::toNativeSeparators(FFiles->filePath(FList->mapToSource(Index)));
  return Paths;
}

bool TAdd::event(QEvent* Event) {
  // The combos are filled again on this event, each keeping its chosen index.
  if (Event->type() == RefillItemListsEvent()) FillItemLists();
  return QDialog::event(Event);
}

void TAdd::showEvent(QShowEvent* Event) {
  RefreshList();
  // Each showing centres the dialog on its screen's available area.
  if (const QScreen* Screen = screen()) move(Screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(Event);
}

void TAdd::RefreshList() {
  QFileSystemModel* Stale = FFiles;
  TDriveListFilter* StaleList = FList;
  // setModel gives the view a new selection model without deleting the old one, so it is deleted
  // here with the old filter and the old source model, in that order.
  QItemSelectionModel* StaleSelection = FUi->lvFiles->selectionModel();
  FFiles = new QFileSystemModel(this);
  FFiles->setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  FFiles->setNameFilters({QStringLiteral("*")});
  FFiles->setNameFilterDisables(false);
  FFiles->setReadOnly(true);
  // Folders first, then files, by name: the list's order is the add's.
  FFiles->sort(0, Qt::AscendingOrder);
  // A folder still being read when a new folder was made in it comes back
  // without the new one: it is selected again once the reading ends.
  connect(FFiles, &QFileSystemModel::directoryLoaded, this, [this](const QString& Folder) {
    // directoryLoaded also fires for folders other than the shown one.
    if (Folder != FShownFolder) return;
    SelectNewFolder();
    FNewFolder.clear();
  });
  // The box is never offered to itself, as in the drive view.
  FList = new TDriveListFilter(*FFiles, this);
  FUi->lvFiles->setModel(FList);
  delete StaleSelection;
  delete StaleList;
  delete Stale;
  // The folder shown before is read again, or its nearest ancestor that still exists.
  ShowFolder(NearestExistingFolder(FShownFolder));
}

void TAdd::FillFolderCombo() {
  QComboBox& Combo = *FUi->cbFolders;
  Combo.clear();
  const QFileIconProvider Icons;
  const auto AddFolders = [&Combo, &Icons](const QStringList& Folders) {
    for (const QString& Folder : Folders)
      Combo.addItem(Icons.icon(QFileInfo(Folder)), QDir::toNativeSeparators(Folder), Folder);
  };
  AddFolders(FolderChain(FShownFolder));
  // The index of the chain's last item, the shown folder itself.
  const int Shown = Combo.count() - 1;
  Combo.insertSeparator(Combo.count());
  AddFolders(Places(FProgramFolder));
  Combo.setCurrentIndex(Shown);
}

void TAdd::cbFoldersActivated(int Index) {
  // The separator row has no data, so choosing it does nothing.
  const QString Folder = FUi->cbFolders->itemData(Index).toString();
  if (!Folder.isEmpty()) ShowFolder(Folder);
}

void TAdd::lvFilesDoubleClicked(const QModelIndex& Index) {
  const QModelIndex Item = FList->mapToSource(Index);
  // Double-clicking a file does nothing; a folder is entered.
  if (FFiles->isDir(Item)) ShowFolder(FFiles->filePath(Item));
}

void TAdd::btnParentClick() {
  QDir Parent(FShownFolder);
  // cdUp fails at the root, leaving the list as it is.
  if (Parent.cdUp()) ShowFolder(Parent.absolutePath());
}

void TAdd::btnNewFolderClick() {
  const QString Folder = NewFolderName(QDir(FShownFolder));
  if (!MakeFolder(*this, Folder)) return;
  FNewFolder = Folder;
  SelectNewFolder();
}

void TAdd::SelectNewFolder() {
  if (FNewFolder.isEmpty()) return;
  const QModelIndex Made = FList->mapFromSource(FFiles->index(FNewFolder));
  // A folder the model has not read yet has no index; the directoryLoaded handler tries again.
  if (!Made.isValid()) return;
  FUi->lvFiles->setCurrentIndex(Made);
  FUi->lvFiles->scrollTo(Made);
}

void TAdd::FillItemLists() {
  for (auto [Combo, TextId] :
       {std::pair{FUi->cbPathStorage, kPathStoragesText}, std::pair{FUi->cbComprLevel, kCompressionLevelsText}}) {
    // The choice survives the refill; a combo with no choice stays at -1.
    const int Chosen = Combo->currentIndex();
    Combo->clear();
    Combo->addItems(ItemsOfText(TextId));
    Combo->setCurrentIndex(Chosen);
  }
}

}  // namespace zindora::desktop
