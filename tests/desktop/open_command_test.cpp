// Opening files of real boxes: the desktop's application for a type, found
// in a MIME setup of the test's own; the built-in viewer and its encodings;
// programs of the box run while the box stays locked; changed copies going
// back into the box; and no copy left behind.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "desktop/desktop_setup.h"
#include "desktop/program_fixture.h"
#include "open/associated_program.h"
#include "open/text_encoding.h"
#include "support/dialogs.h"
#include "support/opened_copy_record.h"
#include "support/temp_files.h"
#include "translation/text_lookup.h"
#include "windows/box_files.h"
#include "windows/box_list_rows.h"
#include "windows/form_control.h"
#include "windows/key_prompt_answers.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

const QString kKey = QStringLiteral("amber-key-1");

QByteArray ReadBytes(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// The copies of opened files still in the private temporary folder.
QStringList OpenedCopies() {
  return QDir(QString::fromStdString(PrivateTempFolder()))
      .entryList({QStringLiteral("opened-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QByteArray Gb18030(const QString& Text) { return QStringEncoder("GB18030").encode(Text); }

// An environment variable set while it lives.
class TScopedVariable {
 public:
  TScopedVariable(const char* Name, const QByteArray& Value) : FName(Name), FSaved(qgetenv(Name)) {
    qputenv(Name, Value);
  }
  ~TScopedVariable() { qputenv(FName, FSaved); }
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

 private:
  const char* FName;
  QByteArray FSaved;
};

const QByteArray kElfStart = QByteArray(
                                 "\x7f"
                                 "ELF\x02\x01\x01",
                                 7) +
                             QByteArray(57, '\0');
// A script that notes it ran.
const QByteArray kScript = "#!/bin/sh\n: > \"$RAN_MARKER\"\n";
constexpr QFile::Permissions kMode644 = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kMode755 = kMode644 | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Runs Do once Dialog is the modal window in front; the timer it returns
// watches while it lives.
std::unique_ptr<QTimer> WhenShown(QDialog& Dialog, std::function<void()> Do) {
  auto Watch = std::make_unique<QTimer>();
  Watch->setInterval(5);
  QObject::connect(Watch.get(), &QTimer::timeout, &Dialog, [&Dialog, Do = std::move(Do), Timer = Watch.get()] {
    if (QApplication::activeModalWidget() != &Dialog) return;
    Timer->stop();
    // Called from a posted call, not from this timer: what Do closes may
    // open the next window, whose loop the other watches must see.
    QMetaObject::invokeMethod(&Dialog, Do, Qt::QueuedConnection);
  });
  Watch->start();
  return Watch;
}

// Presses Yes: the standard button of a question, or the engine's own of
// the continue question.
void ClickYes(QMessageBox& Box) {
  if (QAbstractButton* Yes = Box.button(QMessageBox::Yes)) return Yes->click();
  for (QAbstractButton* Button : Box.buttons())
    if (Button->text() == QString::fromStdString(DialogTexts().Yes)) return Button->click();
  QFAIL(qPrintable(QStringLiteral("no Yes in: ") + Box.text()));
}

// While it lives, hands every message box in front to Answer, noting its text.
class TMessageAnswers : public QObject {
 public:
  explicit TMessageAnswers(std::function<void(QMessageBox&)> Answer) : FAnswer(std::move(Answer)) {
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Seen << Box->text();
        FAnswer(*Box);
      }
    });
    FTimer.start();
  }

  QStringList Seen;

 private:
  std::function<void(QMessageBox&)> FAnswer;
  QTimer FTimer;
};

const QString kPutBackQuestion = QStringLiteral(
    "从压缩箱打开的文件“docs\\notes.txt”已被修改。\n"
    "要把修改后的文件放回压缩箱，替换原来的文件吗？");

// While it lives, putting a copy back fails: the copy is held by a writer,
// so it cannot be opened for reading, or the box cannot grow, as on a full
// drive (the file size limit; the signal it raises is ignored).
class TPutBackFailure {
 public:
  TPutBackFailure(bool FullDrive, const QString& CopyPath, const QString& BoxPath) {
    if (!FullDrive) {
      FHandle = ::open(QFile::encodeName(CopyPath).constData(), O_RDONLY | O_CLOEXEC);
      if (FHandle < 0 || ::flock(FHandle, LOCK_EX | LOCK_NB) != 0) qFatal("cannot hold the copy");
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    const rlimit Limit{static_cast<rlim_t>(QFileInfo(BoxPath).size()), FSaved.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &Limit) != 0) qFatal("cannot limit file sizes");
    FLimited = true;
  }
  ~TPutBackFailure() {
    if (FHandle >= 0) ::close(FHandle);
    if (FLimited) ::setrlimit(RLIMIT_FSIZE, &FSaved);
  }
  TPutBackFailure(const TPutBackFailure&) = delete;
  TPutBackFailure& operator=(const TPutBackFailure&) = delete;

 private:
  int FHandle = -1;
  bool FLimited = false;
  rlimit FSaved{};
};

// The id of a process that has ended.
pid_t DeadProcess() {
  const pid_t Child = ::fork();
  if (Child == 0) ::_exit(0);
  ::waitpid(Child, nullptr, 0);
  return Child;
}

}  // namespace

class TOpenCommandTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!FDesktop.Ready()) QSKIP("the MIME database (shared-mime-info) is not installed");
    // Private folders of this test's own, before the first is made: the
    // copies that other runs on this machine left are none of its business.
    QVERIFY(FRuntime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
    qputenv("TMPDIR", QFile::encodeName(FRuntime.path()));
    // The windows as the program shows them, in its own language.
    SetUpProgram(lgChinese);
    // A box that cannot grow fails the write instead of ending the test.
    std::signal(SIGXFSZ, SIG_IGN);
  }

  void QuoteIfSpacedQuotesOnce_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Quoted");
    QTest::newRow("plain") << "/usr/bin/vi"
                           << "/usr/bin/vi";
    QTest::newRow("spaced") << " /opt/my app/run "
                            << "\"/opt/my app/run\"";
    QTest::newRow("quoted already") << "\"/opt/my app/run\""
                                    << "\"/opt/my app/run\"";
  }

  void QuoteIfSpacedQuotesOnce() {
    QFETCH(QString, Text);
    QFETCH(QString, Quoted);
    QCOMPARE(QuoteIfSpaced(Text), Quoted);
  }

  // An entry's command: its quoting, and the file in place of the codes.
  void ExecLinesTakeTheFile_data() {
    QTest::addColumn<QString>("Exec");
    QTest::addColumn<QStringList>("Command");  // empty: refused
    const QString File = QStringLiteral("/tmp/a b.txt");
    QTest::newRow("file code") << "gedit %f" << QStringList{"gedit", File};
    QTest::newRow("url code") << "gedit %U" << QStringList{"gedit", "file:///tmp/a b.txt"};
    QTest::newRow("no code: file last") << "vim -R" << QStringList{"vim", "-R", File};
    QTest::newRow("quoted program") << "\"/opt/my app/run\" --open %f"
                                    << QStringList{"/opt/my app/run", "--open", File};
    QTest::newRow("escapes in quotes") << "sh -c \"echo \\\\\"hi\\\\\" \\\\$HOME\" %f"
                                       << QStringList{"sh", "-c", "echo \"hi\" $HOME", File};
    QTest::newRow("name, entry, icon, percent")
        << "app --title=%c %k %i 100%% %F" << QStringList{"app", "--title=Editor", "/e.desktop", "100%", File};
    QTest::newRow("unterminated quote") << "app \"%f" << QStringList{};
    QTest::newRow("empty") << "  " << QStringList{};
  }

  void ExecLinesTakeTheFile() {
    QFETCH(QString, Exec);
    QFETCH(QStringList, Command);
    const auto Launch =
        ExpandExecLine(Exec, QStringLiteral("/tmp/a b.txt"), QStringLiteral("Editor"), QStringLiteral("/e.desktop"));
    QCOMPARE(Launch ? QStringList{Launch->Program} + Launch->Arguments : QStringList{}, Command);
  }

  // The application of a type, of the type it derives from, and none.
  void TheDesktopNamesTheApplication_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<bool>("Found");
    QTest::newRow("plain text") << "notes.txt" << QByteArray("hello") << true;
    QTest::newRow("C source, a kind of text") << "main.c" << QByteArray("int main;") << true;
    QTest::newRow("unknown binary") << "blob.bin" << QByteArray("\x00\x01\x02\xff", 4) << false;
  }

  void TheDesktopNamesTheApplication() {
    QFETCH(QString, Name);
    QFETCH(QByteArray, Bytes);
    QFETCH(bool, Found);
    QTemporaryDir Folder;
    const QString File = Folder.filePath(Name);
    WriteBytes(File, Bytes);
    const auto Launch = FindAssociatedProgram(File);
    QCOMPARE(Launch.has_value(), Found);
    if (Found) QCOMPARE(QStringList{Launch->Program} + Launch->Arguments, (QStringList{FDesktop.Editor(), File}));
  }

  // How a text file's application runs, from real entries in the
  // desktop's folders: the first application for plain text, or the next
  // one (the editor) when the first cannot run here. <terminal>, <editor>
  // and <file> stand for their paths.
  void TheEntryDecidesHowItsProgramRuns_data() {
    QTest::addColumn<QByteArray>("Entry");  // the first application's lines
    QTest::addColumn<bool>("TerminalThere");
    QTest::addColumn<QStringList>("Command");
    const QByteArray InTerminal = "Exec=vim %f\nTerminal=true\n";
    const QStringList Editor{"<editor>", "<file>"};
    QTest::newRow("terminal program: in the terminal")
        << InTerminal << true << QStringList{"<terminal>", "-e", "vim", "<file>"};
    QTest::newRow("terminal program, no terminal: the next application") << InTerminal << false << Editor;
    QTest::newRow("TryExec missing: the next application")
        << QByteArray("TryExec=/nonexistent/vim\nExec=vim %f\n") << true << Editor;
    QTest::newRow("TryExec there") << QByteArray("TryExec=vim\nExec=vim %f\n") << true << QStringList{"vim", "<file>"};
    QTest::newRow("program not installed: the next application")
        << QByteArray("Exec=not-installed %f\n") << true << Editor;
    QTest::newRow("file code inside an argument")
        << QByteArray("Exec=vim --file=%f\n") << true << QStringList{"vim", "--file=<file>"};
    QTest::newRow("URL code inside an argument")
        << QByteArray("Exec=vim --open=%u --new\n") << true << QStringList{"vim", "--open=file://<file>", "--new"};
  }

  void TheEntryDecidesHowItsProgramRuns() {
    QFETCH(QByteArray, Entry);
    QFETCH(bool, TerminalThere);
    QFETCH(QStringList, Command);
    QTemporaryDir Bin;
    WriteScript(Bin.filePath(QStringLiteral("vim")), "exit 0\n");
    const QString Terminal = Bin.filePath(QStringLiteral("x-terminal-emulator"));
    if (TerminalThere) WriteScript(Terminal, "shift\nexec \"$@\"\n");
    const TScopedVariable Path("PATH", Bin.path().toUtf8());
    FDesktop.AddApplication(QStringLiteral("first.desktop"), Entry);
    FDesktop.SetTextApplications("first.desktop;editor.desktop;");
    const QString File = FSources->filePath(QStringLiteral("notes.txt"));
    WriteBytes(File, "notes");
    const auto Launch = FindAssociatedProgram(File);
    FDesktop.SetTextApplications("editor.desktop;");
    QVERIFY(Launch);
    QStringList Expected;
    for (QString Part : Command)
      Expected << QuoteIfSpaced(Part.replace(QStringLiteral("<terminal>"), Terminal)
                                    .replace(QStringLiteral("<editor>"), FDesktop.Editor())
                                    .replace(QStringLiteral("<file>"), File));
    QCOMPARE(Launch->CommandLine(), Expected.join(u' '));
  }

  void TextsShowInTheirOwnEncoding_data() {
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<QString>("Text");
    QTest::newRow("UTF-8") << QStringLiteral("中文 text").toUtf8() << QStringLiteral("中文 text");
    QTest::newRow("GB18030") << Gb18030(QStringLiteral("压缩箱 中文")) << QStringLiteral("压缩箱 中文");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QStringLiteral("café");
  }

  void TextsShowInTheirOwnEncoding() {
    QFETCH(QByteArray, Bytes);
    QFETCH(QString, Text);
    QCOMPARE(DecodeText(Bytes), Text);
  }

  void init() {
    SetUpTest();
    QVERIFY(FSources.emplace().isValid());
    // The desktop's documents folder, where copies that did not go back are kept.
    QVERIFY(FDocuments.emplace().isValid());
    WriteBytes(FDesktop.ConfigFolder() + QStringLiteral("/user-dirs.dirs"),
               "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(FDocuments->path()) + "\"\n");
    StartProgram();
  }

  void cleanup() {
    for (const char* Name : {"EDITOR_LEAVES", "EDITOR_LOG", "EDITOR_WAITS_FOR", "RAN_MARKER"}) qunsetenv(Name);
    StopProgram();
    FSources.reset();
    FDocuments.reset();
    QCOMPARE(OpenedCopies(), QStringList());
  }

  // Ctrl+V with the built-in viewer shows the text as written, whatever
  // its encoding; the copy goes when the viewer closes.
  void TheViewerShowsTheText_data() {
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<QString>("Text");
    QTest::newRow("UTF-8") << QStringLiteral("第一行\nline two").toUtf8() << QStringLiteral("第一行\nline two");
    QTest::newRow("GB18030") << Gb18030(QStringLiteral("压缩箱里的文件")) << QStringLiteral("压缩箱里的文件");
  }

  void TheViewerShowsTheText() {
    QFETCH(QByteArray, Bytes);
    QFETCH(QString, Text);
    Store("docs\\readme.txt", Bytes);
    ShowBoxFolder(QStringLiteral("docs"));
    QString Shown, Caption, ProgramChoice;
    TView& Chooser = Program().Open.Chooser();
    const auto ChooseViewer = WhenShown(Chooser, [&] {
      ProgramChoice = Control<QRadioButton>(Chooser, "rbAssociated")->text();
      Control<QRadioButton>(Chooser, "rbViewer")->setChecked(true);
      Control<QPushButton>(Chooser, "btnOk")->click();
    });
    TTextViewer& Viewer = Program().Open.Viewer();
    const auto Read = WhenShown(Viewer, [&] {
      Shown = Control<QPlainTextEdit>(Viewer, "Memo1")->toPlainText();
      Caption = Viewer.windowTitle();
      QVERIFY(!OpenedCopies().isEmpty());
      Control<QPushButton>(Viewer, "btnOk")->click();
    });
    SelectRows(Main(), {QStringLiteral("readme.txt")});
    Program().Open.ViewAction()->trigger();
    QCOMPARE(Shown, Text);
    QCOMPARE(Caption, QStringLiteral("阅览: readme.txt"));
    QCOMPARE(ProgramChoice, QStringLiteral("登记关联的程序(&A) (my editor)"));
    QCOMPARE(OpenedCopies(), QStringList());
  }

  // Cancel in the chooser opens nothing and leaves no copy.
  void CancelInTheChooserOpensNothing() {
    Store("notes.txt", "unchanged");
    bool ViewerShown = false;
    const auto Cancel = WhenShown(Program().Open.Chooser(),
                                  [&] { Control<QPushButton>(Program().Open.Chooser(), "btnCancel")->click(); });
    const auto Viewer = WhenShown(Program().Open.Viewer(), [&] {
      ViewerShown = true;
      Program().Open.Viewer().reject();
    });
    SelectRows(Main(), {QStringLiteral("notes.txt")});
    Program().Open.View1Click();
    QVERIFY(!ViewerShown);
    QCOMPARE(OpenedCopies(), QStringList());
    QCOMPARE(BoxContent("notes.txt"), QByteArray("unchanged"));
  }

  // A type that no application takes is named with the copy's path.
  void ATypeWithoutApplicationIsNamed() {
    Store("blob.bin", QByteArray("\x00\x01\x02\xff", 4));
    TAnswers Answers({});
    SelectRows(Main(), {QStringLiteral("blob.bin")});
    Program().Open.OpenSelected();
    QCOMPARE(Answers.Seen.size(), 1);
    QVERIFY2(Answers.Seen[0].startsWith(QStringLiteral("message: 找不到与文件类型 ")), qPrintable(Answers.Seen[0]));
    QVERIFY2(Answers.Seen[0].contains(QStringLiteral("/opened-")) &&
                 Answers.Seen[0].endsWith(QStringLiteral("/blob.bin 关联的程序")),
             qPrintable(Answers.Seen[0]));
  }

  // A program that cannot start, once the user ran it, is named with the
  // cause, in the program's language (Chinese here); its copy goes.
  void AProgramThatCannotStartIsNamed() {
    Store("broken.sh", "#!/nonexistent/interpreter\n");
    TAnswers Answers({}, QMessageBox::Yes);
    SelectRows(Main(), {QStringLiteral("broken.sh")});
    Program().Open.OpenSelected();
    QCOMPARE(Answers.Seen.size(), 2);
    QVERIFY2(Answers.Seen[1].contains(QStringLiteral("/broken.sh\n此文件或目录不存在")), qPrintable(Answers.Seen[1]));
    QCOMPARE(OpenedCopies(), QStringList());
  }

  // A terminal program gets the file in the desktop's terminal, and the
  // box waits for it there.
  void ATerminalProgramOpensInTheTerminal() {
    QTemporaryDir Bin;
    const QString TerminalLog = FSources->filePath(QStringLiteral("terminal.log"));
    WriteScript(Bin.filePath(QStringLiteral("x-terminal-emulator")),
                "printf '%s\\n' \"$@\" > \"" + TerminalLog.toUtf8() + "\"\nshift\nexec \"$@\"\n");
    const TScopedVariable Path("PATH", Bin.path().toUtf8() + ':' + qgetenv("PATH"));
    FDesktop.AddApplication(QStringLiteral("vim.desktop"),
                            "Exec=\"" + FDesktop.Editor().toUtf8() + "\" %f\nTerminal=true\n");
    FDesktop.SetTextApplications("vim.desktop;");
    Store("notes.txt", "first draft");
    TAnswers Answers({}, QMessageBox::No);
    SelectRows(Main(), {QStringLiteral("notes.txt")});
    Program().Open.OpenSelected();
    FDesktop.SetTextApplications("editor.desktop;");
    // The editor changed the copy: the offer to put it back came after it ended.
    QCOMPARE(Answers.Seen.size(), 1);
    const QStringList Copies = OpenedCopies();
    QCOMPARE(Copies.size(), 1);
    const QString Copy = QString::fromStdString(PrivateTempFolder()) + Copies[0] + QStringLiteral("/notes.txt");
    QCOMPARE(ReadBytes(TerminalLog), QStringLiteral("-e\n%1\n%2\n").arg(FDesktop.Editor(), Copy).toUtf8());
    QCOMPARE(ReadBytes(Copy), QByteArray("first draft edited"));
  }

  // Opening a file of the box runs it only when the user says so, and
  // never a file named as a document: what happens for a stored name,
  // content and mode, and the answer to the question when there is one
  // (Yes runs). "asked": the question naming the file; "ran": the program
  // ran; "editor": the desktop's application got the file; "no program":
  // its type has no application.
  void OpeningRunsOnlyWhatTheUserRuns_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<QFile::Permissions>("Mode");
    QTest::addColumn<QMessageBox::StandardButton>("Answer");
    QTest::addColumn<QStringList>("Happened");
    const auto None = QMessageBox::NoButton;
    QTest::newRow("a script named as an image")
        << "a-holiday.jpg" << kScript << kMode755 << None << QStringList{"editor"};
    QTest::newRow("a script named as a text") << "b-readme.txt" << kScript << kMode755 << None << QStringList{"editor"};
    QTest::newRow("a program named as a PDF")
        << "report.pdf" << kElfStart << kMode755 << None << QStringList{"no program"};
    QTest::newRow("an executable text") << "notes.txt" << QByteArray("hello") << kMode755 << None
                                        << QStringList{"editor"};
    QTest::newRow("a shell script stored without execute bit, run")
        << "run.sh" << kScript << kMode644 << QMessageBox::Yes << QStringList{"asked", "ran"};
    QTest::newRow("a shell script, opened")
        << "run.sh" << kScript << kMode755 << QMessageBox::Open << QStringList{"asked", "editor"};
    QTest::newRow("a script named as a Windows program, run")
        << "setup.exe" << kScript << kMode755 << QMessageBox::Yes << QStringList{"asked", "ran"};
    QTest::newRow("a script without a type in its name, cancelled")
        << "tool" << kScript << kMode755 << QMessageBox::Cancel << QStringList{"asked"};
    QTest::newRow("a program without a type in its name, opened")
        << "tool" << kElfStart << kMode755 << QMessageBox::Open << QStringList{"asked", "no program"};
  }

  void OpeningRunsOnlyWhatTheUserRuns() {
    QFETCH(QString, Name);
    QFETCH(QByteArray, Content);
    QFETCH(QFile::Permissions, Mode);
    QFETCH(QMessageBox::StandardButton, Answer);
    QFETCH(QStringList, Happened);
    const QString Ran = FSources->filePath(QStringLiteral("ran"));
    const QString Log = FSources->filePath(QStringLiteral("editor.log"));
    qputenv("RAN_MARKER", Ran.toUtf8());
    qputenv("EDITOR_LOG", Log.toUtf8());
    qputenv("EDITOR_LEAVES", "1");
    Store(Name.toUtf8().constData(), Content, false, Mode);
    TAnswers Answers({}, Answer);
    SelectRows(Main(), {Name});
    Program().Open.OpenSelected();
    QStringList Seen;
    for (const QString& Message : Answers.Seen) {
      if (Message.startsWith(QStringLiteral("message: 压缩箱里的“") + Name + QStringLiteral("”是一个程序。")))
        Seen << QStringLiteral("asked");
      else if (Message.startsWith(QStringLiteral("message: 找不到与文件类型 ")))
        Seen << QStringLiteral("no program");
      else
        Seen << Message;
    }
    if (QFileInfo::exists(Ran)) Seen << QStringLiteral("ran");
    if (ReadBytes(Log).endsWith('/' + Name.toUtf8() + '\n')) Seen << QStringLiteral("editor");
    QCOMPARE(Seen, Happened);
  }

  // A program that does not end (here an editor that waits) holds the box
  // until the user, at a refusal, stops waiting for it: then the box is
  // free, the program goes on, and what it changes is still offered back.
  void StoppingTheWaitFreesTheBox() {
    const QString Release = FSources->filePath(QStringLiteral("release"));
    const QString Log = FSources->filePath(QStringLiteral("editor.log"));
    qputenv("EDITOR_WAITS_FOR", Release.toUtf8());
    qputenv("EDITOR_LOG", Log.toUtf8());
    Store("notes.txt", "first draft");
    bool Refused = false;
    bool StopOffered = false;
    QTimer StopWaiting;
    StopWaiting.setInterval(5);
    connect(&StopWaiting, &QTimer::timeout, this, [&] {
      auto* Refusal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (Refusal == nullptr) return;
      // Where the wait cannot be stopped, the editor is released and its
      // copy offered back at once: that offer is declined.
      if (std::exchange(Refused, true)) {
        Refusal->reject();
        return;
      }
      QAbstractButton* Stop = Refusal->button(QMessageBox::Ignore);
      StopOffered = Stop != nullptr && Stop->text() == QStringLiteral("不再等待(&S)");
      if (StopOffered) {
        Stop->click();
      } else {
        WriteBytes(Release, "go");
        Refusal->accept();
      }
    });
    QTimer Probe;
    Probe.setInterval(10);
    connect(&Probe, &QTimer::timeout, this, [&] {
      if (!QFileInfo::exists(Log) || QApplication::activeModalWidget() != nullptr) return;
      Probe.stop();
      StopWaiting.start();
      Control<QAction>(Main(), "Delete1")->trigger();
    });
    Probe.start();
    SelectRows(Main(), {QStringLiteral("notes.txt")});
    Program().Open.OpenSelected();
    StopWaiting.stop();
    QVERIFY(StopOffered);
    const QStringList Copies = OpenedCopies();
    QCOMPARE(Copies.size(), 1);
    const QString Copy = QString::fromStdString(PrivateTempFolder()) + Copies[0] + QStringLiteral("/notes.txt");
    QCOMPARE(ReadBytes(Copy), QByteArray("first draft"));
    {
      TAnswers Refusals({});
      QVERIFY(!Main().RefuseWhenBusy());
      QCOMPARE(Refusals.Seen, QStringList());
    }
    WriteBytes(Release, "go");
    while (ReadBytes(Copy) != "first draft edited") QTest::qWait(20);
    TAnswers PutBack({}, QMessageBox::Yes);
    Main().LeaveBox();
    QCOMPARE(PutBack.Seen.size(), 1);
    QVERIFY(Main().OpenBox());
    QCOMPARE(BoxContent("notes.txt"), QByteArray("first draft edited"));
  }

  // A script of the box runs from its copy; while it runs every command
  // that would change the box is refused, and the box is as it was after.
  void AScriptRunsWhileTheBoxIsLocked() {
    const QString Marker = FSources->filePath(QStringLiteral("ran"));
    const QString Release = FSources->filePath(QStringLiteral("release"));
    qputenv("SCRIPT_MARKER", Marker.toUtf8());
    qputenv("SCRIPT_RELEASE", Release.toUtf8());
    Store("tools\\run.sh",
          "#!/bin/sh\npwd > \"$SCRIPT_MARKER\"\nwhile [ ! -e \"$SCRIPT_RELEASE\" ]; do sleep 0.02; done\n");
    ShowBoxFolder(QStringLiteral("tools"));
    TAnswers Answers({}, QMessageBox::Yes);
    QTimer Probe;
    Probe.setInterval(10);
    connect(&Probe, &QTimer::timeout, this, [&] {
      if (!QFileInfo::exists(Marker) || QApplication::activeModalWidget() != nullptr) return;
      Probe.stop();
      // Each command is refused before it asks anything.
      Control<QAction>(Main(), "Delete1")->trigger();
      Control<QAction>(Main(), "ACExt")->trigger();
      Main().LeaveBox();
      WriteBytes(Release, "go");
    });
    Probe.start();
    SelectRows(Main(), {QStringLiteral("run.sh")});
    Program().Open.OpenSelected();
    // The question to run it, then the refusals.
    QCOMPARE(Answers.Seen.size(), 4);
    QCOMPARE(Answers.Seen.mid(1), QStringList(3, QStringLiteral("message: ") + TextById(739)));
    QVERIFY(Main().InBoxView());
    QCOMPARE(StoredNames(Session().Archiver1), QStringList{"tools\\run.sh"});
    // The copy stays while the box is open; leaving the box removes it.
    QCOMPARE(OpenedCopies().size(), 1);
    Main().LeaveBox();
    QCOMPARE(OpenedCopies(), QStringList());
  }

  // A copy that its program changed is offered back: Yes puts the new
  // content in the entry's place, encrypted when the entry was; No leaves
  // the box as it was. A copy changed after its program ended is offered
  // when the box closes; the copy of an encrypted entry goes when its
  // program ends.
  void AChangedCopyIsOfferedBack_data() {
    QTest::addColumn<bool>("Encrypted");
    QTest::addColumn<bool>("ChangedLater");
    QTest::addColumn<bool>("PutBack");
    QTest::newRow("plain, yes") << false << false << true;
    QTest::newRow("plain, no") << false << false << false;
    QTest::newRow("encrypted, yes") << true << false << true;
    QTest::newRow("encrypted, no") << true << false << false;
    QTest::newRow("changed after the program ended, yes") << false << true << true;
  }

  void AChangedCopyIsOfferedBack() {
    QFETCH(bool, Encrypted);
    QFETCH(bool, ChangedLater);
    QFETCH(bool, PutBack);
    Store("docs\\notes.txt", "first draft", Encrypted);
    Store("docs\\other.txt", "other");
    ShowBoxFolder(QStringLiteral("docs"));
    if (ChangedLater) qputenv("EDITOR_LEAVES", "1");
    const QMessageBox::StandardButton Answer = PutBack ? QMessageBox::Yes : QMessageBox::No;
    {
      // The extraction's key, then the new key twice for the put back one.
      TAnswers Answers(Encrypted ? QStringList(PutBack ? 3 : 1, kKey) : QStringList{}, Answer);
      QAbstractItemView* List = Control<zindora::desktop::TStyledView>(Main(), "lbView")->CurrentView();
      SelectRows(Main(), {QStringLiteral("notes.txt")});
      List->setCurrentIndex(List->selectionModel()->selectedIndexes().value(0));
      QTest::keyClick(List, Qt::Key_Return);
      // The plaintext of an encrypted entry goes as soon as its program has ended.
      if (!ChangedLater) QCOMPARE(OpenedCopies().size(), Encrypted ? 0 : 1);
      if (ChangedLater) {
        QCOMPARE(Answers.Seen.filter(QStringLiteral("message:")), QStringList());
        EditTheOpenedCopy();
        Main().LeaveBox();
        QVERIFY(Main().OpenBox());
      }
      QCOMPARE(Answers.Seen.filter(QStringLiteral("message:")),
               QStringList{QStringLiteral("message: 从压缩箱打开的文件“docs\\notes.txt”已被修改。\n"
                                          "要把修改后的文件放回压缩箱，替换原来的文件吗？")});
      QVERIFY(Answers.AllUsed());
    }
    QCOMPARE(StoredNames(Session().Archiver1), (QStringList{"docs\\notes.txt", "docs\\other.txt"}));
    QCOMPARE(IsEncrypted("docs\\notes.txt"), Encrypted);
    TAnswers Key(QStringList{kKey});
    QCOMPARE(BoxContent("docs\\notes.txt"), QByteArray(PutBack ? "first draft edited" : "first draft"));
    QCOMPARE(BoxContent("docs\\other.txt"), QByteArray("other"));
  }

  // A put-back that fails, even after the continue question was answered
  // Yes, keeps the box as it was and the copy, says where the copy is, and
  // asks again when the box closes; when it fails then too, the copy is
  // kept in the documents folder.
  void AFailedPutBackKeepsTheBoxAndTheCopy_data() {
    QTest::addColumn<bool>("FullDrive");
    QTest::addColumn<bool>("FixedAtClose");
    QTest::newRow("unreadable copy; readable when the box closes") << false << true;
    QTest::newRow("unreadable copy; still unreadable when the box closes") << false << false;
    QTest::newRow("full drive; room when the box closes") << true << true;
    QTest::newRow("full drive; still full when the box closes") << true << false;
  }

  void AFailedPutBackKeepsTheBoxAndTheCopy() {
    QFETCH(bool, FullDrive);
    QFETCH(bool, FixedAtClose);
    Store("docs\\notes.txt", "first draft");
    Store("docs\\other.txt", "other");
    ShowBoxFolder(QStringLiteral("docs"));
    const QString Box = QString::fromStdString(Session().Archiver1.FileName());
    QString CopyPath;
    int Questions = 0;
    std::optional<TPutBackFailure> Failure;
    TMessageAnswers Answers([&](QMessageBox& Message) {
      if (Message.text() == kPutBackQuestion) {
        CopyPath = QString::fromStdString(PrivateTempFolder()) + OpenedCopies().value(0) + QStringLiteral("/notes.txt");
        if (++Questions == 1 || !FixedAtClose) Failure.emplace(FullDrive, CopyPath, Box);
        ClickYes(Message);
      } else if (Message.text().contains(QString::fromStdString(DialogTexts().CanContinue))) {
        ClickYes(Message);
      } else {
        Message.accept();
      }
    });
    SelectRows(Main(), {QStringLiteral("notes.txt")});
    Program().Open.OpenSelected();
    Failure.reset();
    QCOMPARE(Questions, 1);
    QCOMPARE(StoredNames(Session().Archiver1), (QStringList{"docs\\notes.txt", "docs\\other.txt"}));
    QCOMPARE(BoxContents("docs\\notes.txt"), QByteArrayList{"first draft"});
    QCOMPARE(ReadBytes(CopyPath), QByteArray("first draft edited"));
    QVERIFY2(Answers.Seen.contains(
                 QStringLiteral("修改后的文件“docs\\notes.txt”没有放回压缩箱，压缩箱保持原样。修改后的文件仍在：\n") +
                 CopyPath + QStringLiteral("\n关闭压缩箱时会再次询问。")),
             qPrintable(Answers.Seen.join(u'|')));

    Main().LeaveBox();
    Failure.reset();
    QCOMPARE(Questions, 2);
    QCOMPARE(OpenedCopies(), QStringList());
    const QString Kept = FDocuments->filePath(QStringLiteral("notes.txt"));
    if (FixedAtClose) {
      QVERIFY(!QFileInfo::exists(Kept));
    } else {
      QCOMPARE(Answers.Seen.last(), QStringLiteral("修改后的文件“docs\\notes.txt”没有放回压缩箱，已保存为：\n") + Kept);
      QCOMPARE(ReadBytes(Kept), QByteArray("first draft edited"));
    }
    QVERIFY(Main().OpenBox());
    QCOMPARE(StoredNames(Session().Archiver1), (QStringList{"docs\\notes.txt", "docs\\other.txt"}));
    QCOMPARE(BoxContents("docs\\notes.txt"),
             QByteArrayList{FixedAtClose ? QByteArray("first draft edited") : QByteArray("first draft")});
  }

  // Of two entries of one name, the one opened is replaced and the other
  // kept, wherever it stands.
  void TheOpenedOfTwoEntriesOfOneNameIsReplaced_data() {
    QTest::addColumn<int>("Opened");
    QTest::addColumn<QByteArrayList>("Contents");
    QTest::newRow("the first") << 0 << QByteArrayList{"version two", "version one edited"};
    QTest::newRow("the second") << 1 << QByteArrayList{"version one", "version two edited"};
  }

  void TheOpenedOfTwoEntriesOfOneNameIsReplaced() {
    QFETCH(int, Opened);
    QFETCH(QByteArrayList, Contents);
    Store("docs\\notes.txt", "version one");
    Store("docs\\notes.txt", "version two");
    ShowBoxFolder(QStringLiteral("docs"));
    QItemSelectionModel* Selection =
        Control<zindora::desktop::TStyledView>(Main(), "lbView")->CurrentView()->selectionModel();
    for (int Row = 0; Row < Main().BoxModel().rowCount(); ++Row)
      if (Main().BoxModel().IsFileRow(Row) && Main().BoxModel().FileIndexAt(Row) == Opened)
        Selection->select(Main().BoxModel().index(Row, 0), QItemSelectionModel::ClearAndSelect);
    TAnswers Answers({}, QMessageBox::Yes);
    Program().Open.OpenSelected();
    QCOMPARE(Answers.Seen, QStringList{QStringLiteral("message: ") + kPutBackQuestion});
    QCOMPARE(BoxContents("docs\\notes.txt"), Contents);
    // The copy now stands for the entry it became: changed again, it replaces that one.
    const QStringList Copies = OpenedCopies();
    QCOMPARE(Copies.size(), 1);
    WriteBytes(QString::fromStdString(PrivateTempFolder()) + Copies[0] + QStringLiteral("/notes.txt"), "third");
    Main().LeaveBox();
    QVERIFY(Main().OpenBox());
    QCOMPARE(BoxContents("docs\\notes.txt"), (QByteArrayList{Contents[0], "third"}));
  }

  // An edited copy that a killed run left behind is offered at the next
  // start: Yes puts it in its entry's place; No, or a copy from another
  // box, keeps it in the documents folder. Nothing is left behind after.
  void CopiesLeftByAKilledRunAreOfferedBack_data() {
    QTest::addColumn<bool>("FromThisBox");
    QTest::addColumn<bool>("PutBack");
    QTest::newRow("this box, yes") << true << true;
    QTest::newRow("this box, no") << true << false;
    QTest::newRow("another box") << false << false;
  }

  void CopiesLeftByAKilledRunAreOfferedBack() {
    QFETCH(bool, FromThisBox);
    QFETCH(bool, PutBack);
    Store("docs\\notes.txt", "first draft");
    Store("docs\\other.txt", "other");
    TArchiver& Archiver = Session().Archiver1;
    const QString Dead =
        QString::fromStdString(PrivateFoldersParent()) + QStringLiteral("zindora-%1-abcdef/").arg(DeadProcess());
    const QString Folder = Dead + QStringLiteral("opened-ghijkl/");
    WriteBytes(Folder + QStringLiteral("notes.txt"), "first draft");
    TOpenedCopyRecord Record{"notes.txt", FromThisBox ? Archiver.FileName() : "/elsewhere/Tavelin.dat",
                             Archiver.Files(0).Entry};
    QVERIFY(TakeCopyAsUnchanged(QFile::encodeName(Folder).toStdString(), Record));
    WriteBytes(Folder + QStringLiteral("notes.txt"), "first draft edited");
    WriteBytes(Dead + QStringLiteral("opened-asread/notes.txt"), "first draft");
    // As at every start, of any of the programs.
    (void)RemoveStaleTempFolders();
    QVERIFY(QFileInfo::exists(Folder + QStringLiteral("notes.txt")));

    TAnswers Answers({}, PutBack ? QMessageBox::Yes : QMessageBox::No);
    Program().Open.OfferCopiesLeftBehind();
    const QString Kept = FDocuments->filePath(QStringLiteral("notes.txt"));
    const QString Question = QStringLiteral(
        "message: 上次运行时从压缩箱打开的文件“docs\\notes.txt”已被修改，但没有放回压缩箱。\n"
        "要把修改后的文件放回压缩箱，替换原来的文件吗？\n选“否”则把它保存到文档文件夹。");
    const QString Saved = QStringLiteral("message: 修改后的文件“docs\\notes.txt”没有放回压缩箱，已保存为：\n") + Kept;
    QCOMPARE(Answers.Seen,
             FromThisBox ? QStringList{Question} + (PutBack ? QStringList{} : QStringList{Saved}) : QStringList{Saved});
    QCOMPARE(BoxContents("docs\\notes.txt"),
             QByteArrayList{PutBack ? QByteArray("first draft edited") : QByteArray("first draft")});
    QCOMPARE(BoxContents("docs\\other.txt"), QByteArrayList{"other"});
    QCOMPARE(ReadBytes(Kept), PutBack ? QByteArray() : QByteArray("first draft edited"));
    QVERIFY(!QFileInfo::exists(Dead));
  }

  // At logout the edited copies are put aside, out of the private folder
  // that goes with the session, and the next start offers them back.
  void CopiesPutAsideAtLogoutAreOfferedBack() {
    Store("docs\\notes.txt", "first draft");
    Store("docs\\other.txt", "other");
    ShowBoxFolder(QStringLiteral("docs"));
    qputenv("EDITOR_LEAVES", "1");
    {
      TAnswers None({});
      SelectRows(Main(), {QStringLiteral("notes.txt")});
      Program().Open.OpenSelected();
      QCOMPARE(None.Seen, QStringList());
    }
    EditTheOpenedCopy();
    Program().Open.OpenedCopies().PutAsideChanged();
    QCOMPARE(OpenedCopies(), QStringList());

    // The next start.
    StartProgram();
    TAnswers Answers({}, QMessageBox::Yes);
    Program().Open.OfferCopiesLeftBehind();
    QCOMPARE(Answers.Seen, QStringList{QStringLiteral(
                               "message: 上次运行时从压缩箱打开的文件“docs\\notes.txt”已被修改，但没有放回压缩箱。\n"
                               "要把修改后的文件放回压缩箱，替换原来的文件吗？\n选“否”则把它保存到文档文件夹。")});
    QCOMPARE(BoxContents("docs\\notes.txt"), QByteArrayList{"first draft edited"});
    QCOMPARE(BoxContents("docs\\other.txt"), QByteArrayList{"other"});
    const QDir Aside(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                     QStringLiteral("/opened-copies"));
    QCOMPARE(Aside.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  }

  // An entry named like the record kept beside each copy is copied under
  // another name: the record never takes the copy's place.
  void AnEntryNamedLikeTheRecordGoesBackWhole() {
    const std::string Name = std::string("docs\\") + kOpenedCopyRecordName;
    Store(Name.c_str(), "first draft");
    ShowBoxFolder(QStringLiteral("docs"));
    TAnswers Answers({}, QMessageBox::Yes);
    SelectRows(Main(), {QString::fromLatin1(kOpenedCopyRecordName)});
    Program().Open.OpenSelected();
    QCOMPARE(Answers.Seen.size(), 1);
    QCOMPARE(BoxContents(Name), QByteArrayList{"first draft edited"});
  }

 private:
  // Adds a file with Bytes to the box under StoredName, through the add
  // command, as a put back copy goes in.
  void Store(const char* StoredName, const QByteArray& Bytes, bool Encrypted = false,
             QFile::Permissions Mode = kMode644) {
    const QString Source = FSources->filePath(QStringLiteral("source"));
    WriteBytes(Source, Bytes);
    QVERIFY(QFile::setPermissions(Source, Mode));
    TAnswers Keys(Encrypted ? QStringList{kKey, kKey} : QStringList{});
    QVERIFY(Program().Add.AddAs(Source, Session().Archiver1.NameEncoding().ToStored(StoredName), Encrypted));
    QVERIFY(Keys.AllUsed());
    QFile::remove(Source);
    Main().RefreshView();
  }

  // Edits the one opened copy, notes.txt, as a program that its launcher
  // handed the file to does after the launcher ended.
  static void EditTheOpenedCopy() {
    const QStringList Copies = OpenedCopies();
    QCOMPARE(Copies.size(), 1);
    QFile Copy(QString::fromStdString(PrivateTempFolder()) + Copies[0] + QStringLiteral("/notes.txt"));
    QVERIFY(Copy.open(QIODevice::Append));
    Copy.write(" edited");
  }

  void ShowBoxFolder(const QString& Folder) {
    Main().GoToTypedPath(QStringLiteral("压缩箱\\") + Folder + QStringLiteral("\\"));
  }

  [[nodiscard]] std::optional<std::int32_t> IndexOf(const std::string& StoredName) {
    TArchiver& Archiver = Session().Archiver1;
    for (std::int32_t Index = 0; Index < Archiver.FileCount(); ++Index)
      if (Archiver.NameEncoding().ToNative(Archiver.Files(Index).Entry.Name) == StoredName) return Index;
    return std::nullopt;
  }

  bool IsEncrypted(const std::string& StoredName) {
    const auto Index = IndexOf(StoredName);
    return Index && Session().Archiver1.Files(*Index).Entry.Flags.Contains(efEncrypted);
  }

  // The content of the entry StoredName, extracted with the engine.
  QByteArray BoxContent(const std::string& StoredName) {
    const auto Index = IndexOf(StoredName);
    return Index ? ContentAt(*Index) : QByteArray();
  }

  // The contents of every entry StoredName, in the box's order.
  QByteArrayList BoxContents(const std::string& StoredName) {
    QByteArrayList Contents;
    TArchiver& Archiver = Session().Archiver1;
    for (std::int32_t Index = 0; Index < Archiver.FileCount(); ++Index)
      if (Archiver.NameEncoding().ToNative(Archiver.Files(Index).Entry.Name) == StoredName)
        Contents << ContentAt(Index);
    return Contents;
  }

  QByteArray ContentAt(std::int32_t Index) {
    TArchiver& Archiver = Session().Archiver1;
    const TFileEntry Entry = Archiver.Files(Index).Entry;
    const QString Out = FSources->filePath(QStringLiteral("content"));
    QFile::remove(Out);
    Archiver.ExtractFileTo(Entry.Segment, Entry.Offset, Out.toStdString(), Entry.CompressedSize);
    return ReadBytes(Out);
  }

  TDesktopSetup FDesktop;
  QTemporaryDir FRuntime;
  std::optional<QTemporaryDir> FSources;
  std::optional<QTemporaryDir> FDocuments;
};

QTEST_MAIN(TOpenCommandTest)
#include "open_command_test.moc"
