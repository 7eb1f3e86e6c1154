/*
 * Switches one styled view between two models: the computer-level volume list and the file system
 * seen through a filter proxy, with FAtComputer recording which one is installed. SetFolder, GoUp,
 * Refresh and EnterFolder all end in ShowFilesAt or ShowComputer. Those two swap the model only
 * when the level changes, then set the root index. Paths are read back by mapping view indexes
 * through the proxy to the file system model, or by asking the computer model for a row's folder.
 * Activation from any of the view's lists passes the busy check before it enters a folder or opens
 * a file.
 */
#include "lists/drive_view.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>

#include "lists/computer_model.h"
#include "lists/drive_filter.h"
#include "lists/styled_view.h"

namespace zindora::desktop {

namespace {

// A folder is a volume root when it is "/" itself, or when it is the mount point of a volume that
// IsUserVolume lists; "/media/disk/docs" on a volume mounted at "/media/disk" gives false, because
// the storage root differs from the folder.
bool IsVolumeRoot(const QString& Folder) {
  const QStorageInfo Volume(Folder);
  return Folder == QStringLiteral("/") || (Volume.rootPath() == Folder && IsUserVolume(FactsOf(Volume)));
}

}  // namespace

TDriveView::TDriveView(TStyledView& View, std::function<bool()> RefuseWhenBusy, QObject* Parent)
    : QObject(Parent),
      FView(View),
      FRefuseWhenBusy(std::move(RefuseWhenBusy)),
      FFiles(new QFileSystemModel(this)),
      FFileList(new TDriveListFilter(*FFiles, this)),
      FComputer(new TComputerModel(this)) {
  // The model's own pictures come from the icon theme alone; the widget
  // style's stand in where the desktop has no theme. The provider outlives
  // every model that uses it.
  static QFileIconProvider DrivePictures;
  FFiles->setIconProvider(&DrivePictures);
  // An empty root path makes the model cover the whole file system, so any folder can later be
  // shown by its index.
  FFiles->setRootPath(QString());
  // Names are edited in place (F2).
  FFiles->setReadOnly(false);
  // Hidden and system entries are listed too; "." and ".." are left out.
  FFiles->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  FView.SetModel(FFileList);
  // Every view of the styled view is connected, so Enter and double-click work in whichever view
  // style is current.
  for (QAbstractItemView* List : FView.Views())
    connect(List, &QAbstractItemView::activated, this, &TDriveView::Activate);
}

QString TDriveView::Folder() const {
  if (FAtComputer) return {};
  // The current view's root index belongs to the proxy, so it is mapped to the source before its
  // path is read.
  return FFiles->filePath(FFileList->mapToSource(FView.CurrentView()->rootIndex()));
}

bool TDriveView::SetFolder(const QString& Folder) {
  // The check comes before anything changes, so a missing path or a plain file leaves the level
  // and the folder as they were.
  if (!QFileInfo(Folder).isDir()) return false;
  ShowFilesAt(Folder);
  return true;
}

void TDriveView::ShowFilesAt(const QString& Folder) {
  if (FAtComputer) {
    FView.SetModel(FFileList);
    FAtComputer = false;
  }
  const QModelIndex Shown = FFiles->index(Folder);
  // A view fetches a folder's items when it lays them out; a hidden one must
  // not wait for that.
  if (FFiles->canFetchMore(Shown)) FFiles->fetchMore(Shown);
  // The root is set through the proxy mapping because the views show the filtered model, not the
  // file system model.
  FView.SetRootIndex(FFileList->mapFromSource(Shown));
}

void TDriveView::ShowComputer() {
  // The volumes are read again on every call, so Refresh at the computer level picks up new
  // mounts.
  FComputer->Reload();
  if (!FAtComputer) {
    FView.SetModel(FComputer);
    FAtComputer = true;
  }
  // An invalid root index shows the computer model's top rows.
  FView.SetRootIndex({});
}

void TDriveView::GoUp() {
  if (FAtComputer) return;
  const QString Current = Folder();
  // An empty folder or a volume root climbs to the computer level; any other folder goes to its
  // parent path, so "/home/user/docs" becomes "/home/user".
  if (Current.isEmpty() || IsVolumeRoot(Current))
    ShowComputer();
  else
    ShowFilesAt(QFileInfo(Current).path());
}

void TDriveView::Refresh() {
  if (FAtComputer)
    ShowComputer();
  else
    SetFolder(Folder());
}

void TDriveView::MakeCurrent(const QString& Path) {
  QAbstractItemView* List = FView.CurrentView();
  QModelIndex Item;
  if (FAtComputer) {
    // At the computer level the rows are searched one by one for a matching folder, stopping at
    // the first match.
    for (int Row = 0; Row < FComputer->rowCount() && !Item.isValid(); ++Row)
      if (FComputer->FolderAt(FComputer->index(Row, 0)) == Path) Item = FComputer->index(Row, 0);
  } else {
    Item = FFileList->mapFromSource(FFiles->index(Path));
  }
  // Only an item lying directly in the shown folder is selected; any other path leaves the
  // selection alone.
  if (!Item.isValid() || Item.parent() != List->rootIndex()) return;
  List->setCurrentIndex(Item);
  List->scrollTo(Item);
}

QString TDriveView::PathAt(const QModelIndex& ViewIndex) const {
  if (!ViewIndex.isValid()) return {};
  if (FAtComputer) return FComputer->FolderAt(ViewIndex);
  return FFiles->filePath(FFileList->mapToSource(ViewIndex));
}

QStringList TDriveView::SelectedPaths() const {
  QModelIndexList Rows;
  // The list view selects names only, the details view whole rows.
  for (const QModelIndex& Index : FView.CurrentView()->selectionModel()->selectedIndexes())
    if (Index.column() == 0) Rows << Index;
  // Model indexes compare by row and then by column, so sorting gives the list's order whatever
  // order the user selected in.
  std::sort(Rows.begin(), Rows.end());
  QStringList Paths;
  for (const QModelIndex& Row : Rows) Paths << PathAt(Row);
  return Paths;
}

void TDriveView::Activate(const QModelIndex& ViewIndex) {
  const QString Path = PathAt(ViewIndex);
  // An invalid index yields an empty path and returns before the busy check can run.
  if (Path.isEmpty() || FRefuseWhenBusy()) return;
  if (QFileInfo(Path).isDir())
    EnterFolder(Path);
  else
    OpenFile(Path);
}

void TDriveView::EnterFolder(const QString& Folder) {
  ShowFilesAt(Folder);
  // Only activation and EnterFolder emit the signal; SetFolder and GoUp change the folder
  // silently.
  emit LocationEntered(Folder);
}

void TDriveView::OpenFile(const QString& Path) { QDesktopServices::openUrl(QUrl::fromLocalFile(Path)); }

}  // namespace zindora::desktop
