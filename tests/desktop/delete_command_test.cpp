// Deleting from the box on real boxes: what a selection takes, the
// questions asked, the drive view's trash instead of the box, and the
// wildcard matcher the find and delete commands share.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QtTest>

#include "desktop/program_fixture.h"
#include "find/wildcard.h"
#include "lists/drive_view.h"
#include "windows/box_list_rows.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Recorded text of the delete question. The recorder adds each box's caption and then its text to
// Shown, so one question fills two entries, the first being "text 3050".
const QString kQuestion = QStringLiteral("text 3051");

}  // namespace

// Each test starts the program itself through Open, and cleanup stops it, so no box or window
// outlives a test.
class TDeleteCommandTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(); }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  // Patterns go through desktop::MatchWildcard. Each row gives the pattern, the stored name and
  // whether it should match.
  void MatchWildcardAnswers_data() {
    QTest::addColumn<QString>("Pattern");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<bool>("Matches");
    QTest::newRow("*.TXT, a.txt") << "*.TXT"
                                  << "a.txt" << true;
    QTest::newRow("no wildcard: exact and case-sensitive") << "a.txt"
                                                           << "A.TXT" << false;
    QTest::newRow("no wildcard, equal") << "a.txt"
                                        << "a.txt" << true;
    QTest::newRow("A?C, AB") << "A?C"
                             << "AB" << false;
    QTest::newRow("A??, A") << "A??"
                            << "A" << true;
    QTest::newRow("B*, AB: anchored at the start") << "B*"
                                                   << "AB" << false;
    // Nothing after the last token has to be consumed, so ".BAK" after "A1.TXT" does no harm.
    QTest::newRow("A*.TXT, A1.TXT.BAK: open at the end") << "A*.TXT"
                                                         << "A1.TXT.BAK" << true;
    // The * runs across the backslash, so a stored folder does not stop it.
    QTest::newRow("*a.txt in a folder") << "*a.txt"
                                        << "docs\\a.txt" << true;
    // The * stops at the first "A" of "ABAX", ? takes "B", and X then meets "A". No later "A" is
    // tried, so the match fails.
    QTest::newRow("first occurrence is final") << "*A?X"
                                               << "ABAX" << false;
    QTest::newRow("lone *") << "*"
                            << "anything.doc" << true;
    QTest::newRow("lone ?") << "?"
                            << "x" << true;
  }

  void MatchWildcardAnswers() {
    QFETCH(QString, Pattern);
    QFETCH(QString, Name);
    QFETCH(bool, Matches);
    QCOMPARE(desktop::MatchWildcard(Pattern.toStdString(), Name.toStdString()), Matches);
  }

  // Each wildcard becomes a token of its own, even when two stand side by side. Text without
  // wildcards stays a single token.
  void TokenizePatternCutsAtEachWildcard() {
    QCOMPARE(desktop::TokenizePattern("A*B?C"), (std::vector<std::string>{"A", "*", "B", "?", "C"}));
    QCOMPARE(desktop::TokenizePattern("**"), (std::vector<std::string>{"*", "*"}));
    QCOMPARE(desktop::TokenizePattern("plain"), (std::vector<std::string>{"plain"}));
  }

  // What the selection takes: a folder everything below it (and nothing of
  // a sibling whose name starts alike), several items exactly those.
  void TheSelectionIsWhatGoes_data() {
    QTest::addColumn<QStringList>("Selected");
    QTest::addColumn<QStringList>("Kept");
    // Selecting "a" also takes "A\y.txt", so the folder match ignores case. "ab.txt" stays because
    // the prefix has to end at a separator.
    QTest::newRow("a folder") << QStringList{"a"} << QStringList{"ab.txt", "c.txt"};
    QTest::newRow("two files") << QStringList{"ab.txt", "c.txt"}
                               << QStringList{"A\\y.txt", "a\\b\\deep.txt", "a\\x.txt"};
    QTest::newRow("a folder and a file") << QStringList{"a", "c.txt"} << QStringList{"ab.txt"};
  }

  void TheSelectionIsWhatGoes() {
    QFETCH(QStringList, Selected);
    QFETCH(QStringList, Kept);
    // Five names: two folders that differ only in case, a nested file, a root file starting like
    // the folder, and one more root file.
    TProgramWindows& Windows = Open({"a\\x.txt", "A\\y.txt", "a\\b\\deep.txt", "ab.txt", "c.txt"});
    SelectRows(Windows.Main, Selected);
    TMessageBoxRecorder Answers(QMessageBox::Yes);
    Control<QAction>(Windows.Main, "Delete1")->trigger();
    QCOMPARE(Answers.Shown, (QStringList{QStringLiteral("text 3050"), kQuestion}));
    QCOMPARE(StoredNames(Session().Archiver1), Kept);
    // After deleting, the path box still shows the box root.
    QCOMPARE(Control<QComboBox>(Windows.Main, "CBPath")->currentText(), QStringLiteral("压缩箱\\"));
  }

  // The questions: No keeps everything, the Delete key asks the same, an
  // empty selection is told to choose first.
  void NothingGoesWithoutAYes() {
    TProgramWindows& Windows = Open({"ab.txt", "c.txt"});
    SelectRows(Windows.Main, {"c.txt"});
    // The window must be active and the list focused, otherwise the Delete key press would not
    // reach the list's shortcut.
    Windows.Main.ShowMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Windows.Main));
    {
      TMessageBoxRecorder Answers(QMessageBox::No);
      QAbstractItemView* List = Control<zindora::desktop::TStyledView>(Windows.Main, "lbView")->CurrentView();
      List->setFocus();
      QTest::keyClick(List, Qt::Key_Delete);
      QCOMPARE(Answers.Shown, (QStringList{QStringLiteral("text 3050"), kQuestion}));
    }
    // With nothing selected, the command shows a different caption and text pair and asks no
    // question.
    SelectRows(Windows.Main, {});
    {
      TMessageBoxRecorder Answers;
      Control<QAction>(Windows.Main, "Delete1")->trigger();
      QCOMPARE(Answers.Shown, (QStringList{QStringLiteral("text 3040"), QStringLiteral("text 3052")}));
    }
    // Neither the refused question nor the empty selection removed anything.
    QCOMPARE(StoredNames(Session().Archiver1), (QStringList{"ab.txt", "c.txt"}));
  }

  // In the drive view the command is the drive list's move to the trash; the
  // box is not touched.
  void TheDriveViewAsksForTheTrash() {
    TProgramWindows& Windows = Open({"c.txt"});
    // Leaving the box switches the main window to the drive view, where Delete1 acts on disk
    // files.
    Windows.Main.LeaveBox();
    TMessageBoxRecorder Answers(QMessageBox::No);
    QFile(ExeFile(QStringLiteral("loose.txt"))).open(QIODevice::WriteOnly);
    QVERIFY(Windows.Main.DriveView().SetFolder(Exe()));
    QAbstractItemView* List = Control<zindora::desktop::TStyledView>(Windows.Main, "DirView1")->CurrentView();
    // The drive list fills its model after SetFolder returns, so the row is looked up afresh each
    // time. QTRY_VERIFY keeps the event loop running until the row appears.
    const auto Loose = [List] {
      const QModelIndex First = List->model()->index(0, 0, List->rootIndex());
      const QModelIndexList Found =
          List->model()->match(First, Qt::DisplayRole, QStringLiteral("loose.txt"), 1, Qt::MatchExactly);
      return Found.isEmpty() ? QModelIndex() : Found.first();
    };
    QTRY_VERIFY(Loose().isValid());
    List->selectionModel()->select(Loose(), QItemSelectionModel::Select);
    Control<QAction>(Windows.Main, "Delete1")->trigger();
    // One message, its caption and text. The answer No leaves the loose file on disk.
    QCOMPARE(Answers.Shown.size(), 2);
    QCOMPARE(Answers.Shown.at(1), QStringLiteral("text 3115"));
    QVERIFY(QFile::exists(ExeFile(QStringLiteral("loose.txt"))));
    // The box is reopened to check that its one entry was not touched by the command in the drive
    // view.
    QVERIFY(Windows.Main.OpenBox());
    QCOMPARE(StoredNames(Session().Archiver1), QStringList{"c.txt"});
  }

 private:
  // The program as started, with its box holding Names.
  TProgramWindows& Open(const std::vector<std::string>& Names) {
    // StartWithBox writes a box holding Names and starts the program on it.
    StartWithBox(Names);
    return Windows();
  }
};

QTEST_MAIN(TDeleteCommandTest)
#include "delete_command_test.moc"
