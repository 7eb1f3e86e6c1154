// TFrmFind: the find window. It looks for files by name on the drive that
// carries the program (from the program's folder down), in the box, or both,
// and lists what it finds: a file of the drive by its full path, an entry of
// the box as "压缩箱：" and its stored name. The drive's lines can be dragged
// to a file manager; the box's cannot. The window does not block the others,
// and closing it only hides it, so the results, the pattern and the scope
// stay for the next look.
//
//   TFrmFind FrmFind(Windows.Main);
//   FrmFind.show();
#pragma once

#include <QDialog>
#include <QPoint>

#include <memory>
#include <string>

#include "find/file_collector.h"
#include "main_window/main_window.h"
#include "session/box_session.h"

class QMimeData;
class QMouseEvent;

namespace Ui {
class TFrmFind;
}

namespace zindora::desktop {

// Where a search looks, as the scope buttons order them.
enum class TFindScope { AllFiles, BoxOnly, DriveOnly };

// True when a move of the mouse over the result list starts a drag: one
// button held (the left or the right alone), no key modifier, the pointer
// 10 pixels or more from where the button went down in either direction.
[[nodiscard]] bool StartsResultDrag(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers, QPoint Down, QPoint Now);

class TFrmFind : public QDialog {
  Q_OBJECT

 public:
  TFrmFind(TBoxSession& Session, TMain& Main);
  ~TFrmFind() override;

  void BtnFindClick();
  void Button2Click();

  [[nodiscard]] TFindScope Scope() const;
  // True while a drive walk runs; a find asked for meanwhile is ignored.
  [[nodiscard]] bool Searching() const { return FSearching; }
  // Ends a running drive walk as it enters its next folder, the box part
  // left out (the program is ending).
  void StopSearch() { FStopRequested = true; }

  // What a drag of the selected lines carries: the drive's files as URLs,
  // in list order. Each selected box line is refused with a message first.
  [[nodiscard]] std::unique_ptr<QMimeData> DragData();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // False when the walk was stopped.
  bool SearchDrive(const QString& Pattern);
  void SearchBox(const QString& Pattern);
  void FileColFileFound(const std::string& Path, bool& Continue);
  void LBFindMouseDown(const QMouseEvent& Event);
  void LBFindMouseMove(const QMouseEvent& Event);

  std::unique_ptr<Ui::TFrmFind> FUi;
  TBoxSession& FSession;
  TMain& FMain;
  TFileCollector FileCol;
  // Where a button last went down on the result list.
  QPoint FMouseDownPoint;
  bool FSearching = false;
  bool FStopRequested = false;
};

}  // namespace zindora::desktop
