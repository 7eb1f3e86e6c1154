// Self-extracting programs from the box program: the settings dialog over
// the main window's SFX generator (the command line split at "|", the cuts
// to the tag's sizes, the comment flags), Ctrl+K writing a program with the
// real stub that zindora-cli accepts and that extracts itself, the refusal
// shown for an archive that is a program already, and the comments that a
// new ".exe" archive takes from the comment dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "comments/sfx_comments.h"
#include "desktop/program_fixture.h"
#include "main_window/archive_commands.h"
#include "self_extractor/help_on_sfx.h"
#include "windows/file_dialog_answer.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Answers the modal dialog of type T that shows next (after the file
// dialogs and message boxes before it) with Answer, which closes it.
template <typename T>
void AnswerDialog(std::function<void(T&)> Answer) {
  auto* Watch = new QTimer;
  Watch->setInterval(10);
  QObject::connect(Watch, &QTimer::timeout, [Watch, Answer = std::move(Answer)] {
    auto* Dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    Watch->stop();
    Watch->deleteLater();
    Answer(*Dialog);
  });
  Watch->start();
}

void Click(QAbstractButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }

// Runs Program with Arguments to its end; its exit code, with its output
// in the test's log when it fails.
int Run(const QString& Program, const QStringList& Arguments) {
  QProcess Process;
  Process.setProcessChannelMode(QProcess::MergedChannels);
  Process.start(Program, Arguments);
  if (!Process.waitForFinished(-1)) return -1;
  if (Process.exitCode() != 0) qWarning() << Program << Arguments << Process.readAll();
  return Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
}

QByteArray Contents(const QString& File) {
  QFile Source(File);
  return Source.open(QIODevice::ReadOnly) ? Source.readAll() : QByteArray();
}

}  // namespace

class TSFXTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(lgChinese); }
  void init() {
    SetUpTest();
    StartProgram();
    ShowActive();
  }

  void cleanup() { StopProgram(); }

  // The command line is kept as "program|arguments" and shown split again;
  // the whole is cut to 80 characters, the caption to 60, and further by
  // whole characters where the box's code page (GB18030) needs more bytes
  // than the tag holds.
  void TextsAreStoredWithinTheTag_data() {
    QTest::addColumn<QString>("Program");
    QTest::addColumn<QString>("Arguments");
    QTest::addColumn<QString>("Caption");
    QTest::addColumn<QString>("StoredCommand");
    QTest::addColumn<QString>("StoredCaption");
    QTest::newRow("program and arguments") << "setup.exe"
                                           << "/s"
                                           << "安装"
                                           << "setup.exe|/s"
                                           << "安装";
    QTest::newRow("program alone") << "setup.exe"
                                   << ""
                                   << "Setup"
                                   << "setup.exe"
                                   << "Setup";
    const QString Long(78, u'p');
    QTest::newRow("cut to 80") << Long << "/quiet" << QString(61, u'c') << Long + "|/" << QString(60, u'c');
    QTest::newRow("two bytes a character")
        << QString(50, u'装') << "" << QString(50, u'安') << QString(40, u'装') << QString(30, u'安');
  }

  void TextsAreStoredWithinTheTag() {
    QFETCH(QString, Program);
    QFETCH(QString, Arguments);
    QFETCH(QString, Caption);
    QFETCH(QString, StoredCommand);
    QFETCH(QString, StoredCaption);
    TSFXConfig& Config = this->Program().SelfExtractor.Config();
    const TSFXTagInfo& Tag = Session().SFXGenerator1.TagInfo();
    const TNameEncoding& Encoding = Session().Archiver1.NameEncoding();
    Config.show();
    // The edit takes at most 80 characters: typing cannot pass that.
    Control<QLineEdit>(Config, "edCommandLine")
        ->setText(Program.left(Control<QLineEdit>(Config, "edCommandLine")->maxLength()));
    Control<QLineEdit>(Config, "edArgs")->setText(Arguments);
    Control<QLineEdit>(Config, "edCaption")->setText(Caption);
    Click(Control<QPushButton>(Config, "btnOk"));
    QVERIFY(Config.isHidden());
    QCOMPARE(QString::fromStdString(Encoding.ToNative(Tag.CommandLine)), StoredCommand);
    QCOMPARE(QString::fromStdString(Encoding.ToNative(Tag.Caption)), StoredCaption);

    // Shown again, split at the bar; OK stores the same.
    const TSFXTagInfo Stored = Tag;
    Config.show();
    const qsizetype Bar = StoredCommand.indexOf(u'|');
    QCOMPARE(Control<QLineEdit>(Config, "edCommandLine")->text(), StoredCommand.left(Bar));
    QCOMPARE(Control<QLineEdit>(Config, "edArgs")->text(), Bar < 0 ? QString() : StoredCommand.mid(Bar + 1));
    QCOMPARE(Control<QLineEdit>(Config, "edCaption")->text(), StoredCaption);
    Click(Control<QPushButton>(Config, "btnOk"));
    QVERIFY(Tag == Stored);
  }

  // The check boxes and lists load from the tag and store back into it.
  void ChoicesRoundTrip() {
    TSFXTagInfo& Tag = Session().SFXGenerator1.TagInfo();
    Tag.UserChoosesFiles = false;
    Tag.OverwriteMode = somUpdate;
    Tag.LanguageCode = lgGerman;
    Tag.ExtractFolder = "<PF>Stuff";
    TSFXConfig& Config = this->Program().SelfExtractor.Config();
    Config.show();
    QVERIFY(Control<QCheckBox>(Config, "cbExecFile")->isChecked());
    QVERIFY(!Control<QCheckBox>(Config, "cbSelectFilesToExtract")->isChecked());
    QCOMPARE(Control<QComboBox>(Config, "cbOverwriteMode")->currentText(), QStringLiteral("只覆盖较新的文件"));
    QCOMPARE(Control<QComboBox>(Config, "cbLanguage")->currentText(), QStringLiteral("德文"));
    QCOMPARE(Control<QLineEdit>(Config, "edExtractPath")->text(), QStringLiteral("<PF>Stuff"));
    Click(Control<QCheckBox>(Config, "cbDontRun"));
    Control<QComboBox>(Config, "cbOverwriteMode")->setCurrentIndex(somSkip);
    Click(Control<QPushButton>(Config, "btnOk"));
    QVERIFY(!Tag.UserMayNotRun);
    QCOMPARE(Tag.OverwriteMode, somSkip);
    QCOMPARE(Tag.LanguageCode, lgGerman);
    QVERIFY(Tag.ExecuteFile);
  }

  // CommentFlags tell which of the comments accepted in the comment dialog
  // hold text; texts typed and then cancelled count for nothing.
  void CommentFlagsFollowTheComments_data() {
    QTest::addColumn<QString>("Before");
    QTest::addColumn<QString>("After");
    QTest::addColumn<bool>("Accepted");
    QTest::addColumn<int>("Flags");
    QTest::newRow("none") << ""
                          << "" << true << 0;
    QTest::newRow("before only") << "欢迎"
                                 << "" << true << 1;
    QTest::newRow("after only") << ""
                                << "done" << true << 2;
    QTest::newRow("both") << "欢迎"
                          << "done" << true << 3;
    QTest::newRow("both, cancelled") << "欢迎"
                                     << "done" << false << 0;
  }

  void CommentFlagsFollowTheComments() {
    QFETCH(QString, Before);
    QFETCH(QString, After);
    QFETCH(bool, Accepted);
    QFETCH(int, Flags);
    SetComments(Before, After, Accepted);
    QCOMPARE(Session().SFXGenerator1.TagInfo().CommentFlags, Flags);
  }

  // The comment dialog shows the texts kept last; its clear button empties
  // what is on screen, which OK then keeps.
  void CommentsAreKeptAndCleared() {
    TSFXComments& Comments = this->Program().SelfExtractor.Config().Comments();
    Comments.show();
    Control<QPlainTextEdit>(Comments, "mmBefore")->setPlainText(QStringLiteral("before"));
    Control<QPlainTextEdit>(Comments, "mmAfter")->setPlainText(QStringLiteral("after"));
    Click(Control<QPushButton>(Comments, "btnOk"));
    Comments.show();
    QCOMPARE(Control<QPlainTextEdit>(Comments, "mmBefore")->toPlainText(), QStringLiteral("before"));
    QCOMPARE(Control<QPlainTextEdit>(Comments, "mmAfter")->toPlainText(), QStringLiteral("after"));
    Click(Control<QPushButton>(Comments, "Button1"));
    QVERIFY(Control<QPlainTextEdit>(Comments, "mmBefore")->toPlainText().isEmpty());
    QVERIFY(Control<QPlainTextEdit>(Comments, "mmAfter")->toPlainText().isEmpty());
    Click(Control<QPushButton>(Comments, "btnCancel"));
    QCOMPARE(Comments.Before(), QStringLiteral("before"));
    Comments.show();
    Click(Control<QPushButton>(Comments, "Button1"));
    Click(Control<QPushButton>(Comments, "btnOk"));
    QVERIFY(Comments.Before().isEmpty() && Comments.After().isEmpty());
  }

  // The help button shows the keywords with their explanations, lines
  // broken where the texts break them.
  void HelpExplainsTheKeywords() {
    AnswerDialog<THelpOnSFX>([](THelpOnSFX& Help) {
      QCOMPARE(Help.windowTitle(), QStringLiteral("系统信息"));
      QCOMPARE(Control<QLabel>(Help, "lKeyAD")->text(), QStringLiteral("<AD>"));
      QVERIFY(Control<QLabel>(Help, "lTextTD")->text().startsWith(QStringLiteral("将会被暂存目录所取代\n")));
      QCOMPARE(Control<QLabel>(Help, "lExampleText")->text(), QStringLiteral("<PF>MyCompany\\MyStuff"));
      Click(Control<QPushButton>(Help, "btnOk"));
    });
    this->Program().SelfExtractor.Config().show();
    Click(Control<QPushButton>(this->Program().SelfExtractor.Config(), "btnHelp"));
    QVERIFY(!this->Program().SelfExtractor.Config().Help().isVisible());
  }

  // Ctrl+K writes Tavelin.exe beside the box: zindora-cli tests it, and run
  // it extracts the box's files.
  void MakeEXEfileWritesAProgramThatExtractsItself() {
    const QString Source = ExeFile(QStringLiteral("readme.txt"));
    const QByteArray Text = "what the self-extractor gives back\n";
    QFile Writer(Source);
    QVERIFY(Writer.open(QIODevice::WriteOnly));
    Writer.write(Text);
    Writer.close();
    QVERIFY(Session().Archiver1.AddFiles({Source.toStdString()}));
    QString Title;
    QString OkText;
    AnswerDialog<TSFXConfig>([&](TSFXConfig& Config) {
      Title = Config.windowTitle();
      OkText = Control<QPushButton>(Config, "btnOk")->text();
      // Nothing to run afterwards: the program only extracts.
      Control<QCheckBox>(Config, "cbExecFile")->setChecked(false);
      Control<QLineEdit>(Config, "edCommandLine")->clear();
      Click(Control<QPushButton>(Config, "btnOk"));
    });
    TMessageBoxRecorder Boxes;
    QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(Title, QStringLiteral("建立一个自解压文件"));
    QCOMPARE(OkText, QStringLiteral("建立"));
    QCOMPARE(Boxes.Shown, QStringList());
    const QString Program = ExeFile(QStringLiteral("Tavelin.exe"));
    QVERIFY(QFile::exists(Program));
    QCOMPARE(Run(QStringLiteral(ZINDORA_CLI_PATH), {QStringLiteral("t"), Program}), 0);
    QTemporaryDir Out;
    QVERIFY(Out.isValid());
    QCOMPARE(Run(Program, {QStringLiteral("--yes"), QStringLiteral("-o"), Out.path()}), 0);
    // The box stores the file's path relative to where it was added from.
    QDirIterator Walk(Out.path(), QDir::Files, QDirIterator::Subdirectories);
    QStringList Extracted;
    while (Walk.hasNext()) Extracted << Walk.next();
    QCOMPARE(Extracted.size(), 1);
    QCOMPARE(QFileInfo(Extracted.constFirst()).fileName(), QStringLiteral("readme.txt"));
    QCOMPARE(Contents(Extracted.constFirst()), Text);
  }

  // An archive that is a self-extracting program already cannot be made one:
  // text 735, and nothing is written.
  void MakeEXEfileOnAProgramShowsTheRefusal() {
    TArchiver& Archiver = Session().Archiver1;
    Program().Session.CloseArchive();
    const QString Program = ExeFile(QStringLiteral("setup.exe"));
    Archiver.SetFileName(Program.toStdString());
    Archiver.Open();
    const QByteArray Before = Contents(Program);
    AnswerDialog<TSFXConfig>([](TSFXConfig& Config) { Click(Control<QPushButton>(Config, "btnOk")); });
    TMessageBoxRecorder Boxes;
    QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(Boxes.Shown, (QStringList{QStringLiteral("提示"), QStringLiteral("无法建立自解压文件 !")}));
    QCOMPARE(Contents(Program), Before);
  }

  // A segmented archive cannot be made a program: the component says why,
  // and nothing is written.
  void MakeEXEfileOnASegmentedArchiveShowsTheReason() {
    const QString First = ExeFile(QStringLiteral("parts.diz"));
    WriteSegmentedArchive(First);
    TArchiver& Archiver = Session().Archiver1;
    Program().Session.CloseArchive();
    Archiver.SetFileName(First.toStdString());
    Archiver.Open();
    QVERIFY(Archiver.IsSegmented());
    AnswerDialog<TSFXConfig>([](TSFXConfig& Config) { Click(Control<QPushButton>(Config, "btnOk")); });
    TMessageBoxRecorder Boxes;
    QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(Boxes.Shown.size(), 2);
    QVERIFY2(Boxes.Shown.at(1).contains(QString::fromStdString(Archiver.Messages().CantPerformThisOp)),
             qPrintable(Boxes.Shown.at(1)));
    QVERIFY(!QFile::exists(ExeFile(QStringLiteral("parts.exe"))));
  }

  // In the drive view no archive is open: Ctrl+K says so, as Ctrl+I does,
  // before the settings are asked for, and nothing is written.
  void MakeEXEfileWithoutAnArchiveAsksForOne() {
    Main().LeaveBox();
    // The closed archive lets go of its name when the loop turns.
    QTRY_VERIFY(Session().Archiver1.FileName().empty());
    bool Asked = false;
    AnswerDialog<TSFXConfig>([&Asked](TSFXConfig& Config) {
      Asked = true;
      Click(Control<QPushButton>(Config, "btnCancel"));
    });
    TMessageBoxRecorder Boxes;
    QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(Boxes.Shown, (QStringList{QStringLiteral("提示"), QStringLiteral("请先打开压缩箱")}));
    QVERIFY(!Asked);
    QCOMPARE(QDir(Exe()).entryList(QDir::Files), QStringList{QStringLiteral("Tavelin.dat")});
    // The dialog's watch is not left running into the next test.
    this->Program().SelfExtractor.Config().open();
    QTRY_VERIFY(Asked);
  }

  // Ctrl+N on a ".exe" name writes the accepted comments into the new
  // program's archive comment, as the self-extractor reads them; without
  // comments the comment stays empty.
  void NewProgramArchiveCarriesTheComments_data() {
    QTest::addColumn<QString>("Before");
    QTest::addColumn<QString>("After");
    QTest::addColumn<QString>("Comment");
    QTest::newRow("both") << "欢迎"
                          << "done"
                          << "<SFXStartComment>欢迎<SFXEndComment>done<SFXCommentEnd>";
    QTest::newRow("after only") << ""
                                << "done"
                                << "<SFXStartComment><SFXEndComment>done<SFXCommentEnd>";
    QTest::newRow("none") << ""
                          << ""
                          << "";
  }

  void NewProgramArchiveCarriesTheComments() {
    QFETCH(QString, Before);
    QFETCH(QString, After);
    QFETCH(QString, Comment);
    SetComments(Before, After, true);
    ShowActive();
    const QString Program = ExeFile(QStringLiteral("new.exe"));
    QString Title;
    AnswerFileDialog(Program, Title);
    // The action itself: the settings dialog just closed, and which window
    // the desktop makes active next is its own affair.
    Control<QAction>(Main(), "New1")->trigger();
    TArchiver& Archiver = Session().Archiver1;
    QCOMPARE(QString::fromStdString(Archiver.FileName()), Program);
    QCOMPARE(QString::fromStdString(Archiver.NameEncoding().ToNative(Archiver.Header().Comment)), Comment);
  }

 private:
  // Types Before and After in the comment dialog opened from the settings
  // dialog, leaves it with OK (Accepted) or Cancel, then the settings with OK.
  void SetComments(const QString& Before, const QString& After, bool Accepted) {
    TSFXConfig& Config = this->Program().SelfExtractor.Config();
    Config.show();
    AnswerDialog<TSFXComments>([&](TSFXComments& Comments) {
      Control<QPlainTextEdit>(Comments, "mmBefore")->setPlainText(Before);
      Control<QPlainTextEdit>(Comments, "mmAfter")->setPlainText(After);
      Click(Accepted ? Control<QPushButton>(Comments, "btnOk") : Control<QPushButton>(Comments, "btnCancel"));
    });
    Click(Control<QPushButton>(Config, "btnComments"));
    Click(Control<QPushButton>(Config, "btnOk"));
  }

  // The window's shortcuts answer while it is the active window.
  void ShowActive() {
    Main().show();
    Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main()));
  }
};

QTEST_MAIN(TSFXTest)
#include "sfx_test.moc"
