// TFrmMin: the small window that stays at the right edge of the screen for
// the whole run, above every other window and without a taskbar entry. The
// user drags it anywhere by pressing on it and moving; a double-click shows
// or hides the main window; its pop-up menu reaches the commands used most.
#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

class QMenu;

namespace Ui {
class TFrmMin;
}

namespace zindora::desktop {

class TMain;

class TFrmMin : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmMin(TMain& Main);
  ~TFrmMin() override;

  [[nodiscard]] QMenu* PopupMenu() const { return FPopupMenu; }
  // True from the moment a press has moved past the drag distance until the
  // button is released: the window is being moved.
  [[nodiscard]] bool IsMoving() const { return FMoving; }

 signals:
  void FindRequested();
  void PasteRequested();
  void HelpRequested();
  void AboutRequested();

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildPopupMenu();
  // The paste entry is offered while the clipboard holds files.
  void PopupMenuPopup();
  // Hands the move to the window manager, or follows the pointer where the
  // platform cannot (offscreen, some Wayland compositors).
  void MoveWithPointer(const QPointF& GlobalPosition);

  std::unique_ptr<Ui::TFrmMin> FUi;
  TMain& FMain;
  QMenu* FPopupMenu = nullptr;
  // Where the left button went down, in global and window coordinates.
  std::optional<QPointF> FPressedAt;
  QPointF FGrabOffset;
  bool FMoving = false;
  // The window manager took the move: it follows the pointer itself.
  bool FSystemMove = false;
};

}  // namespace zindora::desktop
