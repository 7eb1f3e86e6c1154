// Extracting from real boxes through the Extract dialog, driven by its
// widgets: which entries a choice takes and where they land, the folder
// the dialog creates, the restore actions, and cancelling.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <functional>

#include "common/exfat_stick.h"
#include "desktop/program_fixture.h"
#include "windows/box_list_rows.h"
#include "windows/disk_files.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// The box every case starts from: a folder, a sibling whose name starts
// with the same letter, and a file at the root.
const std::vector<std::string> kBox = {"a\\b\\c.txt", "a\\x.txt", "ab\\d.txt", "e.txt"};

// Ticks or clears a check box with a click, as the user would.
void ClickTo(QAbstractButton& Box, bool Checked) {
  if (Box.isChecked() != Checked) QTest::mouseClick(&Box, Qt::LeftButton);
}

}  // namespace

class TExtractCommandTest : public QObject, TProgramFixture {
  Q_OBJECT

 public slots:
  // The desktop's opening of folders, recorded instead of run.
  void RecordOpened(const QUrl& Url) { FOpened << Url.toLocalFile(); }

 private slots:
  void initTestCase() {
    SetUpProgram(lgChinese);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "RecordOpened");
  }
  void init() { SetUpTest(); }
  void cleanup() {
    FOpened.clear();
    StopProgram();
  }

  // What a choice takes and where it lands, in a folder the dialog creates.
  void TheChosenFilesLandInTheFolder_data() {
    QTest::addColumn<QString>("BoxFolder");
    QTest::addColumn<QStringList>("Selected");
    QTest::addColumn<bool>("AllFiles");
    QTest::addColumn<bool>("UseFolderNames");
    QTest::addColumn<QStringList>("Expected");
    QTest::newRow("one file, folder names")
        << "压缩箱\\a\\b\\" << QStringList{"c.txt"} << false << true << QStringList{"a/b/c.txt"};
    QTest::newRow("one file, no folder names")
        << "压缩箱\\a\\b\\" << QStringList{"c.txt"} << false << false << QStringList{"c.txt"};
    QTest::newRow("a folder takes what lies below it, not its sibling")
        << "压缩箱\\" << QStringList{"a"} << false << true << QStringList{"a/b/c.txt", "a/x.txt"};
    QTest::newRow("a folder and a file, no folder names")
        << "压缩箱\\" << QStringList{"ab", "e.txt"} << false << false << QStringList{"d.txt", "e.txt"};
    QTest::newRow("all files whatever is selected")
        << "压缩箱\\" << QStringList{"a"} << true << true << QStringList{"a/b/c.txt", "a/x.txt", "ab/d.txt", "e.txt"};
  }

  void TheChosenFilesLandInTheFolder() {
    QFETCH(QString, BoxFolder);
    QFETCH(QStringList, Selected);
    QFETCH(bool, AllFiles);
    QFETCH(bool, UseFolderNames);
    QFETCH(QStringList, Expected);
    TMain& Main = StartWithBox(kBox);
    Main.GoToTypedPath(BoxFolder);
    SelectRows(Main, Selected);
    const QString Destination = ExeFile(QStringLiteral("out/new"));
    Extract([&](QDialog& Dialog) {
      QVERIFY(Control<QRadioButton>(Dialog, "rbSelectedFiles")->isChecked());
      Type(*Control<QLineEdit>(Dialog, "edExtractPath"), Destination);
      QTest::mouseClick(
          AllFiles ? Control<QRadioButton>(Dialog, "rbAllFiles") : Control<QRadioButton>(Dialog, "rbSelectedFiles"),
          Qt::LeftButton);
      ClickTo(*Control<QCheckBox>(Dialog, "cbRestorePath"), UseFolderNames);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnExtract"), Qt::LeftButton);
    });
    QCOMPARE(FilesBelow(Destination), Expected);
    QCOMPARE(Content(Destination + u'/' + Expected.first()), QByteArray("content"));
    QCOMPARE(FOpened, QStringList{Destination});
  }

  // What happens to a file that exists already, by the list's choice; only
  // "ask" puts a question to the user, naming the file, and a question
  // closed unanswered keeps it.
  void TheRestoreActionTreatsExistingFiles_data() {
    QTest::addColumn<int>("Action");
    QTest::addColumn<QByteArray>("Kept");
    QTest::addColumn<QStringList>("Expected");
    QTest::addColumn<bool>("Asked");
    const QStringList All{"a/b/c.txt", "a/x.txt", "ab/d.txt", "e.txt"};
    QTest::newRow("overwrite") << int{raOverwrite} << QByteArray("content") << All << false;
    QTest::newRow("skip") << int{raSkip} << QByteArray("old") << All << false;
    QTest::newRow("existing files only") << int{raExistingOnly} << QByteArray("content") << QStringList{"e.txt"}
                                         << false;
    QTest::newRow("ask") << int{raAsk} << QByteArray("old") << All << true;
  }

  void TheRestoreActionTreatsExistingFiles() {
    QFETCH(int, Action);
    QFETCH(QByteArray, Kept);
    QFETCH(QStringList, Expected);
    QFETCH(bool, Asked);
    TMain& Main = StartWithBox(kBox);
    const QString Destination = ExeFile(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(Destination));
    QFile Existing(Destination + QStringLiteral("/e.txt"));
    QVERIFY(Existing.open(QIODevice::WriteOnly) && Existing.write("old") == 3);
    Existing.close();
    SelectRows(Main, {});
    const TMessageBoxRecorder Questions;
    Extract([&](QDialog& Dialog) {
      QVERIFY(Control<QRadioButton>(Dialog, "rbAllFiles")->isChecked());
      QCOMPARE(Control<QComboBox>(Dialog, "cbRestore")->count(), 6);
      Type(*Control<QLineEdit>(Dialog, "edExtractPath"), Destination);
      Control<QComboBox>(Dialog, "cbRestore")->setCurrentIndex(Action);
      ClickTo(*Control<QCheckBox>(Dialog, "CBOpen"), false);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnExtract"), Qt::LeftButton);
    });
    QCOMPARE(Questions.Shown.size(), Asked ? 2 : 0);
    if (Asked) QVERIFY2(Questions.Shown.at(1).contains(Existing.fileName()), qPrintable(Questions.Shown.at(1)));
    QCOMPARE(Content(Existing.fileName()), Kept);
    QCOMPARE(FilesBelow(Destination), Expected);
    QCOMPARE(Session().Archiver1.RestoreAction(), static_cast<TRestoreAction>(Action));
    QVERIFY(FOpened.isEmpty());
  }

  // A folder that cannot be made is named with the cause and keeps the
  // dialog open; cancel then extracts nothing.
  void AFolderThatCannotBeMadeKeepsTheDialogOpen() {
    StartWithBox(kBox);
    const QString Blocker = ExeFile(QStringLiteral("a file"));
    QVERIFY(QFile(Blocker).open(QIODevice::WriteOnly));
    const QString Destination = Blocker + QStringLiteral("/out");
    TMessageBoxRecorder Answers;
    Extract([&](QDialog& Dialog) {
      Type(*Control<QLineEdit>(Dialog, "edExtractPath"), Destination);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnExtract"), Qt::LeftButton);
      QVERIFY(Control<QPushButton>(Dialog, "btnExtract")->isVisible());
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnCancel"), Qt::LeftButton);
    });
    QCOMPARE(Answers.Shown.size(), 2);
    QCOMPARE(Answers.Shown.at(0), QStringLiteral("提示"));
    QVERIFY2(Answers.Shown.at(1).startsWith(QStringLiteral("文件夹不存在或未能成功创建!\n") + Destination + ": "),
             qPrintable(Answers.Shown.at(1)));
    QVERIFY(FOpened.isEmpty());
  }

  // The show button makes the typed folder and shows it in the tree, the
  // new-folder button makes one below the tree's folder; cancel then leaves
  // the component's settings as they were and extracts nothing.
  void TheFolderButtonsMakeFoldersAndCancelExtractsNothing() {
    TMain& Main = StartWithBox(kBox);
    const TOptions Options = Session().Archiver1.Options();
    const QString Shown = ExeFile(QStringLiteral("shown/here"));
    Extract([&](QDialog& Dialog) {
      QCOMPARE(Control<QAction>(Main, "ACExt")->text(), QStringLiteral("取出"));
      QCOMPARE(Control<QLineEdit>(Dialog, "edExtractPath")->window()->windowTitle(), QStringLiteral("解压缩"));
      Type(*Control<QLineEdit>(Dialog, "edExtractPath"), Shown);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnShow"), Qt::LeftButton);
      QCOMPARE(Control<QTreeView>(Dialog, "JamShellTree1")->currentIndex().data().toString(), QStringLiteral("here"));
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnNewFolder"), Qt::LeftButton);
      QCOMPARE(Control<QLineEdit>(Dialog, "edExtractPath")->text(), Shown + QStringLiteral("/新建文件夹"));
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnShow"), Qt::LeftButton);
      QTest::keyClick(Control<QTreeView>(Dialog, "JamShellTree1"), Qt::Key_Left);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnNewFolder"), Qt::LeftButton);
      QCOMPARE(Control<QLineEdit>(Dialog, "edExtractPath")->text(), Shown + QStringLiteral("/新建文件夹 (2)"));
      ClickTo(*Control<QCheckBox>(Dialog, "cbRestorePath"), false);
      Control<QComboBox>(Dialog, "cbRestore")->setCurrentIndex(raOverwrite);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnCancel"), Qt::LeftButton);
    });
    QVERIFY(QFileInfo(Shown + QStringLiteral("/新建文件夹")).isDir());
    QVERIFY(QFileInfo(Shown + QStringLiteral("/新建文件夹 (2)")).isDir());
    QCOMPARE(FilesBelow(ExeFile(QStringLiteral("shown"))), QStringList());
    QCOMPARE(Session().Archiver1.Options(), Options);
    QCOMPARE(Session().Archiver1.RestoreAction(), raAsk);
    QVERIFY(FOpened.isEmpty());
  }

  // On an exFAT stick, the files written under other names (a name it
  // refuses, names it cannot tell apart) are listed in one message: the
  // first twenty in its text, all of them in its details.
  void FilesTheStickRenamesAreListedInOneMessage_data() {
    QTest::addColumn<int>("MoreRefused");
    QTest::newRow("a few") << 0;
    QTest::newRow("more than the message shows") << 25;
  }

  void FilesTheStickRenamesAreListedInOneMessage() {
    QFETCH(int, MoreRefused);
    std::vector<std::string> Names = {"man\\Algorithm::Merge.3pm", "Case.txt", "case.txt"};
    for (int Number = 0; Number < MoreRefused; ++Number) Names.push_back("more\\" + std::to_string(Number) + ":x");
    TMain& Main = StartWithBox(Names);
    const QTemporaryDir Scratch;
    const testing::TExfatStick Stick(Scratch.path().toStdString());
    if (!Stick.SkipReason().empty()) QSKIP(Stick.SkipReason().c_str());
    const QString Destination = QString::fromStdString(Stick.MountPoint()) + QStringLiteral("/out");
    SelectRows(Main, {});
    TMessageBoxRecorder Answers;
    Extract([&](QDialog& Dialog) {
      Type(*Control<QLineEdit>(Dialog, "edExtractPath"), Destination);
      ClickTo(*Control<QCheckBox>(Dialog, "CBOpen"), false);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnExtract"), Qt::LeftButton);
    });
    const QStringList Files = FilesBelow(Destination);
    QCOMPARE(Files.size(), 3 + MoreRefused);
    QVERIFY(Files.contains(QStringLiteral("Case.txt")) && Files.contains(QStringLiteral("case (2).txt")) &&
            Files.contains(QStringLiteral("man/Algorithm：：Merge.3pm")));
    QCOMPARE(Answers.Shown.size(), 2);
    const QStringList Lines = Answers.Shown.at(1).split(u'\n');
    QCOMPARE(Lines.first(),
             QStringLiteral("目标磁盘不接受某些文件名，或不能把它们与其他文件名区分开；以下文件已改名保存："));
    QVERIFY(Lines.contains(Destination + QStringLiteral("/man/Algorithm::Merge.3pm → ") + Destination +
                           QStringLiteral("/man/Algorithm：：Merge.3pm")));
    QVERIFY(
        Lines.contains(Destination + QStringLiteral("/case.txt → ") + Destination + QStringLiteral("/case (2).txt")));
    const int Renamed = 2 + MoreRefused;
    QCOMPARE(Lines.size(), 1 + (Renamed > 20 ? 21 : Renamed));
    QCOMPARE(Lines.last() == QStringLiteral("…"), Renamed > 20);
  }

  // From the drive view the command opens the box and offers all files;
  // the dialog's choice of selected files steers its own extraction only,
  // not a later one of every entry (as opening a file makes).
  void TheDriveViewExtractsFromTheBoxAndChoicesDoNotLinger() {
    TMain& Main = StartWithBox(kBox);
    SelectRows(Main, {"e.txt"});
    const QString First = ExeFile(QStringLiteral("first"));
    Extract([&](QDialog& Dialog) {
      Type(*Control<QLineEdit>(Dialog, "edExtractPath"), First);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnExtract"), Qt::LeftButton);
    });
    QCOMPARE(FilesBelow(First), QStringList{"e.txt"});

    const QString Later = ExeFile(QStringLiteral("later"));
    Session().Archiver1.SetExtractPath(Later.toStdString());
    Session().Archiver1.ExtractFiles();
    QCOMPARE(FilesBelow(Later).size(), int(kBox.size()));

    Main.LeaveBox();
    const QString Whole = ExeFile(QStringLiteral("whole"));
    Extract([&](QDialog& Dialog) {
      QVERIFY(Control<QRadioButton>(Dialog, "rbAllFiles")->isChecked());
      Type(*Control<QLineEdit>(Dialog, "edExtractPath"), Whole);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnExtract"), Qt::LeftButton);
    });
    QVERIFY(Main.InBoxView());
    QCOMPARE(FilesBelow(Whole).size(), int(kBox.size()));
  }

  void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

 private:
  // Runs the command through its action, with Steps played on the dialog
  // once it is on screen.
  void Extract(const std::function<void(QDialog&)>& Steps) {
    desktop::TExtract& Dialog = Program().Extract.Dialog();
    bool Played = false;
    QTimer::singleShot(0, &Dialog, [&] {
      Played = true;
      Steps(Dialog);
      // A failed step leaves the dialog open: close it so the test ends.
      if (Dialog.isVisible()) Dialog.reject();
    });
    Control<QAction>(Main(), "ACExt")->trigger();
    QVERIFY(Played);
  }

  static void Type(QLineEdit& Edit, const QString& Text) {
    Edit.selectAll();
    QTest::keyClicks(&Edit, Text);
    QCOMPARE(Edit.text(), Text);
  }

  QStringList FOpened;
};

QTEST_MAIN(TExtractCommandTest)
#include "extract_command_test.moc"
