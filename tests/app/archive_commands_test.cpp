// The archive commands of the main window's shortcuts: Ctrl+O opens an
// archive (a missing name is reported), Ctrl+N creates one (an existing name
// is refused), Ctrl+L closes; an opened archive's comment is shown.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "app/arch_comment.h"
#include "app/archive_commands.h"
#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "engine/archiver.h"
#include "tests/app/message_box_answer.h"
#include "tests/app/program_folder.h"
#include "ui_arch_comment.h"
#include "ui_main_window.h"

using namespace zindora;
using namespace zindora::app;

namespace {

// Chooses Name in the file dialog that the next event shows, noting its title.
void AnswerFileDialog(const QString& Name, QString& Title) {
  QTimer::singleShot(0, [Name, &Title] {
    auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    Title = Dialog->windowTitle();
    Dialog->selectFile(Name);
    // What the dialog's own button does with the name typed.
    static_cast<QDialog*>(Dialog)->accept();
  });
}

// Writes an archive File holding one file, note.txt, with Comment.
void WriteArchive(const QString& File, const std::string& Comment = {}) {
  TArchiver Writer;
  Writer.SetFileName(File.toStdString());
  Writer.Open();
  // The comment is stored in the archive's encoding, like the names.
  if (!Comment.empty()) Writer.SetArchiveComment(Writer.NameEncoding().ToStored(Comment));
  const std::string Source = (QFileInfo(File).absolutePath() + QStringLiteral("/note.txt")).toStdString();
  std::ofstream(Source) << "content";
  QVERIFY(Writer.AddFiles({Source}));
  Writer.Close();
  QFile::remove(QString::fromStdString(Source));
}

QStringList ListedNames(TMain& Main) {
  QStringList Names;
  for (int Row = 0; Row < Main.BoxModel().rowCount(); ++Row) Names << Main.BoxModel().index(Row, 0).data().toString();
  return Names;
}

}  // namespace

class TArchiveCommandsTest : public QObject, private TProgramFolderFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpProgram();
    SetDialogHandler(&FDialogs);
    // The texts that carry the file name keep their placeholder; the
    // table writes line breaks "\n\r".
    SetTextSource([](int Id) {
      if (Id == 814) return QStringLiteral("%s\n\r missing");
      if (Id == 720) return QStringLiteral("\"%s\" exists");
      return QStringLiteral("text %1").arg(Id);
    });
  }
  void cleanupTestCase() { SetDialogHandler(nullptr); }
  void init() { SetUpTest(); }

  void OpenShowsAnArchiveOrReportsAMissingName_data() {
    QTest::addColumn<bool>("Exists");
    QTest::newRow("archive") << true;
    QTest::newRow("missing") << false;
  }

  void OpenShowsAnArchiveOrReportsAMissingName() {
    QFETCH(bool, Exists);
    const QString Other = ExeFile(QStringLiteral("other.diz"));
    if (Exists) WriteArchive(Other);
    TMain Main(Exe());
    ShowActive(Main);
    QVERIFY(Main.OpenBox());
    QString Title;
    AnswerFileDialog(Other, Title);
    TMessageBoxRecorder Boxes;
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(Title, QStringLiteral("text 713"));
    if (Exists) {
      QVERIFY(Boxes.Shown.isEmpty());
      QCOMPARE(QString::fromStdString(Main.Archiver1.FileName()), Other);
      QVERIFY(Main.InBoxView());
      QCOMPARE(ListedNames(Main), QStringList{QStringLiteral("note.txt")});
    } else {
      QCOMPARE(Boxes.Shown, (QStringList{QStringLiteral("提示"), Other + QStringLiteral("\n missing")}));
      // The box stays open.
      QCOMPARE(QString::fromStdString(Main.Archiver1.FileName()), ExeFile(QStringLiteral("Tavelin.dat")));
    }
  }

  void NewCreatesAnEmptyArchiveOrRefusesAnExistingName_data() {
    QTest::addColumn<bool>("Exists");
    QTest::newRow("new name") << false;
    QTest::newRow("existing name") << true;
  }

  void NewCreatesAnEmptyArchiveOrRefusesAnExistingName() {
    QFETCH(bool, Exists);
    const QString Name = ExeFile(QStringLiteral("made.diz"));
    if (Exists) WriteArchive(Name);
    TMain Main(Exe());
    ShowActive(Main);
    QVERIFY(Main.OpenBox());
    QString Title;
    AnswerFileDialog(Name, Title);
    TMessageBoxRecorder Boxes;
    QTest::keyClick(&Main, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(Title, QStringLiteral("text 714"));
    if (Exists) {
      QCOMPARE(Boxes.Shown.value(1), QStringLiteral("\"%1\" exists").arg(Name));
      QCOMPARE(QString::fromStdString(Main.Archiver1.FileName()), ExeFile(QStringLiteral("Tavelin.dat")));
    } else {
      QVERIFY(Boxes.Shown.isEmpty());
      QVERIFY(QFile::exists(Name));
      QCOMPARE(QString::fromStdString(Main.Archiver1.FileName()), Name);
      QVERIFY(Main.Archiver1.Active());
      QCOMPARE(Main.BoxModel().rowCount(), 0);
    }
  }

  void CloseEndsTheArchiveAndItsCommand() {
    TMain Main(Exe());
    ShowActive(Main);
    QVERIFY(Main.OpenBox());
    QVERIFY(Main.Controls().Close1->isEnabled());
    QTest::keyClick(&Main, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!Main.Archiver1.Active());
    QCOMPARE(Main.BoxModel().rowCount(), 0);
    QVERIFY(!Main.Controls().Close1->isEnabled());
  }

  void OpenedArchivesCommentIsShown() {
    const QString Other = ExeFile(QStringLiteral("commented.diz"));
    WriteArchive(Other, "第一行\nsecond line");
    TMain Main(Exe());
    ShowActive(Main);
    QString Title;
    AnswerFileDialog(Other, Title);
    QStringList Shown;
    bool CancelShown = true;
    // The comment window is modal and follows the file dialog: once it
    // shows, read it and close it with OK.
    QTimer Watch;
    Watch.setInterval(10);
    QObject::connect(&Watch, &QTimer::timeout, [&Watch, &Shown, &CancelShown] {
      auto* Window = qobject_cast<TArchComment*>(QApplication::activeModalWidget());
      if (Window == nullptr) return;
      Watch.stop();
      Shown << Window->windowTitle() << Window->Controls().Comment->toPlainText();
      CancelShown = Window->Controls().btnCancel->isVisible();
      QTest::mouseClick(Window->Controls().btnOk, Qt::LeftButton);
    });
    Watch.start();
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(Shown, (QStringList{QStringLiteral("text 737"), QStringLiteral("第一行\nsecond line")}));
    QVERIFY(!CancelShown);
    QCOMPARE(ListedNames(Main), QStringList{QStringLiteral("note.txt")});
  }

 private:
  static void ShowActive(TMain& Main) {
    Main.show();
    Main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main));
  }

  TQtDialogs FDialogs;
};

QTEST_MAIN(TArchiveCommandsTest)
#include "archive_commands_test.moc"
