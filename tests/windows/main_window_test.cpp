// The main window: its settings kept between runs, the view style, hiding
// instead of minimising, and the close that is refused while the box is busy.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fstream>

#include "lists/entry_pictures.h"
#include "lists/icons.h"
#include "main_window/main_window.h"
#include "main_window/status_panel.h"
#include "session/qt_dialogs.h"
#include "translation/text_lookup.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"
#include "windows/numbered_texts.h"

using zindora::desktop::TBoxSession;
using zindora::desktop::TMain;
using zindora::desktop::TViewStyle;

// Each test builds its own TBoxSession and TMain. init empties the stored settings first, so every
// window starts as on a first run unless the test writes settings itself.
class TMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void FirstStartCentresTheDesignedWindow();
  void StoredPlacementIsScaledAndClamped_data();
  void StoredPlacementIsScaledAndClamped();
  void StoredMaximizedWindowIsMaximized();
  void StoredViewStyle_data();
  void StoredViewStyle();
  void SettingsRoundTrip();
  void ViewMenuSetsBothLists();
  void MinimisingHides();
  void CloseIsRefusedWhileAnOperationRuns();
  void CommandLineArchiveIsOpened();
  void CommandLineFileThatIsNoArchiveIsReported();
  void StatusBarTextsFitWithoutWideningTheWindow_data();
  void StatusBarTextsFitWithoutWideningTheWindow();
  void SmallestWindowKeepsItsButtonsAndSomeRows();
  void FileTypesShowTheirPicturesWithoutADesktopTheme();

 private:
  // The settings folder for the whole run. As a member it lives, and keeps the settings path
  // valid, until the last test ends.
  QTemporaryDir FConfig;
};

void TMainWindowTest::initTestCase() {
  QVERIFY(FConfig.isValid());
  // User-scope native settings go to FConfig, so no test reads or writes the user's own.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig.path());
  // Stored placements are fractions of the screen while the expectations below are pixels, so the
  // run requires an 800 by 800 primary screen.
  QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
  zindora::desktop::SetTextSource(NumberedTextStandIn);
}

// Clears every key, so values written by one test never reach the next.
void TMainWindowTest::init() { QSettings("Zindora", "Zindora").clear(); }

void TMainWindowTest::FirstStartCentresTheDesignedWindow() {
  TBoxSession Session;
  TMain Main(Session);
  const QRect Screen = Main.screen()->geometry();
  QCOMPARE(Main.size(), QSize(543, 375));
  // These are integer halves of the spare room: (800 - 543) / 2 = 128 and (800 - 375) / 2 = 212.
  QCOMPARE(Main.pos(), QPoint((Screen.width() - 543) / 2, (Screen.height() - 375) / 2));
  QCOMPARE(Main.ViewStyle(), TViewStyle::LargeIcons);
  QVERIFY(!Main.isVisible());
}

void TMainWindowTest::StoredPlacementIsScaledAndClamped_data() {
  QTest::addColumn<double>("Left");
  QTest::addColumn<double>("Top");
  QTest::addColumn<QPoint>("ExpectedPosition");
  // Pixels on the offscreen screen of 800 by 800 (checked by initTestCase).
  QTest::newRow("inside the screen") << 0.25 << 0.5 << QPoint(200, 400);
  // 0.10069 × 800 = 80.55 becomes 81, and 0.10019 × 800 = 80.15 becomes 80, so the position is
  // rounded rather than cut.
  QTest::newRow("rounded to the nearest pixel") << 0.10069 << 0.10019 << QPoint(81, 80);
  QTest::newRow("negative edges come to 10") << -0.5 << -0.01 << QPoint(10, 10);
  // 0.005 × 800 is 4 pixels, which is still lifted to the 10-pixel margin.
  QTest::newRow("close to the top left corner") << 0.005 << 0.005 << QPoint(10, 10);
  // Unclamped, these would be 792 and 1200. The row pins the values that the clamp gives for a 400
  // by 200 window.
  QTest::newRow("far right and bottom pulled back") << 0.99 << 1.5 << QPoint(600, 650);
}

