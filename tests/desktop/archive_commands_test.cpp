// The archive commands of the main window's shortcuts: Ctrl+O opens an
// archive (a missing name is reported), Ctrl+N creates one (an existing name
// is refused), Ctrl+L closes; an opened archive's comment is shown.
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "comments/arch_comment.h"
#include "desktop/program_fixture.h"
#include "engine/archiver.h"
#include "main_window/archive_commands.h"
#include "windows/file_dialog_answer.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Writes an archive File holding one file, note.txt, with Comment.
void WriteArchive(const QString& File, const std::string& Comment = {}) {
  // The archive is created at File, opened for writing and closed again below, so the file exists
  // on disk before the program under test starts.
  TArchiver Writer;
  Writer.SetFileName(File.toStdString());
  Writer.Open();
  // The comment is stored in the archive's encoding, like the names.
  if (!Comment.empty()) Writer.SetArchiveComment(Writer.NameEncoding().ToStored(Comment));
  const std::string Source = (QFileInfo(File).absolutePath() + QStringLiteral("/note.txt")).toStdString();
  std::ofstream(Source) << "content";
  // QVERIFY returns from this helper only. A failed add is still recorded against the running
  // test, but the caller goes on.
  QVERIFY(Writer.AddFiles({Source}));
  Writer.Close();
  // The source is removed once the archive is closed, so only the archive stays in the program
  // folder and the box rescue or drive checks of other tests see no stray file.
  QFile::remove(QString::fromStdString(Source));
}

// Reads column 0's display text row by row in model order, without sorting, so the comparisons
// below also check the order the box list shows.
QStringList ListedNames(TMain& Main) {
  QStringList Names;
  for (int Row = 0; Row < Main.BoxModel().rowCount(); ++Row) Names << Main.BoxModel().index(Row, 0).data().toString();
  return Names;
}

}  // namespace

