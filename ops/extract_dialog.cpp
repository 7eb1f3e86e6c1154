/*
 * Lets the user choose where and how to extract. A folder tree of the file system copies its
 * current folder into the path edit, and the show, extract and new-folder buttons create the typed
 * folder before they go on. Load sets the choices from the caller, and the getters read them back
 * once the dialog ends. The choice texts come from the text table and are filled again on the
 * program's refill event.
 */
#include "ops/extract_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/item_lists.h"
#include "ui_extract_dialog.h"

namespace zindora::ops {

namespace {

// The texts of the two files choices and of the restore actions, one item
// per choice; a restore action's item sits at the action's ordinal.
constexpr int kFilesChoicesText = 1403;
constexpr int kRestoreActionsText = 1405;

// The name of a new folder in Parent: "新建文件夹", numbered when taken.
QString NewFolderName(const QDir& Parent) {
  const QString Base = QStringLiteral("新建文件夹");
  QString Name = Base;
  // Numbering starts at 2: when the base name exists the next try is "新建文件夹 (2)", then "(3)",
  // until a name is free.
  for (int Number = 2; Parent.exists(Name); ++Number) Name = QStringLiteral("%1 (%2)").arg(Base).arg(Number);
  return Parent.filePath(Name);
}

// Creates Folder with its missing parents. Nothing when it is a folder
// afterwards; otherwise what the warning adds: a line naming the folder and
// the cause (nothing for an empty name).
std::optional<QString> CreateFolder(const QString& Folder) {
  // An empty optional string still means failure, so the warning shows only its fixed text.
  if (Folder.isEmpty()) return QString();
  const std::filesystem::path Path(QFile::encodeName(Folder).toStdString());
  std::error_code Error;
  std::filesystem::create_directories(Path, Error);
  std::error_code Ignored;
  // A path that already exists raises no error here, so the explicit check is what turns an
  // existing plain file of that name into a failure.
  if (!Error && !std::filesystem::is_directory(Path, Ignored)) Error = std::make_error_code(std::errc::not_a_directory);
  if (!Error) return std::nullopt;
  return QStringLiteral("\n%1: %2").arg(Folder, QString::fromLocal8Bit(Error.message()));
}

}  // namespace

// Fixing the size to the larger of the layout's hint and the designed size keeps every control
// visible and stops resizing.
TExtract::TExtract(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FUi(std::make_unique<Ui::TExtract>()) {
  FUi->setupUi(this);
  FFolders = new QFileSystemModel(this);
  FFolders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
  // Rooted at the file-system root so that SelectFolder can find any absolute folder, the home
  // folder included.
  FFolders->setRootPath(QDir::rootPath());
  // A new folder is named in the tree itself.
  FFolders->setReadOnly(false);
  FUi->JamShellTree1->setModel(FFolders);
  // Folders only: the size, type and date columns say nothing here.
  for (int Column = 1; Column < FFolders->columnCount(); ++Column) FUi->JamShellTree1->hideColumn(Column);
  // Choosing a folder in the tree overwrites whatever was typed in the path edit; typing does not
  // move the tree.
  connect(FUi->JamShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& Current) {
            if (Current.isValid()) FUi->edExtractPath->setText(QDir::toNativeSeparators(FFolders->filePath(Current)));
          });
  connect(FUi->btnShow, &QPushButton::clicked, this, &TExtract::btnShowClick);
  connect(FUi->btnExtract, &QPushButton::clicked, this, &TExtract::btnExtractClick);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->btnNewFolder, &QPushButton::clicked, this, &TExtract::btnNewFolderClick);
  // The texts are filled before the start folder is selected, and the constructor ends by fixing
  // the dialog size.
  FillItemLists();
  SelectFolder(QDir::homePath());
  setFixedSize(sizeHint().expandedTo(size()));
}

TExtract::~TExtract() = default;

// The restore action's ordinal is used directly as the combo row, which matches the item order of
// its text.
void TExtract::Load(TRestoreAction RestoreAction, bool UseFolderNames, bool HasSelection) {
  FUi->cbRestore->setCurrentIndex(static_cast<int>(RestoreAction));
  FUi->cbRestorePath->setChecked(UseFolderNames);
  (HasSelection ? FUi->rbSelectedFiles : FUi->rbAllFiles)->setChecked(true);
  FUi->CBOpen->setChecked(true);
}

QString TExtract::ExtractFolder() const { return FUi->edExtractPath->text(); }

bool TExtract::SelectedFilesOnly() const { return FUi->rbSelectedFiles->isChecked(); }

TRestoreAction TExtract::RestoreAction() const {
  // Clamped because an empty or unselected combo reports -1, which is no valid action.
  return static_cast<TRestoreAction>(std::max(FUi->cbRestore->currentIndex(), 0));
}

bool TExtract::UseFolderNames() const { return FUi->cbRestorePath->isChecked(); }

bool TExtract::OpenFolderAfterwards() const { return FUi->CBOpen->isChecked(); }

void TExtract::SelectFolder(const QString& Folder) {
  const QModelIndex Index = FFolders->index(Folder);
  // The edit takes the folder even when the tree has no index for it yet, so the path is never
  // lost.
  FUi->edExtractPath->setText(QDir::toNativeSeparators(Folder));
  if (!Index.isValid()) return;
  FUi->JamShellTree1->setCurrentIndex(Index);
  FUi->JamShellTree1->scrollTo(Index);
}

bool TExtract::event(QEvent* Event) {
  // The event is still passed on, so the dialog's own handling of it is kept.
  if (Event->type() == app::RefillItemListsEvent()) FillItemLists();
  return QDialog::event(Event);
}

void TExtract::btnShowClick() {
  // The folder is created first, so the tree can show it.
  if (MakeFolder(ExtractFolder())) SelectFolder(ExtractFolder());
}

void TExtract::btnExtractClick() {
  // The dialog closes only when the folder exists afterwards, so the caller always gets a usable
  // target.
  if (MakeFolder(ExtractFolder())) accept();
}

void TExtract::btnNewFolderClick() {
  const QModelIndex Parent = FUi->JamShellTree1->currentIndex();
  // Without a current folder in the tree there is no parent for the new one.
  if (!Parent.isValid()) return;
  const QString Folder = NewFolderName(QDir(FFolders->filePath(Parent)));
  if (!MakeFolder(Folder)) return;
  SelectFolder(Folder);
  // The model may not list the new folder yet; then it is only selected by path, and renaming in
  // place is skipped.
  if (const QModelIndex Made = FFolders->index(Folder); Made.isValid()) FUi->JamShellTree1->edit(Made);
}

bool TExtract::MakeFolder(const QString& Folder) {
  const std::optional<QString> Failure = CreateFolder(Folder);
  if (!Failure) return true;
  QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("文件夹不存在或未能成功创建!") + *Failure);
  return false;
}

void TExtract::FillItemLists() {
  // The radio texts are replaced only when the table gives exactly two items; otherwise the
  // designed texts stay.
  if (const QStringList Choices = app::ItemsOfText(kFilesChoicesText); Choices.size() == 2) {
    FUi->rbSelectedFiles->setText(Choices.at(0));
    FUi->rbAllFiles->setText(Choices.at(1));
  }
  // Clearing drops the current row, so it is saved first and set again on the new items.
  const int Chosen = FUi->cbRestore->currentIndex();
  FUi->cbRestore->clear();
  FUi->cbRestore->addItems(app::ItemsOfText(kRestoreActionsText));
  FUi->cbRestore->setCurrentIndex(Chosen);
}

}  // namespace zindora::ops