void TMainWindowTest::StoredPlacementIsScaledAndClamped() {
  QFETCH(double, Left);
  QFETCH(double, Top);
  QFETCH(QPoint, ExpectedPosition);
  {
    QSettings Settings("Zindora", "Zindora");
    Settings.setValue("Main/Maximized", 0);
    Settings.setValue("Main/Left", Left);
    Settings.setValue("Main/Top", Top);
    Settings.setValue("Main/Width", 0.5);
    Settings.setValue("Main/Height", 0.25);
  }
  TBoxSession Session;
  TMain Main(Session);
  // In every row the width is 0.5 × 800 = 400 and the height is 0.25 × 800 = 200.
  QCOMPARE(Main.geometry(), QRect(ExpectedPosition, QSize(400, 200)));
  QVERIFY(!Main.isMaximized());
}

void TMainWindowTest::StoredMaximizedWindowIsMaximized() {
  QSettings Settings("Zindora", "Zindora");
  for (const char* Key : {"Main/Left", "Main/Top", "Main/Width", "Main/Height"}) Settings.setValue(Key, 0.5);
  Settings.setValue("Main/Maximized", 1);
  // sync writes the values before the window's own settings object reads them.
  Settings.sync();
  TBoxSession Session;
  // A temporary window, destroyed at the end of the statement.
  QVERIFY(TMain(Session).windowState().testFlag(Qt::WindowMaximized));
  // One of the five values missing: the designed window, centred.
  Settings.remove("Main/Height");
  Settings.sync();
  TMain Main(Session);
  QVERIFY(!Main.windowState().testFlag(Qt::WindowMaximized));
  QCOMPARE(Main.size(), QSize(543, 375));
}

// Only 1 to 4 name a style; any other stored value leaves the default of large icons.
void TMainWindowTest::StoredViewStyle_data() {
  QTest::addColumn<QVariant>("Stored");
  QTest::addColumn<TViewStyle>("Expected");
  QTest::newRow("0 changes nothing") << QVariant(0) << TViewStyle::LargeIcons;
  QTest::newRow("5 changes nothing") << QVariant(5) << TViewStyle::LargeIcons;
  QTest::newRow("not a number changes nothing") << QVariant("details") << TViewStyle::LargeIcons;
  QTest::newRow("1 large icons") << QVariant(1) << TViewStyle::LargeIcons;
  QTest::newRow("2 small icons") << QVariant(2) << TViewStyle::SmallIcons;
  QTest::newRow("3 list") << QVariant(3) << TViewStyle::List;
  QTest::newRow("4 details") << QVariant(4) << TViewStyle::Details;
}

void TMainWindowTest::StoredViewStyle() {
  QFETCH(QVariant, Stored);
  QFETCH(TViewStyle, Expected);
  QSettings("Zindora", "Zindora").setValue("ViewStyle", Stored);
  TBoxSession Session;
  TMain Main(Session);
  QCOMPARE(Main.ViewStyle(), Expected);
  // The menu shows the style the lists have.
  QAction* const StyleActions[] = {Control<QAction>(Main, "LargeIcons1"), Control<QAction>(Main, "SmallIcons1"),
                                   Control<QAction>(Main, "List1"), Control<QAction>(Main, "Details1")};
  // The actions are listed in the order of the style values 1 to 4, so the style minus one picks
  // its action.
  QVERIFY(StyleActions[static_cast<int>(Expected) - 1]->isChecked());
}