// The fixture base is private, so its helpers are used only inside the slots. QtTest calls
// initTestCase once, then init and cleanup around each test function and each data row.
class TArchiveCommandsTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The program setup must run before SetTextSource, so the texts below are in force for every
    // test.
    SetUpProgram();
    // The texts that carry the file name keep their placeholder; the
    // table writes line breaks "\n\r".
    SetTextSource([](int Id) {
      // Any other Id falls through to NumberedTextStandIn, which is where titles such as "text
      // 713" compared below come from.
      if (Id == 814) return QStringLiteral("%s\n\r missing");
      if (Id == 720) return QStringLiteral("\"%s\" exists");
      return NumberedTextStandIn(Id);
    });
  }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  void DialogFiltersFromTextPairs_data() {
    QTest::addColumn<QString>("Pairs");
    QTest::addColumn<QString>("Filter");
    // The description already holds its pattern in parentheses, so it is kept as it stands and the
    // pairs are only joined with ";;".
    QTest::newRow("patterns in the descriptions") << "压缩文件 (*.diz)|*.diz|所有的文件 (*.*)|*.*"
                                                  << "压缩文件 (*.diz);;所有的文件 (*.*)";
    // The semicolon-separated patterns become space-separated inside parentheses appended to the
    // description.
    QTest::newRow("patterns added") << "Text|*.txt;*.md"
                                    << "Text (*.txt *.md)";
    // "B" has no pattern after it, so it yields no filter entry.
    QTest::newRow("description without patterns dropped") << "A (*.a)|*.a|B"
                                                          << "A (*.a)";
  }

  void DialogFiltersFromTextPairs() {
    QFETCH(QString, Pairs);
    QFETCH(QString, Filter);
    QCOMPARE(FileDialogFilter(Pairs), Filter);
  }

  void CommandsOnTheChosenName_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<bool>("Exists");
    QTest::addColumn<QString>("Title");
    // With %1 for the name; empty when no message is expected.
    QTest::addColumn<QString>("Message");
    QTest::addColumn<bool>("Opened");
    QTest::addColumn<QStringList>("Listed");
    QTest::newRow("open an archive") << int(Qt::Key_O) << true << "text 713" << QString() << true
                                     << QStringList{QStringLiteral("note.txt")};
    // The table's "\n\r" reaches the message box as "\n" only: "%s\n\r missing" becomes "<Name>\n
    // missing".
    QTest::newRow("open a missing name") << int(Qt::Key_O) << false << "text 713"
                                         << "%1\n missing" << false << QStringList();
    QTest::newRow("new name") << int(Qt::Key_N) << false << "text 714" << QString() << true << QStringList();
    // For a name that already exists, Ctrl+N is refused with the quoted name, and the file is left
    // alone.
    QTest::newRow("new on an existing name") << int(Qt::Key_N) << true << "text 714"
                                             << "\"%1\" exists" << false << QStringList();
  }

  void CommandsOnTheChosenName() {
    QFETCH(int, Key);
    QFETCH(bool, Exists);
    QFETCH(QString, Title);
    QFETCH(QString, Message);
    QFETCH(bool, Opened);
    QFETCH(QStringList, Listed);
    // chosen.diz sits in the program folder and exists only in rows where Exists is set. Otherwise
    // the dialog answers a name that is not yet there.
    const QString Name = ExeFile(QStringLiteral("chosen.diz"));
    if (Exists) WriteArchive(Name);
    TMain& Main = StartProgram();
    ShowActive(Main);
    QString ShownTitle;
    // The answer is registered before the key press, because the file dialog is modal and blocks
    // inside keyClick. ShownTitle receives the title the program gave the dialog.
    AnswerFileDialog(Name, ShownTitle);
    // The recorder must exist before the command runs so it catches boxes shown during it.
    TMessageBoxRecorder Boxes;
    QTest::keyClick(&Main, static_cast<Qt::Key>(Key), Qt::ControlModifier);
    QCOMPARE(ShownTitle, Title);
    // Shown holds title then text for each box, so index 1 is the first box's text. value() gives
    // an empty string when no box was shown, which matches the rows with an empty Message.
    QCOMPARE(Boxes.Shown.value(1), Message.isEmpty() ? QString() : Message.arg(Name));
    // A refused name leaves the box open.
    QCOMPARE(QString::fromStdString(Session().Archiver1.FileName()),
             Opened ? Name : ExeFile(QStringLiteral("Tavelin.dat")));
    // In every row an archive stays active: the chosen one, or the box when the name was refused.
    QVERIFY(Session().Archiver1.Active());
    QVERIFY(Main.InBoxView());
    if (Opened) QCOMPARE(ListedNames(Main), Listed);
    // The file exists if it was written beforehand or if Ctrl+N created it. A refused Ctrl+O of a
    // missing name must not create it.
    QCOMPARE(QFile::exists(Name), Exists || Opened);
  }

  // Ctrl+S opens the chosen segment file alone; Ctrl+O afterwards opens
  // the whole archive again.
  void OpenSegmentOpensThatSegmentAlone() {
    const QString First = ExeFile(QStringLiteral("parts.diz"));
    // The segments are named after the first one with a -NNN suffix, so the third segment is
    // parts-003.diz.
    WriteSegmentedArchive(First);
    const QString Third = ExeFile(QStringLiteral("parts-003.diz"));
    QVERIFY(QFile::exists(Third));
    TMain& Main = StartProgram();
    ShowActive(Main);
    QString Title;
    AnswerFileDialog(Third, Title);
    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Title, QStringLiteral("text 715"));
    QCOMPARE(QString::fromStdString(Session().Archiver1.FileName()), Third);
    // Opening that one segment is recorded in the archiver's options, and it lists only the
    // entries that segment holds.
    QVERIFY(Session().Archiver1.Options().Contains(oOpenSingleSegment));
    QCOMPARE(ListedNames(Main), (QStringList{QStringLiteral("big.bin"), QStringLiteral("last.txt")}));

    ShowActive(Main);
    AnswerFileDialog(First, Title);
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);
    // A plain Ctrl+O clears the single-segment option again, so all segments' entries are listed
    // below.
    QVERIFY(!Session().Archiver1.Options().Contains(oOpenSingleSegment));
    QCOMPARE(ListedNames(Main),
             (QStringList{QStringLiteral("big.bin"), QStringLiteral("first.txt"), QStringLiteral("last.txt")}));
  }

  void CloseEndsTheArchiveAndItsCommand() {
    TMain& Main = StartProgram();
    ShowActive(Main);
    // Close1 is enabled because StartProgram left the box open.
    QVERIFY(Control<QAction>(Main, "Close1")->isEnabled());
    QTest::keyClick(&Main, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!Session().Archiver1.Active());
    QCOMPARE(Main.BoxModel().rowCount(), 0);
    // With nothing open, the Close1 command is disabled again.
    QVERIFY(!Control<QAction>(Main, "Close1")->isEnabled());
  }

  void OpenedArchivesCommentIsShown() {
    const QString Other = ExeFile(QStringLiteral("commented.diz"));
    WriteArchive(Other, "第一行\nsecond line");
    TMain& Main = BuildProgram().Windows.Main;
    ShowActive(Main);
    QString Title;
    AnswerFileDialog(Other, Title);
    QStringList Shown;
    bool CancelShown = true;
    // The comment window is modal and follows the file dialog: once it
    // shows, read it and close it with OK.
    QTimer Watch;
    // The timer polls every 10 ms from within the nested event loop of the modal windows. The
    // modal comment window shows while keyClick has not yet returned.
    Watch.setInterval(10);
    QObject::connect(&Watch, &QTimer::timeout, [&Watch, &Shown, &CancelShown] {
      // While the file dialog is the modal widget, the cast yields null and the timer keeps
      // waiting.
      auto* Window = qobject_cast<TArchComment*>(QApplication::activeModalWidget());
      if (Window == nullptr) return;
      // The timer is stopped first, so the window is read and closed only once.
      Watch.stop();
      Shown << Window->windowTitle() << Control<QPlainTextEdit>(*Window, "Comment")->toPlainText();
      CancelShown = Control<QPushButton>(*Window, "btnCancel")->isVisible();
      QTest::mouseClick(Control<QPushButton>(*Window, "btnOk"), Qt::LeftButton);
    });
    Watch.start();
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(Shown, (QStringList{QStringLiteral("text 737"), QStringLiteral("第一行\nsecond line")}));
    // The comment window is shown with OK only; its Cancel button is hidden.
    QVERIFY(!CancelShown);
    QCOMPARE(ListedNames(Main), QStringList{QStringLiteral("note.txt")});
  }

 private:
  // Key clicks on the main window only reach its shortcuts while it is the active window, so each
  // test calls this before pressing keys.
  static void ShowActive(TMain& Main) {
    Main.show();
    Main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main));
  }
};

// QTEST_MAIN creates the QApplication and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TArchiveCommandsTest)
#include "archive_commands_test.moc"
