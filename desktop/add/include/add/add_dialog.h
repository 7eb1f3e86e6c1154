// TAdd: the Add dialog, where the user picks the files and folders that go
// into the box from a list of one folder of the file system (without the
// box file itself; a combo of the folders above it and of the computer's
// places, a parent-folder and a new-folder button), the compression level
// and whether the files are encrypted. It is created once and keeps the folder it showed last; each
// showing reads the folder afresh. The folder options of the add (recursion,
// the starting folder, empty folders, path storage, adding to the current
// box folder) ride along in hidden controls: they carry values, the user
// never sees them.
//
//   TAdd Add(Session.ExeDir, &Main);
//   Add.Load(Session.Archiver1, AddToCurrentFolder);
//   if (Add.exec() == QDialog::Accepted) Archiver.AddFiles(...Add.SelectedPaths()...);
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

#include "engine/custom_archiver.h"

class QFileSystemModel;
class QModelIndex;

namespace zindora::desktop {
class TDriveListFilter;
}

namespace Ui {
class TAdd;
}

namespace zindora::desktop {

class TAdd : public QDialog {
  Q_OBJECT

 public:
  // StartFolder: the folder the list shows first, the program's folder
  // (where the box's drive is), also offered among the places.
  explicit TAdd(const QString& StartFolder, QWidget* Parent = nullptr);
  ~TAdd() override;

  // Sets the choices a use starts from: the component's options, level and
  // path storage, and whether names go under the current box folder. The
  // box's header decides what may change: encryption only in a box that is
  // not encrypted as a whole, the level only in a compressed one.
  void Load(const TCustomArchiver& Archiver, bool AddToCurrentFolder);

  // The choices, as the user left them.
  [[nodiscard]] bool CryptFiles() const;
  [[nodiscard]] TCompressionLevel CompressionLevel() const;
  [[nodiscard]] bool AddToCurrentFolder() const;

  // The folder the list shows, and showing another one.
  [[nodiscard]] QString ShownFolder() const { return FShownFolder; }
  void ShowFolder(const QString& Folder);
  // The selected files and folders of the list, in the list's order.
  [[nodiscard]] QStringList SelectedPaths() const;

 protected:
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // A fresh list model: the file system's model keeps what it read once.
  void RefreshList();
  void FillFolderCombo();
  void cbFoldersActivated(int Index);
  void lvFilesDoubleClicked(const QModelIndex& Index);
  void btnParentClick();
  // Makes a new folder in the shown one and selects it.
  void btnNewFolderClick();
  void SelectNewFolder();
  void FillItemLists();

  std::unique_ptr<Ui::TAdd> FUi;
  QFileSystemModel* FFiles = nullptr;
  // The list's model: FFiles without the box file.
  TDriveListFilter* FList = nullptr;
  const QString FProgramFolder;
  QString FShownFolder;
  // The folder the new-folder button made last, while the list may still
  // be reading the shown folder.
  QString FNewFolder;
};

}  // namespace zindora::desktop