void TMainWindowTest::SettingsRoundTrip() {
  QStringList History;
  TBoxSession Session;
  {
    TMain Main(Session);
    // Left 100 and height 300 are expected in the settings below as 100/800 and 300/800 of the
    // screen.
    Main.setGeometry(100, 120, 400, 300);
    Control<QAction>(Main, "Details1")->trigger();
    Main.VisitPath("/media/usb/photos");
    // The path begins with the box's name from the numbered texts, so this entry is a path inside
    // the box.
    Main.VisitPath("压缩箱\\docs");
    // History copies the combo's entries in their order. They must come back as LastFiles/File0,
    // File1 and so on.
    for (int Index = 0; Index < Control<QComboBox>(Main, "CBPath")->count(); ++Index)
      History << Control<QComboBox>(Main, "CBPath")->itemText(Index);
    QSignalSpy Closed(&Main, &TMain::Closed);
    // The close is accepted and signals Closed once. Leaving the block then destroys the window,
    // after which the settings are read.
    QVERIFY(Main.close());
    QCOMPARE(Closed.count(), 1);
  }
  QSettings Settings("Zindora", "Zindora");
  QCOMPARE(Settings.value("Main/Left").toDouble(), 100.0 / 800);
  QCOMPARE(Settings.value("Main/Height").toDouble(), 300.0 / 800);
  QCOMPARE(Settings.value("Main/Maximized").toInt(), 0);
  QCOMPARE(Settings.value("ViewStyle").toInt(), 4);
  QCOMPARE(Settings.value("LastFiles/FileCount").toInt(), History.size());
  for (int Index = 0; Index < History.size(); ++Index)
    QCOMPARE(Settings.value(QStringLiteral("LastFiles/File%1").arg(Index)).toString(), History.at(Index));
  // A visited folder is kept with a trailing slash.
  QVERIFY(History.contains("/media/usb/photos/"));

  // The same session is used again: the stored fractions times 800 give back the exact pixels.
  TMain Reopened(Session);
  QCOMPARE(Reopened.geometry(), QRect(100, 120, 400, 300));
  QCOMPARE(Reopened.ViewStyle(), TViewStyle::Details);
}

void TMainWindowTest::ViewMenuSetsBothLists() {
  TBoxSession Session;
  TMain Main(Session);
  Control<QAction>(Main, "List1")->trigger();
  QCOMPARE(Control<zindora::desktop::TStyledView>(Main, "lbView")->ViewStyle(), TViewStyle::List);
  QCOMPARE(Control<zindora::desktop::TStyledView>(Main, "DirView1")->ViewStyle(), TViewStyle::List);
  // The view button drops down the same four entries.
  const QList<QAction*> Dropped = Control<QToolButton>(Main, "BtnView")->menu()->actions();
  QCOMPARE(Dropped.size(), 4);
  // Index 3, the last of the four, is details. The list page gives way to the details view, and
  // the check moves from List1 to Details1.
  Dropped.at(3)->trigger();
  QCOMPARE(Control<zindora::desktop::TStyledView>(Main, "DirView1")->currentWidget(),
           Control<zindora::desktop::TStyledView>(Main, "DirView1")->DetailsView());
  QVERIFY(Control<QAction>(Main, "Details1")->isChecked());
  QVERIFY(!Control<QAction>(Main, "List1")->isChecked());
}

// Minimising ends in a hidden window, not a minimised one. QTRY waits because the hide comes
// through the event loop, and toggling shows the window again in its normal state.
void TMainWindowTest::MinimisingHides() {
  TBoxSession Session;
  TMain Main(Session);
  Main.ShowMainWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&Main));
  Main.showMinimized();
  QTRY_VERIFY(!Main.isVisible());
  QVERIFY(!Main.isMinimized());
  Main.ToggleMainWindow();
  QVERIFY(Main.isVisible());
  QVERIFY(!Main.isMinimized());
}

void TMainWindowTest::CloseIsRefusedWhileAnOperationRuns() {
  QTemporaryDir Folder;
  QVERIFY(Folder.isValid());
  const QString Source = Folder.filePath("notes.txt");
  // 200000 bytes, so the add reports file progress and the callback runs while the operation is
  // under way.
  std::ofstream(Source.toStdString()) << std::string(200000, 'z');

  TBoxSession Session;

  TMain Main(Session);
  Main.ShowMainWindow();
  QSignalSpy Closed(&Main, &TMain::Closed);
  QStringList Shown;
  bool TriedToClose = false;
  Session.Archiver1.SetFileName(Folder.filePath("box.dat").toStdString());
  Session.Archiver1.OnFileProgress = [&](zindora::TArchiverRoot&, std::int32_t) {
    // Only the first progress call tries to close; later ones return at once.
    if (TriedToClose) return;
    TriedToClose = true;
    // The refusal's message box is answered as soon as it shows.
    AnswerNextMessageBox(Shown);
    // close runs the refusal's message box in its own loop, where the zero-delay answer posted
    // just before is delivered.
    QVERIFY(!Main.close());
  };
  QVERIFY(Session.Archiver1.AddFiles({Source.toStdString()}));
  QVERIFY(TriedToClose);
  // Caption, then text. The refusal during an operation uses text 738, and during a launched
  // program text 739.
  QCOMPARE(Shown, QStringList({QStringLiteral("text 3040"), QStringLiteral("text 738")}));
  QVERIFY(Main.isVisible());
  QCOMPARE(Closed.count(), 0);

  // A program launched from the box holds the close the same way.
  Session.SetLaunchedProgramRunning(true);
  Shown.clear();
  AnswerNextMessageBox(Shown);
  QVERIFY(!Main.close());
  QCOMPARE(Shown, QStringList({QStringLiteral("text 3040"), QStringLiteral("text 739")}));

  Session.SetLaunchedProgramRunning(false);
  QVERIFY(Main.close());
  // Once nothing holds the close, it goes through and Closed fires for the first time.
  QCOMPARE(Closed.count(), 1);
}

