#include "app/floating_window.h"
#include "app/icons.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>


#include "app/dropped_files.h"
#include "app/main_window.h"
#include "ui_floating_window.h"
#include "ui_main_window.h"

namespace zindora::app {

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
  FUi->Image1->setToolTip(QStringLiteral("请拖入文件到这里\n以压缩入闪存盘中\n(双击打开主窗口)"));
  FUi->Image1->setToolTipDuration(kHintPauseMs);
  const QRect Screen = QGuiApplication::primaryScreen()->geometry();
  setGeometry(Screen.width() - kFromRightEdge, kTop, kSide, kSide);
  BuildPopupMenu();
}

TFrmMin::~TFrmMin() = default;

void TFrmMin::BuildPopupMenu() {
  FPopupMenu = new QMenu(this);
  FPopupMenu->addAction(FUi->Find1);
  FPopupMenu->addAction(FMain.Controls().ACAdd);
  FPopupMenu->addAction(FUi->Paste1);
  FPopupMenu->addAction(FUi->ShowMain1);
  FPopupMenu->addSeparator();
  FPopupMenu->addAction(FUi->Help1);
  FPopupMenu->addAction(FUi->About1);
  FPopupMenu->addSeparator();
  FPopupMenu->addAction(FUi->Exit1);
  connect(FPopupMenu, &QMenu::aboutToShow, this, &TFrmMin::PopupMenuPopup);
  connect(FUi->Find1, &QAction::triggered, this, &TFrmMin::FindRequested);
  connect(FUi->Paste1, &QAction::triggered, this, &TFrmMin::PasteRequested);
  connect(FUi->ShowMain1, &QAction::triggered, &FMain, &TMain::ToggleMainWindow);
  connect(FUi->Help1, &QAction::triggered, this, &TFrmMin::HelpRequested);
  connect(FUi->About1, &QAction::triggered, this, &TFrmMin::AboutRequested);
  connect(FUi->Exit1, &QAction::triggered, &FMain, &QWidget::close);
}

void TFrmMin::PopupMenuPopup() { FUi->Paste1->setEnabled(ClipboardHoldsFiles()); }

void TFrmMin::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FPressedAt = Event->globalPosition().toPoint();
  QWidget::mousePressEvent(Event);
}

// The window manager moves the window, as it does by a title bar, once the
// pointer moves: it takes the pointer, so a move started on the press took
// the second click of a double-click too.
void TFrmMin::mouseMoveEvent(QMouseEvent* Event) {
  if ((Event->buttons() & Qt::LeftButton) != 0 && windowHandle() != nullptr &&
      (Event->globalPosition().toPoint() - FPressedAt).manhattanLength() >= QApplication::startDragDistance())
    windowHandle()->startSystemMove();
  QWidget::mouseMoveEvent(Event);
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

}  // namespace zindora::app
