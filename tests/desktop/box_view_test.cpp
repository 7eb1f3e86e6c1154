// Moving around in the box: opening it (created when missing) at start, the
// box button, entering folders, going up, typed box paths, and the box file
// kept out of the drive view.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fstream>
#include <map>
#include <memory>

#include "desktop/desktop_setup.h"
#include "desktop/program_fixture.h"
#include "engine/archiver.h"
#include "translation/text_lookup.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"
#include "windows/path_typing.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// This is the path text shown at the box root, with the trailing backslash. Deeper paths add a
// name and a backslash for each folder.
const QString kBoxRootPath = QStringLiteral("压缩箱\\");

// Enters the list's folder row named Name with the Enter key.
void EnterRow(TMain& Main, const QString& Name) {
  // Rows are entered through lbView's icon view, the view the keyboard acts on in the list style.
  QListView* View = Control<zindora::desktop::TStyledView>(Main, "lbView")->IconView();
  // The search starts at row 0 and asks for one exact display-text hit, so "a" does not match
  // "a.txt".
  const QModelIndexList Found =
      Main.BoxModel().match(Main.BoxModel().index(0, 0), Qt::DisplayRole, Name, 1, Qt::MatchExactly);
  QVERIFY2(!Found.isEmpty(), qPrintable(Name));
  // The row must be current before Return, because Enter acts on the current index.
  View->setCurrentIndex(Found.first());
  QTest::keyClick(View, Qt::Key_Return);
}

}  // namespace

class TBoxViewTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A file of the box entered with Enter is opened: with no program for
    // it on the test's desktop, nothing is started.
    if (!FDesktop.Ready()) QSKIP("the MIME database (shared-mime-info) is not installed");
    // No application is registered for text files on this test desktop, so opening a file entry
    // shows a message instead of starting a program.
    FDesktop.SetTextApplications("");
    // The desktop is prepared before the program setup, so the program sees this configuration.
    SetUpProgram();
  }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  void FirstStartInAnEmptyFolderCreatesTheBox() {
    StartProgram();
    QVERIFY(QFile::exists(ExeFile(QStringLiteral("Tavelin.dat"))));
    // At the first start, only the floating window shows; the main window stays hidden.
    QCOMPARE(Windows().VisibilityReport(), QStringLiteral("main=hidden floating=visible"));
    QVERIFY(Main().InBoxView());
    // The box list page, not the drive page, is the current page of FileArea.
    QCOMPARE(Control<QStackedWidget>(Main(), "FileArea")->currentWidget(),
             Control<zindora::desktop::TStyledView>(Main(), "lbView"));
    QVERIFY(Control<QAction>(Main(), "ACSelf")->isChecked());
    QCOMPARE(PathText(Main()), kBoxRootPath);
    QCOMPARE(Main().BoxModel().rowCount(), 0);
  }

  // The box is created with one entry and made read-only before start.
  void ReadOnlyBoxIsMadeWritableUnderItsName() {
    WriteBox(Exe(), {"a.txt"});
    QFile Box(ExeFile(QStringLiteral("Tavelin.dat")));
    QVERIFY(Box.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    TMain& Main = StartProgram();
    // The mask keeps only the two bits compared. The owner's write bit was added and the group's
    // read bit kept, so the permissions were widened, not replaced.
    QCOMPARE(Box.permissions() & (QFileDevice::WriteOwner | QFileDevice::ReadGroup),
             QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // The one entry written is listed, so the box was opened under its own name after the change.
    QCOMPARE(Main.BoxModel().rowCount(), 1);
  }

  void UnreadableBoxIsReported() {
    std::ofstream((ExeFile(QStringLiteral("Tavelin.dat"))).toStdString()) << "no archive at all";
    // The window is built without StartProgram, so OpenBox is called here with the recorder in
    // place and its result can be checked.
    TMain& Main = BuildProgram().Windows.Main;
    // The rescue that follows the message is declined.
    TMessageBoxRecorder Answers(QMessageBox::No);
    QVERIFY(!Main.OpenBox());
    // Only the first box, its title and text, is checked. The rescue question that follows is
    // answered No.
    QCOMPARE(Answers.Shown.mid(0, 2), (QStringList{QStringLiteral("text 3040"), QStringLiteral("text 3041")}));
    // A box that cannot be read leaves the window in the drive view.
    QVERIFY(!Main.InBoxView());
  }

  void FoldersAreEnteredAndLeftUpwards() {
    WriteBox(Exe(), {"a\\b\\deep.txt", "a\\mid.txt", "top.txt"});
    TMain& Main = StartProgram();
    Main.show();
    // At the root there are two rows: folder a and top.txt.
    QCOMPARE(Main.BoxModel().rowCount(), 2);
    EnterRow(Main, QStringLiteral("a"));
    QCOMPARE(PathText(Main), QStringLiteral("压缩箱\\a\\"));
    EnterRow(Main, QStringLiteral("b"));
    QCOMPARE(PathText(Main), QStringLiteral("压缩箱\\a\\b\\"));
    // Folder b holds only deep.txt.
    QCOMPARE(Main.BoxModel().rowCount(), 1);
    {
      // A file is opened, not entered: here the desktop has no program for it.
      TMessageBoxRecorder Boxes;
      EnterRow(Main, QStringLiteral("deep.txt"));
      QCOMPARE(Boxes.Shown, (QStringList{QStringLiteral("text 3040"), QStringLiteral("text 741")}));
    }
    // A failed open of a file leaves the current folder unchanged.
    QCOMPARE(PathText(Main), QStringLiteral("压缩箱\\a\\b\\"));

    QTest::mouseClick(Control<QToolButton>(Main, "BtnUp"), Qt::LeftButton);
    QCOMPARE(PathText(Main), QStringLiteral("压缩箱\\a\\"));
    // The row count is given back as the view moves up.
    QCOMPARE(Main.BoxModel().rowCount(), 2);  // b and mid.txt
    QTest::mouseClick(Control<QToolButton>(Main, "BtnUp"), Qt::LeftButton);
    QCOMPARE(PathText(Main), kBoxRootPath);
    // Up from the box root leaves the box for the drive.
    QTest::mouseClick(Control<QToolButton>(Main, "BtnUp"), Qt::LeftButton);
    // Leaving the box switches FileArea to DirView1, unchecks ACSelf and closes the archiver.
    QVERIFY(!Main.InBoxView());
    QCOMPARE(Control<QStackedWidget>(Main, "FileArea")->currentWidget(),
             Control<zindora::desktop::TStyledView>(Main, "DirView1"));
    QVERIFY(!Control<QAction>(Main, "ACSelf")->isChecked());
    QVERIFY(!Session().Archiver1.Active());
    // The file name is checked only after the pending events have run.
    QApplication::processEvents();
    QVERIFY(Session().Archiver1.FileName().empty());
  }

  void BoxButtonReturnsToTheFolderLeft() {
    WriteBox(Exe(), {"a\\b\\deep.txt", "top.txt"});
    TMain& Main = StartProgram();
    Main.show();
    EnterRow(Main, QStringLiteral("a"));
    EnterRow(Main, QStringLiteral("b"));
    // The first trigger leaves the box for the drive, where status panel 0 shows text 1.
    Control<QAction>(Main, "ACSelf")->trigger();
    QVERIFY(!Main.InBoxView());
    QCOMPARE(Main.StatusPanel(0)->text(), QStringLiteral("text 1"));
    // The second trigger returns to a\b, the folder that was left, not to the root.
    Control<QAction>(Main, "ACSelf")->trigger();
    QVERIFY(Main.InBoxView());
    QVERIFY(Control<QAction>(Main, "ACSelf")->isChecked());
    QCOMPARE(PathText(Main), QStringLiteral("压缩箱\\a\\b\\"));
    QCOMPARE(Main.BoxModel().rowCount(), 1);
  }

  void TypedBoxPathsEnterKnownFolders_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("Reached");
    // A bare root name without a backslash still reaches the root.
    QTest::newRow("root") << QStringLiteral("压缩箱") << kBoxRootPath;
    QTest::newRow("folder") << QStringLiteral("压缩箱\\a\\b\\") << QStringLiteral("压缩箱\\a\\b\\");
    // Without a trailing backslash the last part is not entered: "a\b" stops at "a\".
    QTest::newRow("last part without backslash") << QStringLiteral("压缩箱\\a\\b") << QStringLiteral("压缩箱\\a\\");
    // The unknown "x" is skipped and the walk goes on with "b" inside "a".
    QTest::newRow("unknown part skipped") << QStringLiteral("压缩箱\\a\\x\\b\\") << QStringLiteral("压缩箱\\a\\b\\");
    // "A" does not match folder "a", so the walk stays at the root.
    QTest::newRow("names match exactly") << QStringLiteral("压缩箱\\A\\") << kBoxRootPath;
  }

  void TypedBoxPathsEnterKnownFolders() {
    QFETCH(QString, Typed);
    QFETCH(QString, Reached);
    WriteBox(Exe(), {"a\\b\\deep.txt", "top.txt"});
    TMain& Main = StartProgram();
    // Leaving the box first makes each row check that typing a box path enters the box from the
    // drive view.
    Main.LeaveBox();
    TypePath(Main, Typed);
    QVERIFY(Main.InBoxView());
    QCOMPARE(PathText(Main), Reached);
  }

  void TypedDrivePaths() {
    WriteBox(Exe(), {"top.txt"});
    QVERIFY(QDir(Exe()).mkdir(QStringLiteral("sub")));
    TMain& Main = StartProgram();
    const QString Sub = ExeFile(QStringLiteral("sub"));
    TypePath(Main, Sub);
    QVERIFY(!Main.InBoxView());
    QCOMPARE(Main.DriveFolder(), Sub);
    // The drive path is shown with a trailing "/", while DriveFolder has none.
    QCOMPARE(PathText(Main), Sub + u'/');

    // Typing the computer root's name clears DriveFolder to empty.
    TypePath(Main, QStringLiteral("我的电脑\\"));
    QCOMPARE(Main.DriveFolder(), QString());
  }

  void MissingTypedFolderIsReportedOnceAndChangesNothing_data() {
    QTest::addColumn<bool>("FromTheBox");
    QTest::newRow("from the drive view") << false;
    QTest::newRow("from the box view") << true;
  }

  void MissingTypedFolderIsReportedOnceAndChangesNothing() {
    QFETCH(bool, FromTheBox);
    TMain& Main = StartProgram();
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    if (!FromTheBox) Main.LeaveBox();
    Control<QComboBox>(Main, "CBPath")->lineEdit()->setFocus();
    const QString Missing = ExeFile(QStringLiteral("no such folder"));
    // The history count is taken before typing, so the check below shows that the failed path
    // added no entry.
    const int HistoryBefore = Control<QComboBox>(Main, "CBPath")->count();
    TMessageBoxRecorder Boxes;
    TypePath(Main, Missing);
    QApplication::processEvents();
    QCOMPARE(Boxes.Shown, (QStringList{QStringLiteral("text 3040"), QStringLiteral("text 3042")}));
    QCOMPARE(Main.InBoxView(), FromTheBox);
    QCOMPARE(Session().Archiver1.Active(), FromTheBox);
    // DriveFolder stays the program folder in both rows, whichever view was current.
    QCOMPARE(Main.DriveFolder(), Exe());
    // Enter adds nothing to the history by itself.
    QCOMPARE(Control<QComboBox>(Main, "CBPath")->count(), HistoryBefore);
    QCOMPARE(Control<QComboBox>(Main, "CBPath")->findText(Missing, Qt::MatchContains), -1);
  }

  void PathHistoryKeepsTenEntriesWithTheBlankOneLast() {
    TMain& Main = BuildProgram().Windows.Main;
    QDir Root(Exe());
    // Twelve folders are typed one after another, which is more than the history can hold.
    for (int Index = 0; Index < 12; ++Index) {
      QVERIFY(Root.mkdir(QString::number(Index)));
      TypePath(Main, Root.filePath(QString::number(Index)));
    }
    // Going back to a folder seen before moves the one left to the top, once.
    TypePath(Main, Root.filePath(QStringLiteral("10")));
    QStringList History;
    for (int Index = 0; Index < Control<QComboBox>(Main, "CBPath")->count(); ++Index)
      History << Control<QComboBox>(Main, "CBPath")->itemText(Index);
    // The history is capped at ten items, the blank "  " entry included, so older folders drop off
    // the end.
    QCOMPARE(History.size(), 10);
    QCOMPARE(History.first(), Root.filePath(QStringLiteral("11")) + u'/');
    QCOMPARE(History.count(Root.filePath(QStringLiteral("11")) + u'/'), 1);
    QCOMPARE(History.last(), QStringLiteral("  "));
    QCOMPARE(PathText(Main), Root.filePath(QStringLiteral("10")) + u'/');
  }

  void CommandsWaitWhileAProgramFromTheBoxRuns_data() {
    QTest::addColumn<int>("Command");
    QTest::newRow("enter a folder") << 0;
    QTest::newRow("up one level") << 1;
    QTest::newRow("typed drive folder") << 2;
    QTest::newRow("typed box path") << 3;
    QTest::newRow("box button") << 4;
    QTest::newRow("refresh") << 5;
    QTest::newRow("close archive") << 6;
  }

  void CommandsWaitWhileAProgramFromTheBoxRuns() {
    QFETCH(int, Command);
    WriteBox(Exe(), {"a\\b\\deep.txt", "top.txt"});
    TMain& Main = StartProgram();
    Main.show();
    Main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main));
    EnterRow(Main, QStringLiteral("a"));
    // With a program from the box marked as running, each command below must be refused with the
    // same message and leave everything as it was.
    Session().SetLaunchedProgramRunning(true);
    TMessageBoxRecorder Boxes;
    switch (Command) {
      case 0:
        EnterRow(Main, QStringLiteral("b"));
        break;
      case 1:
        QTest::mouseClick(Control<QToolButton>(Main, "BtnUp"), Qt::LeftButton);
        break;
      case 2:
        TypePath(Main, Exe());
        break;
      case 3:
        TypePath(Main, kBoxRootPath);
        break;
      case 4:
        Control<QAction>(Main, "ACSelf")->trigger();
        break;
      case 5:
        Control<QAction>(Main, "Refresh1")->trigger();
        break;
      case 6:
        // Ctrl+L, which closes the archive, is refused as well, so the archiver stays active.
        QTest::keyClick(&Main, Qt::Key_L, Qt::ControlModifier);
        break;
    }
    QCOMPARE(Boxes.Shown, (QStringList{QStringLiteral("text 3040"), QStringLiteral("text 739")}));
    QVERIFY(Main.InBoxView());
    QVERIFY(Session().Archiver1.Active());
    // Still in folder a (a typed text stays in the combo for another try).
    QVERIFY(Main.BoxModel().Tree().Selected() != nullptr);
    // BoxPathText gives the folder's path without the trailing backslash that the path combo
    // shows.
    QCOMPARE(TFolderTree::BoxPathText(*Main.BoxModel().Tree().Selected()), QStringLiteral("压缩箱\\a"));
    // Folder a holds only folder b, so one row shows that no command entered b or went up.
    QCOMPARE(Main.BoxModel().rowCount(), 1);
  }

  void BoxFileNeverShowsInTheDriveView() {
    WriteBox(Exe(), {"top.txt"});
    std::ofstream(ExeFile(QStringLiteral("other.txt")).toStdString()) << "x";
    TMain& Main = StartProgram();
    Main.LeaveBox();
    // CurrentView is the view the drive page currently shows. Its root index is the program
    // folder.
    QAbstractItemView* View = Control<zindora::desktop::TStyledView>(Main, "DirView1")->CurrentView();
    const auto Names = [View] {
      QStringList Listed;
      for (int Row = 0; Row < View->model()->rowCount(View->rootIndex()); ++Row)
        Listed << View->model()->index(Row, 0, View->rootIndex()).data().toString();
      return Listed;
    };
    // The file system model reads folders in the background.
    QTRY_COMPARE(Names(), QStringList{QStringLiteral("other.txt")});
  }

  void HeaderClickSortsTheBoxList() {
    WriteBox(Exe(), {"b.txt", "a.txt", "c.txt"});
    TMain& Main = StartProgram();
    // The Details style gives the header that is clicked below.
    Main.SetViewStyle(TViewStyle::Details);
    Main.show();
    // The list starts sorted by name in ascending order, so a.txt is first even though b.txt was
    // written first.
    QCOMPARE(Main.BoxModel().index(0, bcName).data().toString(), QStringLiteral("a.txt"));
    QHeaderView* Header = Control<zindora::desktop::TStyledView>(Main, "lbView")->DetailsView()->header();
    // Clicking 5 px inside the name section reverses the sort, so c.txt comes first.
    QTest::mouseClick(Header->viewport(), Qt::LeftButton, {},
                      QPoint(Header->sectionViewportPosition(bcName) + 5, Header->height() / 2));
    QCOMPARE(Main.BoxModel().index(0, bcName).data().toString(), QStringLiteral("c.txt"));
  }

 private:
  // The desktop setup is a member, so it is built with the test object before initTestCase checks
  // whether it is ready.
  TDesktopSetup FDesktop;
};

QTEST_MAIN(TBoxViewTest)
#include "box_view_test.moc"