void TMainWindowTest::CommandLineArchiveIsOpened() {
  QTemporaryDir Folder;
  QVERIFY(Folder.isValid());
  const QString Source = Folder.filePath("notes.txt");
  std::ofstream(Source.toStdString()) << "notes";
  {
    zindora::TArchiver Maker;
    Maker.SetFileName(Folder.filePath("given.dat").toStdString());
    QVERIFY(Maker.AddFiles({Source.toStdString()}));
  }
  TBoxSession Session;
  TMain Main(Session);
  // The program name alone names no box, so nothing is opened.
  Main.OpenCommandLineArchive({"zindora"});
  QVERIFY(Session.Archiver1.FileName().empty());

  // A name relative to the folder the program was started in.
  const QString Started = QDir::currentPath();
  QVERIFY(QDir::setCurrent(Folder.path()));
  // Only the first argument after the program name is opened; the rest are ignored.
  Main.OpenCommandLineArchive({"zindora", "given.dat", "ignored.dat"});
  // The old folder is restored before any check, so a failing check cannot leave later tests in
  // the temporary folder.
  QVERIFY(QDir::setCurrent(Started));
  QCOMPARE(QString::fromStdString(Session.Archiver1.FileName()), Folder.filePath("given.dat"));
  QVERIFY(!Session.Archiver1.IsEmpty());
}

void TMainWindowTest::CommandLineFileThatIsNoArchiveIsReported() {
  QTemporaryDir Folder;
  QVERIFY(Folder.isValid());
  const QString NotABox = Folder.filePath("letter.txt");
  // 4096 bytes of plain text, which the test expects to be refused as a box.
  std::ofstream(NotABox.toStdString()) << std::string(4096, 'x');
  zindora::desktop::TQtDialogs Dialogs;
  // Engine errors reach the screen as Qt dialogs only while this handler is set.
  zindora::SetDialogHandler(&Dialogs);

  TBoxSession Session;

  TMain Main(Session);
  Main.ShowMainWindow();
  QStringList Shown;
  AnswerNextMessageBox(Shown);
  Main.OpenCommandLineArchive({"zindora", NotABox});
  // The handler is unset before any check, so the engine never keeps a pointer to Dialogs after
  // the test returns.
  zindora::SetDialogHandler(nullptr);
  QCOMPARE(Shown.value(0), QStringLiteral("text 3040"));
  // The error's text is only required to be present, not to read a given way.
  QVERIFY(!Shown.value(1).isEmpty());
  QVERIFY(Session.Archiver1.IsEmpty());
}

// The box totals and the free space are always read whole; the first panel
// takes what they leave and cuts a longer text, which its tooltip shows.
// No text widens the window.
void TMainWindowTest::StatusBarTextsFitWithoutWideningTheWindow_data() {
  QTest::addColumn<QStringList>("Texts");
  QTest::newRow("chinese") << QStringList{QStringLiteral("选择 \"新建\" 或 \"打开\" 来建立及打开已有的压缩文件"),
                                          QStringLiteral("12,345 个文件, 95,000 Mb"),
                                          QStringLiteral("闪存盘剩余空间：176427.7MB")};
  QTest::newRow("english") << QStringList{
      QStringLiteral("Choose \"New\" or \"Open\" to create a box or open an existing one"),
      QStringLiteral("12,345 files, 95,000 Mb"), QStringLiteral("Free on the drive: 176427.7 MB")};
}

