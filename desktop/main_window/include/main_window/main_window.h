// TMain: the box program's main window. It is built hidden at start and shown
// from the floating window; it shows the box session's archive in the box
// list lbView, or the drive in the drive list DirView1
// (one of them visible), the path combo CBPath with its history, and the
// window settings kept between runs. Minimising hides it; a close is refused
// while an operation or a launched program runs.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include "lists/box_model.h"
#include "lists/entry_selection.h"
#include "lists/list_places.h"
#include "lists/styled_view.h"
#include "session/box_session.h"

class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;

namespace Ui {
class TMain;
}

namespace zindora::desktop {

class TArchiveCommands;
class TDriveCommands;
class TDriveView;
class TOperationFeedback;

// How long a hint stays on screen.
inline constexpr int kHintPauseMs = 50000;

class TMain : public QMainWindow {
  Q_OBJECT

 public:
  // Session holds the box and outlives the window.
  explicit TMain(TBoxSession& Session, QWidget* Parent = nullptr);
  ~TMain() override;

  // The menu commands that other parts of the program answer.
  enum class TCommand {
    NewArchive,
    OpenArchive,
    OpenSegment,
    CloseArchive,
    Add,
    Extract,
    Delete,
    Find,
    Information,
    MakeSelfExtractor,
    Help,
    About
  };
  [[nodiscard]] QAction* Action(TCommand Command) const;
  // The box list, in the view style chosen.
  [[nodiscard]] TStyledView& BoxList() const;
  // The progress area of the top bar: its panel, its bar and the abort button.
  struct TProgressArea {
    QWidget* Panel;
    QProgressBar* Bar;
    QToolButton* Abort;
  };
  [[nodiscard]] TProgressArea ProgressArea() const;

  // Restored whenever an archive closes.
  QString SavedTitle;
  QString SavedCaption;

  // The box Tavelin.dat in ExeDir, created when missing, shown in the box
  // view; false when busy or when it cannot be opened (the program then
  // quits after telling the user, and after offering to rescue a box whose
  // contents are damaged).
  bool OpenBox();
  // Shows the open archive's list at the folder FolderId (the root when the
  // archive has no such folder), as the box view.
  void ShowArchiveList(std::int32_t FolderId);
  // Closes the box and shows the drive view.
  void LeaveBox();
  // True while the box view is shown.
  [[nodiscard]] bool InBoxView() const { return FInBox; }
  // The box button: enters the box, or leaves it.
  void ToggleBox();
  // Writes the current box folder into the path combo.
  void ShowBoxPath();
  // Re-reads the visible list.
  void RefreshView();
  // Enters the parent folder; at the box root, leaves the box.
  void UpOneLevel();
  // Goes where the path combo's text Text points: a box path ("压缩箱\a\b\"),
  // the computer level ("我的电脑\") or a folder of the drive.
  void GoToTypedPath(const QString& Text);
  // The drive view's folder ("" at the computer level).
  [[nodiscard]] QString DriveFolder() const;
  // Shows Folder in the drive view; false when it is no folder.
  bool SetDriveFolder(const QString& Folder);
  // Enters the box folder that the list row Row shows; nothing for a file.
  void EnterFolderRow(int Row);
  // Enter or a double-click on the box list's row Row: a folder is entered,
  // a file reported by FileRowActivated.
  void ActivateRow(int Row);
  [[nodiscard]] TBoxModel& BoxModel() { return *FBoxModel; }
  // The status bar's summary of the box list's selection (of the whole
  // list when nothing is selected).
  [[nodiscard]] QString SelectionSummary() const;
  // The selection commands, on the visible list.
  void SelectAll();
  void SelectNone();
  void InvertSelection();
  // The box list's pop-up menu: selection, sorting, view style, refresh.
  [[nodiscard]] QMenu* BoxListMenu() const { return FBoxListMenu; }
  [[nodiscard]] TOperationFeedback& Feedback() { return *FFeedback; }
  [[nodiscard]] TDriveView& DriveView() { return *FDrive; }
  // The drive list's commands (open, rename, trash).
  [[nodiscard]] TDriveCommands& DriveCommands() { return *FDriveCommands; }
  // The archive commands answered by shortcuts (new, open, open segment, close).
  [[nodiscard]] TArchiveCommands& ArchiveCommands() { return *FArchiveCommands; }
  // The entries the box list's selection stands for.
  [[nodiscard]] TEntrySelection SelectedEntries() const;
  // The topmost selected row of the box list; none without a selection.
  [[nodiscard]] std::optional<int> FirstSelectedRow() const;

  // Hides the window when it is visible, shows it otherwise.
  void ToggleMainWindow();
  // Shows, raises and activates the window.
  void ShowMainWindow();

  // True, after telling the user why, while the box must not be touched:
  // an operation of Archiver1 runs, or a program launched from the box does.
  // The latter refusal offers to stop waiting for the program (a program
  // may never end by itself); the command is still refused, and the box is
  // free for the next one.
  [[nodiscard]] bool RefuseWhenBusy();

 signals:
  // The window accepted a close: the program ends.
  void Closed();
  // The box was closed: what was kept for it (temporary copies) can go.
  void BoxClosed();
  // The user no longer waits for the launched program: the box is freed,
  // the program goes on running.
  void StopWaitingForProgram();
  // Enter or a double-click chose the file of the component's file list at
  // Index; the box was not busy.
  void FileRowActivated(std::int32_t Index);

 public:
  // The style of the box list and the drive list, as the View menu sets it.
  [[nodiscard]] TViewStyle ViewStyle() const;
  void SetViewStyle(TViewStyle Style);

  // Records a location in the path combo: the location being left goes to
  // the top of the history (at most 10 entries), Path becomes the edit text.
  void VisitPath(const QString& Path);

  // The window's placement, the view style and the path history, from and
  // to QSettings("Zindora", "Zindora").
  void LoadSettings();
  void SaveSettings();

  // Opens the archive that the program's first argument names (Arguments as
  // QCoreApplication::arguments() gives them); without one, nothing happens.
  // Timer1 calls it once, 300 ms after start.
  void OpenCommandLineArchive(const QStringList& Arguments);

  // The status bar's three panels, 0 to 2.
  [[nodiscard]] QLabel* StatusPanel(int Index) const;

 protected:
  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildStatusBar();
  void BuildViewStyleMenu();
  [[nodiscard]] QAction* StyleAction(TViewStyle Style) const;
  void BuildDriveView();
  void BuildBoxView();
  void AttachArchiveEvents();
  void SetBoxButton(bool Pressed);
  void ListAndShow(TFolderNode* Node);
  // Shows the folder of the archive on show that the path Text names.
  void ShowFolderPath(const QString& Text);
  void ListBoxFolder(std::int32_t FolderId);
  void BuildListCommands();
  [[nodiscard]] QAbstractItemView* VisibleList() const;

  TBoxSession& FSession;
  std::unique_ptr<Ui::TMain> FUi;
  TDriveView* FDrive = nullptr;
  TDriveCommands* FDriveCommands = nullptr;
  TArchiveCommands* FArchiveCommands = nullptr;
  TBoxModel* FBoxModel = nullptr;
  TOperationFeedback* FFeedback = nullptr;
  QMenu* FBoxListMenu = nullptr;
  QTimer Timer1;
  // The folder that was current when the box view was left.
  std::int32_t FLastFolderId = 1;
  // Where the box list stood in the folders shown before.
  TListPlaces FPlaces;
  // The location the path combo showed last (VisitPath's).
  QString FShownPath;
  bool FInBox = false;
};

}  // namespace zindora::desktop
