// The drive view: the folders and files of the computer in the drive list
// DirView1, under the view styles of the box list. Its top level is the
// computer ("我的电脑\", TComputerModel); below it the file system
// (QFileSystemModel, without the box file). Activating an item (Enter or a
// double-click) enters a folder and opens a file with the desktop's default
// program.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFileSystemModel;
class QModelIndex;

namespace zindora::desktop {

class TComputerModel;
class TDriveListFilter;
class TStyledView;

class TDriveView : public QObject {
  Q_OBJECT

 public:
  // RefuseWhenBusy answers, after telling the user, whether the program is
  // too busy for a command; every command of the view asks it first.
  TDriveView(TStyledView& View, std::function<bool()> RefuseWhenBusy, QObject* Parent = nullptr);

  // The folder shown, or "" at the computer level.
  [[nodiscard]] QString Folder() const;
  [[nodiscard]] bool AtComputerLevel() const { return FAtComputer; }
  // Shows Folder; false, changing nothing, when it is no folder.
  bool SetFolder(const QString& Folder);
  void ShowComputer();
  // The parent folder; from the root of a volume, the computer level.
  void GoUp();
  // Makes the item Path of the list shown the current and only selected
  // one, in sight; nothing when the list does not show it.
  void MakeCurrent(const QString& Path);
  // Reads the folder shown (or the volumes) again.
  void Refresh();

  [[nodiscard]] TComputerModel& Computer() { return *FComputer; }
  [[nodiscard]] QFileSystemModel& Files() { return *FFiles; }
  // The full path of a row of the list, "" for none.
  [[nodiscard]] QString PathAt(const QModelIndex& ViewIndex) const;
  // The full paths of the selected rows, in the list's order.
  [[nodiscard]] QStringList SelectedPaths() const;
  // Enters the folder or opens the file at ViewIndex.
  void Activate(const QModelIndex& ViewIndex);
  // Shows Folder and tells that the user entered it.
  void EnterFolder(const QString& Folder);
  // Opens Path with the desktop's default program.
  static void OpenFile(const QString& Path);

  [[nodiscard]] TStyledView& StyledView() const { return FView; }
  // True, after telling the user, while the program is too busy for a command.
  [[nodiscard]] bool RefuseWhenBusy() const { return FRefuseWhenBusy(); }

 signals:
  // The user entered Location (a folder, or the computer level) from the list.
  void LocationEntered(const QString& Location);

 private:
  void ShowFilesAt(const QString& Folder);

  TStyledView& FView;
  std::function<bool()> FRefuseWhenBusy;
  QFileSystemModel* FFiles;
  TDriveListFilter* FFileList;
  TComputerModel* FComputer;
  bool FAtComputer = false;
};

}  // namespace zindora::desktop