void TMainWindowTest::StatusBarTextsFitWithoutWideningTheWindow() {
  QFETCH(QStringList, Texts);
  TBoxSession Session;
  TMain Main(Session);
  Main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Main));
  // Texts change while the window is on screen, shorter ones first.
  for (int Index = 0; Index < 3; ++Index) Main.StatusPanel(Index)->setText(Texts[Index].left(4));
  QApplication::processEvents();
  for (int Index = 0; Index < 3; ++Index) Main.StatusPanel(Index)->setText(Texts[Index]);
  // processEvents lets the layout settle before the width is read.
  QApplication::processEvents();
  // This is the designed width: the texts must fit the panels, not grow the window.
  QCOMPARE(Main.width(), 543);
  // Returns null where the panel is not a TStatusPanel; the check below needs all three.
  const auto Panel = [&Main](int Index) {
    return qobject_cast<zindora::desktop::TStatusPanel*>(Main.StatusPanel(Index));
  };
  QVERIFY(Panel(0) != nullptr && Panel(1) != nullptr && Panel(2) != nullptr);
  // On failure the message gives the panel's width against its size hint.
  QVERIFY2(!Panel(1)->IsCut(),
           qPrintable(QStringLiteral("%1 of %2").arg(Panel(1)->width()).arg(Panel(1)->sizeHint().width())));
  QVERIFY2(!Panel(2)->IsCut(),
           qPrintable(QStringLiteral("%1 of %2").arg(Panel(2)->width()).arg(Panel(2)->sizeHint().width())));
  QVERIFY(Panel(0)->IsCut());
  // A cut panel still holds its whole text.
  QCOMPARE(Panel(0)->text(), Texts[0]);
  // Every panel stands inside the window.
  for (int Index = 0; Index < 3; ++Index)
    QVERIFY(Panel(Index)->mapTo(&Main, QPoint(Panel(Index)->width(), 0)).x() <= Main.width());
}

// However small the user drags it, the window keeps its buttons and a few
// rows of the list.
void TMainWindowTest::SmallestWindowKeepsItsButtonsAndSomeRows() {
  TBoxSession Session;
  TMain Main(Session);
  Main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Main));
  // This size is far below the minimum. QTRY waits until the minimum size pushes the width back
  // up.
  Main.resize(40, 40);
  QTRY_VERIFY(Main.width() > 40);
  QToolButton* Rightmost = Control<QToolButton>(Main, "BtnView");
  // The test takes BtnView as the rightmost button; its right edge must not pass the window's
  // width.
  QVERIFY(Rightmost->mapTo(&Main, QPoint(Rightmost->width(), 0)).x() <= Main.width());
  // Four line spacings of the window's font stand for "some rows".
  QVERIFY(Control<QStackedWidget>(Main, "FileArea")->height() >= 4 * Main.fontMetrics().lineSpacing());
}

// Offscreen, as under a plain window manager, Qt knows no icon theme: the
// program's own theme gives each kind of file its picture.
void TMainWindowTest::FileTypesShowTheirPicturesWithoutADesktopTheme() {
  const QTemporaryDir ProgramFolder;
  zindora::desktop::UseCarriedIconThemeWhereNeeded(ProgramFolder.path());
  zindora::desktop::TEntryPictures Pictures;
  QStringList Seen;
  for (const char* Name : {"notes.txt", "photo.png", "music.mp3", "movie.mp4"}) {
    // Each name goes through the picture chosen for it to an icon, which must carry a theme name.
    const QIcon Icon = Pictures.Icon(Pictures.PictureFor(QString::fromLatin1(Name)));
    QVERIFY2(!Icon.name().isEmpty(), Name);
    Seen << Icon.name();
  }
  Seen.removeDuplicates();
  // Four names must give four different icons, so no two kinds share a picture.
  QCOMPARE(Seen.size(), 4);
}

// QTEST_MAIN creates the QApplication that the windows need.
QTEST_MAIN(TMainWindowTest)
#include "main_window_test.moc"
