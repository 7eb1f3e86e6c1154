// What the user sees of the archive component's work: commands refused while
// an add runs, the progress window standing in for the hidden main window,
// both abort paths, the timing panel, and the status bar's panels. The
// operations are real ones of the window's own component on real files.
#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <fstream>
#include <functional>
#include <random>

#include "desktop/program_fixture.h"
#include "engine/exceptions.h"
#include "main_window/operation_animation.h"
#include "main_window/operation_feedback.h"
#include "main_window/timing_panel.h"
#include "translation/text_lookup.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"
#include "windows/numbered_texts.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// The texts the status bar fills in; any other id reads "text N".
const QMap<int, QString> kStatusTexts{{718, QStringLiteral("%d 个文件, %s")},
                                      {727, QStringLiteral("选择了 %d 个文件,原始大小: %s")},
                                      {723, QStringLiteral("%.0n Byte")},
                                      {724, QStringLiteral("%.0n Bytes")},
                                      {725, QStringLiteral("%.0n Kb")},
                                      {726, QStringLiteral("%.0n Mb")},
                                      {3030, QStringLiteral("闪存盘剩余空间：%sMB")},
                                      {3060, QStringLiteral("正在压缩到闪存盘...")},
                                      {3061, QStringLiteral("正在从闪存盘解压到计算机...")},
                                      {3062, QStringLiteral("正在读取闪存盘压缩文件...")},
                                      {3063, QStringLiteral("正在删除闪存盘压缩文件...")}};

// The rows that have any of their cells selected.
int SelectedRowCount(const QItemSelectionModel& Selection) {
  QSet<int> Rows;
  for (const QModelIndex& Index : Selection.selectedIndexes()) Rows.insert(Index.row());
  return static_cast<int>(Rows.size());
}

// A file of Size bytes that does not compress, so adding it takes many blocks.
std::string WriteNoise(const QString& Folder, const QString& Name, std::size_t Size) {
  const std::string Path = (Folder + u'/' + Name).toStdString();
  std::mt19937 Random(7);
  std::string Bytes(Size, '\0');
  for (char& Byte : Bytes) Byte = static_cast<char>(Random());
  std::ofstream(Path, std::ios::binary) << Bytes;
  return Path;
}

// The window lets the event loop run from an operation's progress only when
// a third of a second has passed since it last did: wait that long, so the
// operation's first progress runs what is posted now.
void ArmForFirstProgress(const std::function<void()>& During) {
  QTest::qWait(400);
  QTimer::singleShot(0, During);
}

}  // namespace

class TOperationFeedbackTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpProgram();
    SetTextSource(StandInExcept(kStatusTexts));
  }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  void CommandsAreRefusedWhileAnAddRuns_data() {
    QTest::addColumn<int>("Command");
    QTest::newRow("quit") << 0;
    QTest::newRow("leave the box") << 1;
    QTest::newRow("open the box") << 2;
  }

  void CommandsAreRefusedWhileAnAddRuns() {
    QFETCH(int, Command);
    TMain& Main = StartProgram();
    Main.show();
    const QSignalSpy Closed(&Main, &TMain::Closed);
    const std::string Source = WriteNoise(Exe(), QStringLiteral("noise.bin"), 1 << 20);
    QStringList Shown;
    bool RanDuringAdd = false;
    ArmForFirstProgress([&] {
      RanDuringAdd = Session().Archiver1.IsBusy();
      AnswerNextMessageBox(Shown);
      const std::function<void()> Commands[] = {[&] { Main.close(); },
                                                [&] { Control<QAction>(Main, "ACSelf")->trigger(); },
                                                [&] { QVERIFY(!Main.OpenBox()); }};
      Commands[Command]();
    });
    QVERIFY(Session().Archiver1.AddFiles({Source}));

    QVERIFY(RanDuringAdd);
    QCOMPARE(Shown, (QStringList{QStringLiteral("text 3040"), QStringLiteral("text 738")}));
    QVERIFY(Main.isVisible());
    QCOMPARE(Closed.count(), 0);
    QVERIFY(Main.InBoxView());
    QVERIFY(Control<QAction>(Main, "ACSelf")->isChecked());
    QVERIFY(Session().Archiver1.Active());
    QCOMPARE(Session().Archiver1.FileCount(), 1);
    QCOMPARE(Main.BoxModel().rowCount(), 1);
    QVERIFY(Control<QWidget>(Main, "PanelProgress")->isHidden());
  }

  // The user works from the floating window: the progress window takes the
  // progress area's place while the main window is hidden, and gives it back.
  void TheProgressWindowStandsInForTheHiddenMainWindow() {
    StartProgram();
    TProgramWindows& Windows = this->Windows();
    TMain& Main = Windows.Main;
    TFrmPross& Progress = Windows.FrmPross;
    const std::string Source = WriteNoise(Exe(), QStringLiteral("noise.bin"), 1 << 20);
    bool ShownAtStart = false;
    QString Caption;
    QPoint Place;
    bool HiddenWithMainWindow = false;
    bool BackWithBar = false;
    ArmForFirstProgress([&] {
      ShownAtStart =
          Progress.isVisible() && Control<zindora::desktop::TOperationAnimation>(Progress, "Animate1")->IsRunning();
      Caption = Progress.windowTitle();
      Place = Progress.pos();
      Main.ShowMainWindow();
      HiddenWithMainWindow = Progress.isHidden() && Control<QWidget>(Main, "PanelProgress")->isVisible();
      Control<QProgressBar>(Main, "ProgressBar1")->setValue(37);
      Main.hide();
      BackWithBar = Progress.isVisible() && Control<QProgressBar>(Progress, "ProgressBar1")->value() == 37;
    });
    QVERIFY(Session().Archiver1.AddFiles({Source}));

    QVERIFY(ShownAtStart);
    QCOMPARE(Caption, QStringLiteral("正在压缩到闪存盘..."));
    QCOMPARE(Place, QPoint(30, 40));
    QVERIFY(HiddenWithMainWindow);
    QVERIFY(BackWithBar);
    QVERIFY(Progress.isHidden());
    QVERIFY(!Control<zindora::desktop::TOperationAnimation>(Progress, "Animate1")->IsRunning());
  }

  void CaptionsFollowTheOperation_data() {
    QTest::addColumn<int>("Operation");
    QTest::addColumn<QString>("Caption");
    QTest::newRow("adding") << int{opAdding} << QStringLiteral("正在压缩到闪存盘...");
    QTest::newRow("extracting") << int{opExtracting} << QStringLiteral("正在从闪存盘解压到计算机...");
    QTest::newRow("reading") << int{opEnumerating} << QStringLiteral("正在读取闪存盘压缩文件...");
    QTest::newRow("deleting") << int{opDeleting} << QStringLiteral("正在删除闪存盘压缩文件...");
    QTest::newRow("anything else") << int{opNone} << QString();
  }

  void CaptionsFollowTheOperation() {
    QFETCH(int, Operation);
    QFETCH(QString, Caption);
    QCOMPARE(TFrmPross::CaptionFor(static_cast<TArchiverOperation>(Operation)), Caption);
  }

  // Both ways of stopping an extraction: the progress window's cancel button
  // while the main window is hidden, the abort button while it is shown. The
  // extraction ends early, the windows go back to rest and the list is whole.
  void AnExtractionIsStoppedFromEitherButton_data() {
    QTest::addColumn<bool>("MainWindowShown");
    QTest::newRow("progress window's cancel") << false;
    QTest::newRow("main window's abort") << true;
  }

  void AnExtractionIsStoppedFromEitherButton() {
    QFETCH(bool, MainWindowShown);
    StartProgram();
    TProgramWindows& Windows = this->Windows();
    TMain& Main = Windows.Main;
    std::vector<std::string> Sources;
    for (int I = 0; I < 4; ++I) Sources.push_back(WriteNoise(Exe(), QStringLiteral("f%1.bin").arg(I), 1 << 18));
    QVERIFY(Session().Archiver1.AddFiles(Sources));
    const QString Out = ExeFile(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(Out));
    Session().Archiver1.SetExtractPath(Out.toStdString());
    if (MainWindowShown) Main.ShowMainWindow();
    ArmForFirstProgress([&] {
      if (MainWindowShown)
        QTest::mouseClick(Control<QToolButton>(Main, "btnAbort"), Qt::LeftButton);
      else
        QTest::mouseClick(Control<QPushButton>(Windows.FrmPross, "btnCancel"), Qt::LeftButton);
    });
    QVERIFY_THROWS_EXCEPTION(EAbort, Session().Archiver1.ExtractFiles());

    QVERIFY(QDir(Out).entryList(QDir::Files).size() < 4);
    QVERIFY(Windows.FrmPross.isHidden());
    QVERIFY(Control<QWidget>(Main, "PanelProgress")->isHidden());
    QVERIFY(Control<zindora::desktop::TStyledView>(Main, "lbView")->isEnabled());
    QCOMPARE(Main.BoxModel().rowCount(), 4);
  }

  // Slow work shows how long it runs: after 2 s, unless more than 40 % is done.
  void TheTimingPanelShowsForSlowWorkOnly_data() {
    QTest::addColumn<int>("ElapsedMs");
    QTest::addColumn<int>("Percent");
    QTest::addColumn<bool>("Shown");
    QTest::newRow("quick") << 1500 << 10 << false;
    QTest::newRow("two seconds exactly") << 2000 << 10 << false;
    QTest::newRow("slow, 40 % done") << 2500 << 40 << true;
    QTest::newRow("slow, 41 % done") << 2500 << 41 << false;
  }

  void TheTimingPanelShowsForSlowWorkOnly() {
    QFETCH(int, ElapsedMs);
    QFETCH(int, Percent);
    QFETCH(bool, Shown);
    QWidget Window;
    Window.resize(500, 300);
    Window.show();
    TTiming Timing(&Window);
    Timing.ShowTiming(MillisecondsToTime(ElapsedMs), MillisecondsToTime(3'725'000), Percent);
    QCOMPARE(Timing.isVisible(), Shown);
    if (!Shown) return;
    QCOMPARE(Control<QLabel>(Timing, "lRemaining")->text(), QStringLiteral("01:02:05"));
    QCOMPARE(Control<QLabel>(Timing, "lElapsed")->text(), QStringLiteral("00:00:03"));
    QCOMPARE(Timing.geometry().center(), QRect(0, 0, 500, 300).center());
    Window.resize(700, 500);
    QCOMPARE(Timing.geometry().center(), QRect(0, 0, 700, 500).center());
  }

  // The status bar: the box's totals, the selection, the free space, hints.
  void TheStatusBarTellsTotalsSelectionFreeSpaceAndHints() {
    TMain& Main = StartProgram();
    std::vector<std::string> Sources;
    for (const char* Name : {"a.txt", "b.txt"}) {
      Sources.push_back(ExeFile(QString::fromLatin1(Name)).toStdString());
      std::ofstream(Sources.back()) << "2048 bytes? no: eleven";
    }
    QVERIFY(Session().Archiver1.AddFiles(Sources));
    QCOMPARE(Main.StatusPanel(1)->text(), QStringLiteral("2 个文件, 44 Bytes"));
    QCOMPARE(Main.StatusPanel(0)->text(), QStringLiteral("2 个文件, 44 Bytes"));

    Control<zindora::desktop::TStyledView>(Main, "lbView")->CurrentView()->setCurrentIndex(Main.BoxModel().index(0, 0));
    QCOMPARE(Main.StatusPanel(0)->text(), QStringLiteral("选择了 1 个文件,原始大小: 22 Bytes"));

    const QString FreeSpace = Main.StatusPanel(2)->text();
    QVERIFY2(FreeSpace.startsWith(QStringLiteral("闪存盘剩余空间：")) && FreeSpace.endsWith(QStringLiteral("MB")),
             qPrintable(FreeSpace));

    QStatusTipEvent Hint(QStringLiteral("加入文件"));
    QCoreApplication::sendEvent(Control<QToolButton>(Main, "BtnAdd"), &Hint);
    QCOMPARE(Main.StatusPanel(0)->text(), QStringLiteral("加入文件"));
  }

  // Select all, none and the inverse act on the box list and tell the status bar.
  void SelectionCommandsActOnTheList() {
    TMain& Main = StartProgram();
    std::vector<std::string> Sources;
    for (const char* Name : {"a.txt", "b.txt", "c.txt"}) {
      Sources.push_back(ExeFile(QString::fromLatin1(Name)).toStdString());
      std::ofstream(Sources.back()) << "x";
    }
    QVERIFY(Session().Archiver1.AddFiles(Sources));
    QItemSelectionModel* Selection =
        Control<zindora::desktop::TStyledView>(Main, "lbView")->CurrentView()->selectionModel();
    Selection->select(Main.BoxModel().index(0, 0), QItemSelectionModel::Select);

    Control<QAction>(Main, "InvertSelection1")->trigger();
    QCOMPARE(SelectedRowCount(*Selection), 2);
    QVERIFY(!Selection->isRowSelected(0));
    QCOMPARE(Main.StatusPanel(0)->text(), QStringLiteral("选择了 2 个文件,原始大小: 2 Bytes"));
    Control<QAction>(Main, "SelectAll1")->trigger();
    QCOMPARE(SelectedRowCount(*Selection), 3);
    Control<QAction>(Main, "UnselectAll1")->trigger();
    QCOMPARE(SelectedRowCount(*Selection), 0);
    QCOMPARE(Main.StatusPanel(0)->text(), QStringLiteral("3 个文件, 3 Bytes"));
  }
};

QTEST_MAIN(TOperationFeedbackTest)
#include "operation_feedback_test.moc"
