/*
 * Builds a small frameless tool window that stays on top near the top-right corner of the primary
 * screen and ignores every close. Its pop-up menu either emits this window's signals or calls the
 * main window directly. The mouse handlers share four fields: a left press records where it
 * happened, moving past the drag distance starts the move, the move is handed to the window
 * manager or followed by hand, and the release clears it all.
 */
#include "main_window/floating_window.h"
#include "lists/icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "lists/dropped_files.h"
#include "main_window/main_window.h"
#include "ui_floating_window.h"

namespace zindora::desktop {

namespace {

constexpr int kSide = 40;
constexpr int kTop = 50;
constexpr int kFromRightEdge = 90;
constexpr int kPictureWidth = 34;
constexpr int kPictureHeight = 32;

}  // namespace

TFrmMin::TFrmMin(TMain& Main)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FUi(std::make_unique<Ui::TFrmMin>()),
      FMain(Main) {
  FUi->setupUi(this);
  FUi->Image1->setPixmap(BoxIcon().pixmap(QSize(kPictureWidth, kPictureHeight)));
  setToolTipDuration(kHintPauseMs);
  const QRect Screen = QGuiApplication::primaryScreen()->geometry();
  // On a 1920-wide screen this gives a 40×40 square at x 1830, y 50.
  setGeometry(Screen.width() - kFromRightEdge, kTop, kSide, kSide);
  BuildPopupMenu();
}

TFrmMin::~TFrmMin() = default;

void TFrmMin::BuildPopupMenu() {
  FPopupMenu = new QMenu(this);
  FPopupMenu->addAction(FUi->Find1);
  FPopupMenu->addAction(FMain.Action(TMain::TCommand::Add));
  FPopupMenu->addAction(FUi->Paste1);
  FPopupMenu->addAction(FUi->ShowMain1);
  FPopupMenu->addSeparator();
  FPopupMenu->addAction(FUi->Help1);
  FPopupMenu->addAction(FUi->About1);
  FPopupMenu->addSeparator();
  FPopupMenu->addAction(FUi->Exit1);
  // Re-checks the clipboard each time the menu opens, so the paste entry tracks what the clipboard
  // holds now.
  connect(FPopupMenu, &QMenu::aboutToShow, this, &TFrmMin::PopupMenuPopup);
  connect(FUi->Find1, &QAction::triggered, this, &TFrmMin::FindRequested);
  connect(FUi->Paste1, &QAction::triggered, this, &TFrmMin::PasteRequested);
  connect(FUi->ShowMain1, &QAction::triggered, &FMain, &TMain::ToggleMainWindow);
  connect(FUi->Help1, &QAction::triggered, this, &TFrmMin::HelpRequested);
  connect(FUi->About1, &QAction::triggered, this, &TFrmMin::AboutRequested);
  // Exit closes the main window; this window refuses closes itself.
  connect(FUi->Exit1, &QAction::triggered, &FMain, &QWidget::close);
}

void TFrmMin::PopupMenuPopup() { FUi->Paste1->setEnabled(ClipboardHoldsFiles()); }

// A press only arms the move: handing every press to the window manager
// would let it take the button, and a double-click would rarely arrive.
void TFrmMin::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    FPressedAt = Event->globalPosition();
    // The offset keeps the grabbed point under the pointer: a press at (1850,70) with the window
    // at (1830,50) gives (20,20).
    FGrabOffset = Event->globalPosition() - QPointF(pos());
    FMoving = false;
    FSystemMove = false;
  }
  QWidget::mousePressEvent(Event);
}

void TFrmMin::mouseMoveEvent(QMouseEvent* Event) {
  // A move with no recorded press, or without the left button held, gets the default handling.
  if (!FPressedAt || !Event->buttons().testFlag(Qt::LeftButton)) return QWidget::mouseMoveEvent(Event);
  if (!FMoving) {
    const QPointF Travel = Event->globalPosition() - *FPressedAt;
    // Movement under the drag distance is ignored, so the small jitter between the clicks of a
    // double-click does not move the window.
    if (Travel.manhattanLength() < QApplication::startDragDistance()) return;
    FMoving = true;
  }
  MoveWithPointer(Event->globalPosition());
}

void TFrmMin::MoveWithPointer(const QPointF& GlobalPosition) {
  // Once the window manager has the move, later move events are left to it.
  if (FSystemMove) return;
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
    FSystemMove = true;
    return;
  }
  // Fallback when no system move is available: place the window at the pointer minus the grab
  // offset.
  move((GlobalPosition - FGrabOffset).toPoint());
}

void TFrmMin::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    // Clearing the press makes later moves without a new press fall through to the default
    // handling.
    FPressedAt.reset();
    FMoving = false;
    FSystemMove = false;
  }
  QWidget::mouseReleaseEvent(Event);
}

void TFrmMin::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FMain.ToggleMainWindow();
}

void TFrmMin::contextMenuEvent(QContextMenuEvent* Event) { FPopupMenu->popup(Event->globalPos()); }

void TFrmMin::closeEvent(QCloseEvent* Event) {
  // The window stays for the whole run: without it a hidden main window
  // could not be reached again. Quitting closes the main window.
  Event->ignore();
}

}  // namespace zindora::desktop
