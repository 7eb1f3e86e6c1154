// The find window on a real program folder and a real box: the scopes and
// their order, the walk of the drive (a folder's files before its
// sub-folders, letter case ignored in the order, hidden files, links to
// folders not followed), the box's wildcard names, a window that keeps its
// results when closed, a find that arrives while the walk runs, and what a
// drag of the results carries.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

#include <fstream>

#include "desktop/program_fixture.h"
#include "find/file_collector.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

Q_DECLARE_METATYPE(zindora::desktop::TFindScope)

namespace {

const QString kBoxLine = QStringLiteral("压缩箱：");
const QStringList kRefusal{QStringLiteral("抱歉"), QStringLiteral("不能拖出压缩箱内的文件")};

void WriteFile(const QString& Path) {
  QVERIFY(QDir().mkpath(QFileInfo(Path).path()));
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  File.write("x");
}

QStringList Lines(const QListWidget& List) {
  QStringList Texts;
  for (int Row = 0; Row < List.count(); ++Row) Texts << List.item(Row)->text();
  return Texts;
}

void ChooseScope(const QWidget& Find, TFindScope Scope) {
  QRadioButton* Buttons[] = {Control<QRadioButton>(Find, "RG1AllFiles"), Control<QRadioButton>(Find, "RG1Box"),
                             Control<QRadioButton>(Find, "RG1Drive")};
  QTest::mouseClick(Buttons[static_cast<int>(Scope)], Qt::LeftButton);
}

}  // namespace

class TFindWindowTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpProgram();
    // The box's lines and the refused drag, as the table writes them.
    SetTextSource(StandInExcept({{3160, kBoxLine}, {3161, kRefusal[0]}, {3162, kRefusal[1]}}));
  }

  // The program folder, as a stick's root: files in mixed case, a hidden
  // one, the box itself, sub-folders in mixed case and a link back up.
  void init() {
    SetUpTest();
    for (const char* Name : {"B.txt", "a.txt", ".hidden.txt", "c.doc", "alpha/a.txt", "alpha/Deep/d.txt", "beta/x.txt",
                             "Zeta/Z.doc", "Zeta/y.txt"})
      WriteFile(ExeFile(QString::fromUtf8(Name)));
    QVERIFY(QFile::link(QStringLiteral(".."), ExeFile(QStringLiteral("alpha/loop"))));
    WriteBox(Exe(), {"docs\\a.txt", "a.txt", "notes.doc", "old\\A.TXT"});
  }
  void cleanup() { StopProgram(); }

  // Drive lines are written relative to the program folder; box lines as shown.
  void FindsByScopeInWalkOrder_data() {
    QTest::addColumn<QString>("Pattern");
    QTest::addColumn<TFindScope>("Scope");
    QTest::addColumn<QStringList>("Expected");
    const QStringList DriveTexts{".hidden.txt",      "a.txt",      "B.txt",     "alpha/a.txt",
                                 "alpha/Deep/d.txt", "beta/x.txt", "Zeta/y.txt"};
    QTest::newRow("*.txt everywhere: the drive, then the box")
        << "*.txt" << TFindScope::AllFiles
        << DriveTexts + QStringList{kBoxLine + "docs\\a.txt", kBoxLine + "a.txt", kBoxLine + "old\\A.TXT"};
    QTest::newRow("a.txt in the box: the root entry only")
        << "a.txt" << TFindScope::BoxOnly << QStringList{kBoxLine + "a.txt"};
    QTest::newRow("A.TXT in the box: no wildcard, so the case counts")
        << "A.TXT" << TFindScope::BoxOnly << QStringList{};
    QTest::newRow("*a.txt in the box: any folder, index order")
        << "*a.txt" << TFindScope::BoxOnly
        << QStringList{kBoxLine + "docs\\a.txt", kBoxLine + "a.txt", kBoxLine + "old\\A.TXT"};
    QTest::newRow("docs* in the box: below that folder")
        << "docs*" << TFindScope::BoxOnly << QStringList{kBoxLine + "docs\\a.txt"};
    QTest::newRow("*.txt;*.doc on the drive: a walk per mask")
        << "*.txt;*.doc" << TFindScope::DriveOnly << DriveTexts + QStringList{"c.doc", "Zeta/Z.doc"};
    QTest::newRow("the box file itself") << "*.dat" << TFindScope::DriveOnly << QStringList{"Tavelin.dat"};
    QTest::newRow("a name in any folder of the drive") << "Z.doc" << TFindScope::AllFiles << QStringList{"Zeta/Z.doc"};
    QTest::newRow("the drive's matching is case-sensitive") << "*.TXT" << TFindScope::DriveOnly << QStringList{};
    QTest::newRow("folders are not files") << "alpha" << TFindScope::DriveOnly << QStringList{};
    QTest::newRow("an empty pattern finds nothing") << "" << TFindScope::AllFiles << QStringList{};
  }

  void FindsByScopeInWalkOrder() {
    QFETCH(QString, Pattern);
    QFETCH(TFindScope, Scope);
    QFETCH(QStringList, Expected);
    for (QString& Line : Expected)
      if (!Line.startsWith(kBoxLine)) Line = ExeFile(Line);
    TFrmFind& Find = StartFind();
    Find.show();
    ChooseScope(Find, Scope);
    QTest::keyClicks(Control<QLineEdit>(Find, "EdtFile"), Pattern);
    QTest::mouseClick(Control<QAbstractButton>(Find, "BtnFind"), Qt::LeftButton);
    QCOMPARE(Lines(*Control<QListWidget>(Find, "LBFind")), Expected);
  }

  // The box part opens the box when it is closed, which shows the box view.
  void TheBoxPartOpensTheBox() {
    TFrmFind& Find = StartFind();
    Find.show();
    QVERIFY(Session().Archiver1.FileName().empty());
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("notes.doc"));
    QTest::keyClick(Control<QLineEdit>(Find, "EdtFile"), Qt::Key_Return);
    QCOMPARE(Lines(*Control<QListWidget>(Find, "LBFind")), QStringList{kBoxLine + "notes.doc"});
    QVERIFY(Main().InBoxView());
  }

  void AnUnreadableFolderIsPassedOver() {
    if (geteuid() == 0) QSKIP("root reads any folder, so none can be made unreadable");
    WriteFile(ExeFile(QStringLiteral("locked/hidden_away.txt")));
    QVERIFY(QFile::setPermissions(ExeFile(QStringLiteral("locked")), QFileDevice::Permissions{}));
    TFrmFind& Find = StartFind();
    Control<QRadioButton>(Find, "RG1Drive")->setChecked(true);
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("*.doc"));
    Find.BtnFindClick();
    QVERIFY(QFile::setPermissions(ExeFile(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QCOMPARE(Lines(*Control<QListWidget>(Find, "LBFind")), (QStringList{ExeFile("c.doc"), ExeFile("Zeta/Z.doc")}));
  }

  // Files may go while the walk lets the user work: a folder removed after
  // its parent was read is passed over, and the walk goes on.
  void AFolderGoneMeanwhileIsPassedOver() {
    TFileCollector FileCol;
    FileCol.InitialDirectory = QFile::encodeName(Exe()).toStdString();
    FileCol.FileMask = "*.doc";
    QStringList Found;
    FileCol.OnFileFound = [&Found](const std::string& Path, bool&) { Found << QString::fromStdString(Path); };
    int FoldersEntered = 0;
    FileCol.OnFolder = [&](bool&) {
      if (++FoldersEntered == 2) QVERIFY(QDir(ExeFile(QStringLiteral("Zeta"))).removeRecursively());
    };
    QVERIFY(FileCol.Execute());
    QCOMPARE(Found, QStringList{ExeFile(QStringLiteral("c.doc"))});
    QCOMPARE(FoldersEntered, 5);
  }

  // The window is shown beside the others by the main window's button and
  // by the floating window's menu; closing it keeps what it held.
  void OpenedWithoutBlockingAndClosedKeepingResults() {
    TFrmFind& Find = StartFind();
    Control<QAction>(Main(), "ACFind")->trigger();
    QVERIFY(Find.isVisible());
    QVERIFY(!Find.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    Control<QRadioButton>(Find, "RG1Drive")->setChecked(true);
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("*.doc"));
    QTest::mouseClick(Control<QAbstractButton>(Find, "BtnFind"), Qt::LeftButton);
    const QStringList Found = Lines(*Control<QListWidget>(Find, "LBFind"));
    QCOMPARE(Found.size(), 2);
    QTest::mouseClick(Control<QPushButton>(Find, "Button2"), Qt::LeftButton);
    QVERIFY(!Find.isVisible());
    Control<QAction>(Windows().FrmMin, "Find1")->trigger();
    QVERIFY(Find.isVisible());
    QCOMPARE(Lines(*Control<QListWidget>(Find, "LBFind")), Found);
    QCOMPARE(Control<QLineEdit>(Find, "EdtFile")->text(), QStringLiteral("*.doc"));
    QCOMPARE(Find.Scope(), TFindScope::DriveOnly);
  }

  // The walk handles input at each folder: a second find and a close that
  // arrive meanwhile leave the first search to finish alone.
  void InputDuringTheWalkIsSafe() {
    TFrmFind& Find = StartFind();
    Find.show();
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("*.txt"));
    bool ArrivedDuringWalk = false;
    QTimer::singleShot(0, &Find, [&] {
      ArrivedDuringWalk = Find.Searching();
      QVERIFY(!Control<QAbstractButton>(Find, "BtnFind")->isEnabled());
      Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("*.doc"));
      Find.BtnFindClick();
      QTest::mouseClick(Control<QPushButton>(Find, "Button2"), Qt::LeftButton);
    });
    Find.BtnFindClick();
    QVERIFY(ArrivedDuringWalk);
    QVERIFY(!Find.isVisible());
    QVERIFY(Control<QAbstractButton>(Find, "BtnFind")->isEnabled());
    const QStringList Found = Lines(*Control<QListWidget>(Find, "LBFind"));
    QCOMPARE(Found.size(), 10);
    QVERIFY(Found.constFirst().endsWith(QStringLiteral("/.hidden.txt")));
    QCOMPARE(Found.constLast(), kBoxLine + "old\\A.TXT");
  }

  // The program ending stops the walk; the box is then not searched.
  void TheProgramEndingStopsTheWalk() {
    TFrmFind& Find = StartFind();
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("*.txt"));
    QTimer::singleShot(0, &Find, [this] { emit Main().Closed(); });
    Find.BtnFindClick();
    const QStringList Found = Lines(*Control<QListWidget>(Find, "LBFind"));
    QCOMPARE(Found, QStringList{});
    QVERIFY(Session().Archiver1.FileName().empty());
    // The next find runs in full again.
    Find.BtnFindClick();
    QCOMPARE(Lines(*Control<QListWidget>(Find, "LBFind")).size(), 10);
  }

  // A line is the box's by where it came from, not by its text: a file of
  // the drive whose name holds the box's prefix is dragged like any other.
  void ADriveNameLikeABoxLineIsDragged() {
    const QString Odd = ExeFile(QStringLiteral("压缩箱：备忘.txt"));
    WriteFile(Odd);
    TFrmFind& Find = StartFind();
    Control<QRadioButton>(Find, "RG1Drive")->setChecked(true);
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("压缩箱*"));
    Find.BtnFindClick();
    QCOMPARE(Lines(*Control<QListWidget>(Find, "LBFind")), QStringList{Odd});
    Control<QListWidget>(Find, "LBFind")->item(0)->setSelected(true);
    const TMessageBoxRecorder Boxes;
    const std::unique_ptr<QMimeData> Data = Find.DragData();
    QCOMPARE(Data->urls(), QList<QUrl>{QUrl::fromLocalFile(Odd)});
    QCOMPARE(Boxes.Shown, QStringList{});
  }

  // A name that is no valid UTF-8 is found and dragged as its own bytes.
  void ANameInAnotherEncodingIsDraggedAsItIs() {
    const QByteArray Raw = QFile::encodeName(Exe()) + "/\xB1\xB8.bin";
    std::ofstream(Raw.toStdString()) << "x";
    TFrmFind& Find = StartFind();
    Control<QRadioButton>(Find, "RG1Drive")->setChecked(true);
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("*.bin"));
    Find.BtnFindClick();
    QCOMPARE(Control<QListWidget>(Find, "LBFind")->count(), 1);
    Control<QListWidget>(Find, "LBFind")->item(0)->setSelected(true);
    const std::unique_ptr<QMimeData> Data = Find.DragData();
    QCOMPARE(Data->urls().size(), 1);
    QVERIFY(Data->urls().constFirst().toEncoded().endsWith("/%B1%B8.bin"));
  }

  void DragGesture_data() {
    QTest::addColumn<Qt::MouseButtons>("Buttons");
    QTest::addColumn<Qt::KeyboardModifiers>("Modifiers");
    QTest::addColumn<QPoint>("Moved");
    QTest::addColumn<bool>("Starts");
    const Qt::KeyboardModifiers None = Qt::NoModifier;
    QTest::newRow("left, 10 across") << Qt::MouseButtons(Qt::LeftButton) << None << QPoint(10, 0) << true;
    QTest::newRow("right, 10 up") << Qt::MouseButtons(Qt::RightButton) << None << QPoint(0, -10) << true;
    QTest::newRow("9 and 9 is not far enough") << Qt::MouseButtons(Qt::LeftButton) << None << QPoint(9, 9) << false;
    QTest::newRow("two buttons") << (Qt::LeftButton | Qt::RightButton) << None << QPoint(20, 0) << false;
    QTest::newRow("the middle button") << Qt::MouseButtons(Qt::MiddleButton) << None << QPoint(20, 0) << false;
    QTest::newRow("with Ctrl") << Qt::MouseButtons(Qt::LeftButton) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << QPoint(20, 0) << false;
  }

  void DragGesture() {
    QFETCH(Qt::MouseButtons, Buttons);
    QFETCH(Qt::KeyboardModifiers, Modifiers);
    QFETCH(QPoint, Moved);
    QFETCH(bool, Starts);
    const QPoint Down(40, 40);
    QCOMPARE(StartsResultDrag(Buttons, Modifiers, Down, Down + Moved), Starts);
  }

  // A drag of mixed lines carries the drive's files only, in list order, and
  // refuses each box line once; the drag runs with box lines alone too.
  void DragOffersOnlyTheDrivesFiles_data() {
    QTest::addColumn<QList<int>>("SelectedRows");
    QTest::addColumn<QStringList>("Urls");
    QTest::addColumn<int>("Refusals");
    // The lines of *.txt over both parts: seven of the drive, then three of the box.
    QTest::newRow("mixed") << QList<int>{8, 1, 0, 9} << QStringList{".hidden.txt", "a.txt"} << 2;
    QTest::newRow("box lines only") << QList<int>{7, 8} << QStringList{} << 2;
    QTest::newRow("drive lines only") << QList<int>{3, 4} << QStringList{"alpha/a.txt", "alpha/Deep/d.txt"} << 0;
  }

  void DragOffersOnlyTheDrivesFiles() {
    QFETCH(QList<int>, SelectedRows);
    QFETCH(QStringList, Urls);
    QFETCH(int, Refusals);
    TFrmFind& Find = StartFind();
    Find.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Find));
    Control<QLineEdit>(Find, "EdtFile")->setText(QStringLiteral("*.txt"));
    Find.BtnFindClick();
    QListWidget& List = *Control<QListWidget>(Find, "LBFind");
    QCOMPARE(List.count(), 10);
    for (const int Row : SelectedRows) List.item(Row)->setSelected(true);
    QList<QUrl> Expected;
    for (const QString& Name : Urls) Expected << QUrl::fromLocalFile(ExeFile(Name));

    // Pressed on a selected line with the right button, which keeps the
    // selection, then moved far enough: the drag runs (at once, on a screen
    // without a pointer) and is deleted by Qt later.
    const TMessageBoxRecorder Boxes;
    const QPoint Down = List.visualItemRect(List.item(SelectedRows.constFirst())).center();
    QTest::mousePress(List.viewport(), Qt::RightButton, Qt::NoModifier, Down);
    QTest::mouseMove(List.viewport(), Down + QPoint(0, 12));
    const QPointer<QDrag> Drag = List.findChild<QDrag*>();
    QVERIFY(Drag != nullptr);
    QCOMPARE(Drag->mimeData()->urls(), Expected);
    QCOMPARE(Drag->mimeData()->formats(), QStringList{QStringLiteral("text/uri-list")});
    QCOMPARE(Drag->supportedActions(), Qt::CopyAction);
    QTest::mouseRelease(List.viewport(), Qt::RightButton, Qt::NoModifier, Down + QPoint(0, 12));
    QStringList ExpectedBoxes;
    for (int Count = 0; Count < Refusals; ++Count) ExpectedBoxes << kRefusal;
    QCOMPARE(Boxes.Shown, ExpectedBoxes);
    QCOMPARE(List.selectedItems().size(), SelectedRows.size());
  }

 private:
  // The program as started, with the box closed as the drive view closes it:
  // its find window, not yet shown.
  TFrmFind& StartFind() {
    StartProgram();
    Main().LeaveBox();
    [this] { QTRY_VERIFY(Session().Archiver1.FileName().empty()); }();
    return Program().Find.Window();
  }
};

QTEST_MAIN(TFindWindowTest)
#include "find_window_test.moc"
