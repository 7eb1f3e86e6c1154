// The floating window: where it stands, how it shows the main window, and
// its pop-up menu.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "desktop/program_fixture.h"
#include "windows/form_control.h"

using zindora::desktop::TFrmMin;
using zindora::desktop::TProgramWindows;

// Each test starts the program afresh through Started(). Qt Test runs initTestCase once, then init
// before each test and cleanup after it, so no window or state carries from one test to the next.
class TFloatingWindowTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(); }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  void StandsSmallAtTheRightEdgeAboveOtherWindows();
  void DoubleClickTogglesTheMainWindow();
  void PressMovesTheWindowOnlyPastTheDragDistance_data();
  void PressMovesTheWindowOnlyPastTheDragDistance();
  void DoubleClickAfterAClickStillToggles();
  void ShowMainEntryTogglesTheMainWindow();
  void PasteIsOfferedForFilesOnly_data();
  void PasteIsOfferedForFilesOnly();
  void OnlyExitEndsTheProgram();

 private:
  // The program as main() starts it: the floating window on screen.
  TProgramWindows& Started() {
    StartProgram();
    return Windows();
  }
};

// Checks the window's size and place, its flags, and that it is the only window shown at start.
void TFloatingWindowTest::StandsSmallAtTheRightEdgeAboveOtherWindows() {
  TProgramWindows& Windows = Started();
  QVERIFY(QTest::qWaitForWindowExposed(&Windows.FrmMin));
  const QRect Screen = Windows.FrmMin.screen()->geometry();
  // A 40×40 square, 50 pixels below the top and 50 pixels in from the right edge. On a screen 1920
  // wide, x is 1830 and the right side is at 1870.
  QCOMPARE(Windows.FrmMin.geometry(), QRect(Screen.width() - 90, 50, 40, 40));
  const Qt::WindowFlags Flags = Windows.FrmMin.windowFlags();
  QVERIFY(Flags.testFlag(Qt::Tool));
  QVERIFY(Flags.testFlag(Qt::FramelessWindowHint));
  QVERIFY(Flags.testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(Windows.VisibilityReport(), QStringLiteral("main=hidden floating=visible"));
}

// The first double-click lands on the picture and shows the main window. The second lands on the
// floating window itself and hides it again. Only the main window comes and goes; the floating
// window stays.
void TFloatingWindowTest::DoubleClickTogglesTheMainWindow() {
  TProgramWindows& Windows = Started();
  QVERIFY(QTest::qWaitForWindowExposed(&Windows.FrmMin));
  QLabel* Picture = Control<QLabel>(Windows.FrmMin, "Image1");
  QTest::mouseDClick(Picture, Qt::LeftButton);
  QVERIFY(Windows.Main.isVisible());
  QTest::mouseDClick(&Windows.FrmMin, Qt::LeftButton);
  QVERIFY(!Windows.Main.isVisible());
  QVERIFY(Windows.FrmMin.isVisible());
}

// A press alone never starts a move: the window manager would take the
// button, and the second click of a double-click would never arrive.
void TFloatingWindowTest::PressMovesTheWindowOnlyPastTheDragDistance_data() {
  QTest::addColumn<int>("Travel");
  QTest::addColumn<bool>("Moves");
  // The rows are set from the platform's own drag distance, so they hold for any setting. With a
  // distance of 10, the tremble is 9 pixels and the drag is 30.
  const int DragDistance = QApplication::startDragDistance();
  QTest::newRow("no travel") << 0 << false;
  QTest::newRow("a tremble") << DragDistance - 1 << false;
  QTest::newRow("a drag") << DragDistance + 20 << true;
}

void TFloatingWindowTest::PressMovesTheWindowOnlyPastTheDragDistance() {
  QFETCH(int, Travel);
  QFETCH(bool, Moves);
  TProgramWindows& Windows = Started();
  TFrmMin& Window = Windows.FrmMin;
  QVERIFY(QTest::qWaitForWindowExposed(&Window));
  const QPoint Before = Window.pos();
  QWidget* Picture = Control<QLabel>(Window, "Image1");
  const QPoint Pressed = Picture->rect().center();
  QTest::mousePress(Picture, Qt::LeftButton, {}, Pressed);
  QVERIFY(!Window.IsMoving());
  // QTest::mouseMove sends no buttons: the moves are sent as a dragging
  // pointer's are, at screen positions fixed before the window moves.
  const QPoint PressedOnScreen = Picture->mapToGlobal(Pressed);
  // The pointer moves in two steps, half the travel and then all of it. For a drag of 30 that is
  // 15 and then 30. A tremble of 9 steps to 4 and then 9, so neither step passes the distance.
  for (const int Step : {Travel / 2, Travel}) {
    const QPoint OnScreen = PressedOnScreen + QPoint(Step, 0);
    // The local position is worked out again from the fixed screen point at each step, because the
    // first step may already have moved the window under the pointer. The event's own button is
    // NoButton; the left button is reported as held.
    QMouseEvent Move(QEvent::MouseMove, Picture->mapFromGlobal(OnScreen), OnScreen, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Picture, &Move);
  }
  QCOMPARE(Window.IsMoving(), Moves);
  // Offscreen there is no window manager: the window follows the pointer.
  QCOMPARE(Window.pos(), Moves ? Before + QPoint(Travel, 0) : Before);
  QTest::mouseRelease(Picture, Qt::LeftButton, {}, Pressed + QPoint(Travel, 0));
  QVERIFY(!Window.IsMoving());
  // Without a button held, the pointer no longer drags the window.
  QMouseEvent Hover(QEvent::MouseMove, Pressed, Picture->mapToGlobal(Pressed), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Picture, &Hover);
  QCOMPARE(Window.pos(), Moves ? Before + QPoint(Travel, 0) : Before);
}

// A single click must not leave the window in a moving state, or the double-click that follows
// would be taken as a move.
void TFloatingWindowTest::DoubleClickAfterAClickStillToggles() {
  TProgramWindows& Windows = Started();
  QVERIFY(QTest::qWaitForWindowExposed(&Windows.FrmMin));
  QWidget* Picture = Control<QLabel>(Windows.FrmMin, "Image1");
  QTest::mouseClick(Picture, Qt::LeftButton);
  QVERIFY(!Windows.FrmMin.IsMoving());
  QTest::mouseDClick(Picture, Qt::LeftButton);
  QVERIFY(Windows.Main.isVisible());
}

void TFloatingWindowTest::ShowMainEntryTogglesTheMainWindow() {
  TProgramWindows& Windows = Started();
  // ShowMain1 must be an entry of the pop-up menu, and each trigger flips the main window between
  // shown and hidden.
  QAction* ShowMain = Control<QAction>(Windows.FrmMin, "ShowMain1");
  QVERIFY(Windows.FrmMin.PopupMenu()->actions().contains(ShowMain));
  // The menu offers the main window's own add command.
  QVERIFY(Windows.FrmMin.PopupMenu()->actions().contains(Control<QAction>(Windows.Main, "ACAdd")));
  ShowMain->trigger();
  QVERIFY(Windows.Main.isVisible());
  ShowMain->trigger();
  QVERIFY(!Windows.Main.isVisible());
}

void TFloatingWindowTest::PasteIsOfferedForFilesOnly_data() {
  QTest::addColumn<QString>("Format");
  QTest::addColumn<QByteArray>("Data");
  QTest::addColumn<bool>("Offered");
  // Only file URLs, or the copied-files format of the GNOME file manager, count as files. Text and
  // web addresses do not.
  QTest::newRow("empty clipboard") << QString() << QByteArray() << false;
  QTest::newRow("plain text") << "text/plain" << QByteArray("/tmp/notes.txt") << false;
  QTest::newRow("a web address") << "text/uri-list" << QByteArray("https://example.org/\r\n") << false;
  QTest::newRow("files") << "text/uri-list" << QByteArray("file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n") << true;
  QTest::newRow("files cut in a file manager")
      << "x-special/gnome-copied-files" << QByteArray("cut\nfile:///tmp/a.txt") << true;
}

void TFloatingWindowTest::PasteIsOfferedForFilesOnly() {
  QFETCH(QString, Format);
  QFETCH(QByteArray, Data);
  QFETCH(bool, Offered);
  // The clipboard takes ownership of the QMimeData, so it is not deleted here. With an empty
  // format no data is set, which stands for an empty clipboard.
  auto* Clipped = new QMimeData;
  if (!Format.isEmpty()) Clipped->setData(Format, Data);
  QGuiApplication::clipboard()->setMimeData(Clipped);

  TProgramWindows& Windows = Started();
  QMenu* Menu = Windows.FrmMin.PopupMenu();
  // The paste entry's state is read only after the menu has popped up and been exposed. The menu
  // is closed afterwards so it does not outlive the test.
  Menu->popup(Windows.FrmMin.geometry().center());
  QVERIFY(QTest::qWaitForWindowExposed(Menu));
  QCOMPARE(Control<QAction>(Windows.FrmMin, "Paste1")->isEnabled(), Offered);
  Menu->close();
}

void TFloatingWindowTest::OnlyExitEndsTheProgram() {
  TProgramWindows& Windows = Started();
  // The spy counts the main window's Closed signal, which marks the program's end.
  QSignalSpy Closed(&Windows.Main, &zindora::desktop::TMain::Closed);
  // Closing the floating window itself (the window manager's close) leaves
  // it on screen and the program running.
  QVERIFY(!Windows.FrmMin.close());
  QVERIFY(Windows.FrmMin.isVisible());
  QCOMPARE(Closed.count(), 0);
  // Exit1 is the path that ends the program: one Closed signal.
  Control<QAction>(Windows.FrmMin, "Exit1")->trigger();
  QCOMPARE(Closed.count(), 1);
}

QTEST_MAIN(TFloatingWindowTest)
#include "floating_window_test.moc"
