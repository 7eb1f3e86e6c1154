// Adding to the box without a dialog: files dropped on the main window or on
// the floating window, and files pasted from the clipboard (the box list's
// pop-up menu and the floating window's menu). Every road ends in
// AddDroppedFiles, which adds at once with the encryption, path storage and
// level left by the last add, takes folders whole and files everything
// under the box folder on show. While the component adds, each stored name
// is put under that folder and the progress window tells where it goes.
//
//   TAddCommand Add(Windows.Main, Windows.FrmMin);  // wires drops and pastes
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "main_window/floating_window.h"
#include "main_window/main_window.h"
#include "session/box_session.h"

class QAction;
class QMimeData;

namespace zindora::desktop {

class TAddCommand : public QObject {
  Q_OBJECT

 public:
  TAddCommand(TBoxSession& Session, TMain& Main, TFrmMin& FloatingWindow);

  // Whether stored names go under the current box folder.
  bool AddToCurrentFolder = true;

  // "photos\2004\" for the box folder on show; empty at the box's root.
  [[nodiscard]] QString CurrentBoxFolder() const;

  // Adds Paths (files and folders, native) to the box at once.
  void AddDroppedFiles(const QStringList& Paths);
  // Adds Paths with the component's settings as they stand, telling the user
  // of a failure, then lists the box again: the end of every road, the Add
  // dialog's too.
  void AddPaths(const QStringList& Paths);
  // Adds the file Path under the stored name StoredName, encrypted or not;
  // the component's options stay as they were. The new entry, once it is in
  // the box; nothing when it is not (the error policy may have skipped it).
  std::optional<TFileEntry> AddAs(const QString& Path, const std::string& StoredName, bool Encrypt);
  // A drop of Data on the main window: opens the box when none is open,
  // refuses while busy, refuses anything but local files.
  void DropFiles(const QMimeData& Data);
  // The paste entries: a drop of the clipboard's files, then the clipboard
  // is emptied.
  void MItempastClick();
  // The box list's pop-up menu offers paste while the clipboard holds files.
  void PopconPopup();

  [[nodiscard]] QAction* PasteAction() const { return FNPast; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Archiver1AddFile(TFileEntry& FileEntry);
  // Files and empty folders alike go under the box folder on show.
  void PlaceUnderCurrentFolder(TFileEntry& FileEntry) const;
  void Archiver1NeedNewDisk();
  void ShowWhereFileGoes(const QString& StoredName);
  // True when the component added every item of List.
  bool RunAdd(const std::vector<std::string>& List);

  TBoxSession& FSession;
  TMain& FMain;
  TFrmMin& FFloatingWindow;
  QAction* FNPast = nullptr;
  // The name the file being added by AddAs is stored under.
  std::optional<std::string> FStoredName;
};

}  // namespace zindora::desktop
