/*
 * Runs the extract dialog around a folder tree of the file system. Picking a tree node writes its
 * path into the path edit, and that edit is what ExtractFolder returns. The caller calls Load
 * before exec and reads the choices afterwards. Extract and Show first pass the typed folder to
 * MakeFolder and go on only when it answers true. The texts of the choices come from the text
 * tables and are filled again when the refill event arrives.
 */
#include "extract/extract_dialog.h"

#include <QDir>
#include <QFileSystemModel>

#include <algorithm>

#include "lists/new_folder.h"
#include "translation/item_lists.h"
#include "ui_extract_dialog.h"

namespace zindora::desktop {

namespace {

// The texts of the two files choices and of the restore actions, one item
// per choice; a restore action's item sits at the action's ordinal.
constexpr int kFilesChoicesText = 1403;
constexpr int kRestoreActionsText = 1405;

}  // namespace

TExtract::TExtract(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FUi(std::make_unique<Ui::TExtract>()) {
  FUi->setupUi(this);
  FFolders = new QFileSystemModel(this);
  // Drives are listed so that every root can be reached; "." and ".." entries are left out.
  FFolders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
  // Rooting the model at the file system root lets any folder be expanded and selected.
  FFolders->setRootPath(QDir::rootPath());
  // A new folder is named in the tree itself.
  FFolders->setReadOnly(false);
  FUi->JamShellTree1->setModel(FFolders);
  // Folders only: the size, type and date columns say nothing here.
  for (int Column = 1; Column < FFolders->columnCount(); ++Column) FUi->JamShellTree1->hideColumn(Column);
  connect(FUi->JamShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& Current) {
            // An invalid current index leaves the typed path as it is.
            if (Current.isValid()) FUi->edExtractPath->setText(QDir::toNativeSeparators(FFolders->filePath(Current)));
          });
  connect(FUi->btnShow, &QPushButton::clicked, this, &TExtract::btnShowClick);
  connect(FUi->btnExtract, &QPushButton::clicked, this, &TExtract::btnExtractClick);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->btnNewFolder, &QPushButton::clicked, this, &TExtract::btnNewFolderClick);
  FillItemLists();
  // Load never sets the path, so after the first use the edit keeps the last folder.
  SelectFolder(QDir::homePath());
  setFixedSize(sizeHint().expandedTo(size()));
}

TExtract::~TExtract() = default;

void TExtract::Load(TRestoreAction RestoreAction, bool UseFolderNames, bool HasSelection) {
  // The restore action is used directly as the combo's index, so the item order must follow
  // TRestoreAction's ordinals.
  FUi->cbRestore->setCurrentIndex(static_cast<int>(RestoreAction));
  FUi->cbRestorePath->setChecked(UseFolderNames);
  (HasSelection ? FUi->rbSelectedFiles : FUi->rbAllFiles)->setChecked(true);
  FUi->CBOpen->setChecked(true);
}

QString TExtract::ExtractFolder() const { return FUi->edExtractPath->text(); }

bool TExtract::SelectedFilesOnly() const { return FUi->rbSelectedFiles->isChecked(); }

TRestoreAction TExtract::RestoreAction() const {
  // An empty combo reports -1; clamping it to 0 returns the first action.
  return static_cast<TRestoreAction>(std::max(FUi->cbRestore->currentIndex(), 0));
}

bool TExtract::UseFolderNames() const { return FUi->cbRestorePath->isChecked(); }

bool TExtract::OpenFolderAfterwards() const { return FUi->CBOpen->isChecked(); }

void TExtract::SelectFolder(const QString& Folder) {
  const QModelIndex Index = FFolders->index(Folder);
  // The path is written even when the model has no index for it, for example a folder that does
  // not exist yet.
  FUi->edExtractPath->setText(QDir::toNativeSeparators(Folder));
  if (!Index.isValid()) return;
  FUi->JamShellTree1->setCurrentIndex(Index);
  FUi->JamShellTree1->scrollTo(Index);
}

bool TExtract::event(QEvent* Event) {
  if (Event->type() == RefillItemListsEvent()) FillItemLists();
  return QDialog::event(Event);
}

void TExtract::btnShowClick() {
  // When MakeFolder answers true, the tree moves to the typed folder.
  if (MakeFolder(*this, ExtractFolder())) SelectFolder(ExtractFolder());
}

void TExtract::btnExtractClick() {
  if (MakeFolder(*this, ExtractFolder())) accept();
}

void TExtract::btnNewFolderClick() {
  const QModelIndex Parent = FUi->JamShellTree1->currentIndex();
  if (!Parent.isValid()) return;
  // The new name is chosen inside the current tree folder; without a current folder nothing
  // happens.
  const QString Folder = NewFolderName(QDir(FFolders->filePath(Parent)));
  if (!MakeFolder(*this, Folder)) return;
  SelectFolder(Folder);
  // Opens the new node's name for editing, which the model allows because it is not read-only.
  if (const QModelIndex Made = FFolders->index(Folder); Made.isValid()) FUi->JamShellTree1->edit(Made);
}

void TExtract::FillItemLists() {
  // The radio texts change only when the text holds exactly two items, the selected-files choice
  // first.
  if (const QStringList Choices = ItemsOfText(kFilesChoicesText); Choices.size() == 2) {
    FUi->rbSelectedFiles->setText(Choices.at(0));
    FUi->rbAllFiles->setText(Choices.at(1));
  }
  // The chosen index is saved because clear resets it.
  const int Chosen = FUi->cbRestore->currentIndex();
  FUi->cbRestore->clear();
  FUi->cbRestore->addItems(ItemsOfText(kRestoreActionsText));
  FUi->cbRestore->setCurrentIndex(Chosen);
}

}  // namespace zindora::desktop
