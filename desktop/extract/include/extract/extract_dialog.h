// TExtract: the Extract dialog, where the user picks the folder that files
// leave the box for (typed, or chosen in a tree of the file system's
// folders), which files go (the selected ones or all), whether their stored
// folders are recreated, what happens to files that exist already, and
// whether the folder opens afterwards. The dialog creates a missing folder,
// parents included, before it accepts it. It is created once and keeps its
// choices between uses.
//
//   TExtract Extract(&Main);
//   Extract.Load(raAsk, true, /*HasSelection=*/true);
//   if (Extract.exec() == QDialog::Accepted) Extract.ExtractFolder();
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

#include "engine/custom_extractor.h"

class QFileSystemModel;

namespace Ui {
class TExtract;
}

namespace zindora::desktop {

class TExtract : public QDialog {
  Q_OBJECT

 public:
  explicit TExtract(QWidget* Parent = nullptr);
  ~TExtract() override;

  // Sets the choices a use of the dialog starts from: the component's restore
  // action and use of folder names, the selected files when the box list
  // has a selection (all files otherwise), and opening the folder afterwards.
  // The folder stays what it was last.
  void Load(TRestoreAction RestoreAction, bool UseFolderNames, bool HasSelection);

  // The choices, as the user left them.
  [[nodiscard]] QString ExtractFolder() const;
  [[nodiscard]] bool SelectedFilesOnly() const;
  [[nodiscard]] TRestoreAction RestoreAction() const;
  [[nodiscard]] bool UseFolderNames() const;
  [[nodiscard]] bool OpenFolderAfterwards() const;

  // Shows Folder in the tree and in the edit.
  void SelectFolder(const QString& Folder);

 protected:
  bool event(QEvent* Event) override;

 private:
  void btnShowClick();
  void btnExtractClick();
  // Makes a new folder in the tree's folder and lets the user name it there.
  void btnNewFolderClick();
  void FillItemLists();

  std::unique_ptr<Ui::TExtract> FUi;
  QFileSystemModel* FFolders = nullptr;
};

}  // namespace zindora::desktop
