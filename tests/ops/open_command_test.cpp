// Opening files of real boxes: the desktop's application for a type, found
// in a MIME setup of the test's own; the built-in viewer and its encodings;
// programs of the box run while the box stays locked; changed copies going
// back into the box; and no copy left behind.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/program_windows.h"
#include "app/qt_dialogs.h"
#include "app/text_lookup.h"
#include "ops/add_command.h"
#include "ops/associated_program.h"
#include "ops/delete_command.h"
#include "ops/extract_command.h"
#include "ops/open_command.h"
#include "ops/translation.h"
#include "ops/text_encoding.h"
#include "support/temp_files.h"
#include "tests/app/box_files.h"
#include "tests/app/box_list_rows.h"
#include "tests/app/key_prompt_answers.h"
#include "tests/ops/desktop_setup.h"
#include "ui_main_window.h"
#include "ui_text_viewer.h"
#include "ui_view_chooser.h"

using namespace zindora;
using namespace zindora::app;
using namespace zindora::ops;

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

const QByteArray kElfStart = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(57, '\0');
// A script that notes it ran.
const QByteArray kScript = "#!/bin/sh\n: > \"$RAN_MARKER\"\n";
constexpr QFile::Permissions kMode644 = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kMode755 =
    kMode644 | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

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

}  // namespace

class TOpenCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!FDesktop.Ready()) QSKIP("the MIME database (shared-mime-info) is not installed");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDesktop.ConfigFolder());
    SetDialogHandler(&FDialogs);
  }

  void cleanupTestCase() { SetDialogHandler(nullptr); }

  void QuoteIfSpacedQuotesOnce_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Quoted");
    QTest::newRow("plain") << "/usr/bin/vi" << "/usr/bin/vi";
    QTest::newRow("spaced") << " /opt/my app/run " << "\"/opt/my app/run\"";
    QTest::newRow("quoted already") << "\"/opt/my app/run\"" << "\"/opt/my app/run\"";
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
    QTest::newRow("quoted program") << "\"/opt/my app/run\" --open %f" << QStringList{"/opt/my app/run", "--open", File};
    QTest::newRow("escapes in quotes") << "sh -c \"echo \\\\\"hi\\\\\" \\\\$HOME\" %f"
                                       << QStringList{"sh", "-c", "echo \"hi\" $HOME", File};
    QTest::newRow("name, entry, icon, percent") << "app --title=%c %k %i 100%% %F"
                                                << QStringList{"app", "--title=Editor", "/e.desktop", "100%", File};
    QTest::newRow("unterminated quote") << "app \"%f" << QStringList{};
    QTest::newRow("empty") << "  " << QStringList{};
  }

  void ExecLinesTakeTheFile() {
    QFETCH(QString, Exec);
    QFETCH(QStringList, Command);
    const auto Launch = ExpandExecLine(Exec, QStringLiteral("/tmp/a b.txt"), QStringLiteral("Editor"),
                                       QStringLiteral("/e.desktop"));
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
    QTest::newRow("terminal program: in the terminal") << InTerminal << true
                                                       << QStringList{"<terminal>", "-e", "vim", "<file>"};
    QTest::newRow("terminal program, no terminal: the next application") << InTerminal << false << Editor;
    QTest::newRow("TryExec missing: the next application")
        << QByteArray("TryExec=/nonexistent/vim\nExec=vim %f\n") << true << Editor;
    QTest::newRow("TryExec there") << QByteArray("TryExec=vim\nExec=vim %f\n") << true
                                   << QStringList{"vim", "<file>"};
    QTest::newRow("program not installed: the next application") << QByteArray("Exec=not-installed %f\n") << true
                                                                  << Editor;
    QTest::newRow("file code inside an argument") << QByteArray("Exec=vim --file=%f\n") << true
                                                  << QStringList{"vim", "--file=<file>"};
    QTest::newRow("URL code inside an argument") << QByteArray("Exec=vim --open=%u --new\n") << true
                                                 << QStringList{"vim", "--open=file://<file>", "--new"};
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
    QVERIFY(FFolder.emplace().isValid());
    QVERIFY(FSources.emplace().isValid());
    FWindows.emplace(FFolder->path());
    FAdd.emplace(FWindows->Main, FWindows->FrmMin);
    FDelete.emplace(FWindows->Main);
    FExtract.emplace(FWindows->Main);
    FOpen.emplace(FWindows->Main, *FAdd, *FDelete);
    // The windows as the program shows them, in its own language.
    TranslateProgram(lgChinese);
    QVERIFY(FWindows->Main.OpenBox());
  }

  void cleanup() {
    for (const char* Name : {"EDITOR_LEAVES", "EDITOR_LOG", "EDITOR_WAITS_FOR", "RAN_MARKER"}) qunsetenv(Name);
    FOpen.reset();
    FExtract.reset();
    FDelete.reset();
    FAdd.reset();
    FWindows.reset();
    FSources.reset();
    FFolder.reset();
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
    TView& Chooser = FOpen->Chooser();
    const auto ChooseViewer = WhenShown(Chooser, [&] {
      ProgramChoice = Chooser.Controls().rbAssociated->text();
      Chooser.Controls().rbViewer->setChecked(true);
      Chooser.Controls().btnOk->click();
    });
    TTextViewer& Viewer = FOpen->Viewer();
    const auto Read = WhenShown(Viewer, [&] {
      Shown = Viewer.Controls().Memo1->toPlainText();
      Caption = Viewer.windowTitle();
      QVERIFY(!OpenedCopies().isEmpty());
      Viewer.Controls().btnOk->click();
    });
    SelectRows(FWindows->Main, {QStringLiteral("readme.txt")});
    FOpen->ViewAction()->trigger();
    QCOMPARE(Shown, Text);
    QCOMPARE(Caption, QStringLiteral("阅览: readme.txt"));
    QCOMPARE(ProgramChoice, QStringLiteral("登记关联的程序(&A) (my editor)"));
    QCOMPARE(OpenedCopies(), QStringList());
  }

  // Cancel in the chooser opens nothing and leaves no copy.
  void CancelInTheChooserOpensNothing() {
    Store("notes.txt", "unchanged");
    bool ViewerShown = false;
    const auto Cancel = WhenShown(FOpen->Chooser(), [&] { FOpen->Chooser().Controls().btnCancel->click(); });
    const auto Viewer = WhenShown(FOpen->Viewer(), [&] {
      ViewerShown = true;
      FOpen->Viewer().reject();
    });
    SelectRows(FWindows->Main, {QStringLiteral("notes.txt")});
    FOpen->View1Click();
    QVERIFY(!ViewerShown);
    QCOMPARE(OpenedCopies(), QStringList());
    QCOMPARE(BoxContent("notes.txt"), QByteArray("unchanged"));
  }

  // A type that no application takes is named with the copy's path.
  void ATypeWithoutApplicationIsNamed() {
    Store("blob.bin", QByteArray("\x00\x01\x02\xff", 4));
    TAnswers Answers({});
    SelectRows(FWindows->Main, {QStringLiteral("blob.bin")});
    FOpen->OpenSelected();
    QCOMPARE(Answers.Seen.size(), 1);
    QVERIFY2(Answers.Seen[0].startsWith(QStringLiteral("message: 找不到与文件类型 ")), qPrintable(Answers.Seen[0]));
    QVERIFY2(Answers.Seen[0].contains(QStringLiteral("/opened-")) && Answers.Seen[0].endsWith(QStringLiteral("/blob.bin 关联的程序")),
             qPrintable(Answers.Seen[0]));
  }

  // A program that cannot start, once the user ran it, is named with the
  // cause; its copy goes.
  void AProgramThatCannotStartIsNamed() {
    Store("broken.sh", "#!/nonexistent/interpreter\n");
    TAnswers Answers({}, QMessageBox::Yes);
    SelectRows(FWindows->Main, {QStringLiteral("broken.sh")});
    FOpen->OpenSelected();
    QCOMPARE(Answers.Seen.size(), 2);
    QVERIFY2(Answers.Seen[1].contains(QStringLiteral("/broken.sh\nNo such file or directory")),
             qPrintable(Answers.Seen[1]));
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
    SelectRows(FWindows->Main, {QStringLiteral("notes.txt")});
    FOpen->OpenSelected();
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
    QTest::newRow("a script named as an image") << "a-holiday.jpg" << kScript << kMode755 << None
                                                << QStringList{"editor"};
    QTest::newRow("a script named as a text") << "b-readme.txt" << kScript << kMode755 << None
                                              << QStringList{"editor"};
    QTest::newRow("a program named as a PDF") << "report.pdf" << kElfStart << kMode755 << None
                                              << QStringList{"no program"};
    QTest::newRow("an executable text") << "notes.txt" << QByteArray("hello") << kMode755 << None
                                        << QStringList{"editor"};
    QTest::newRow("a shell script stored without execute bit, run") << "run.sh" << kScript << kMode644
                                                                    << QMessageBox::Yes
                                                                    << QStringList{"asked", "ran"};
    QTest::newRow("a shell script, opened") << "run.sh" << kScript << kMode755 << QMessageBox::Open
                                            << QStringList{"asked", "editor"};
    QTest::newRow("a script named as a Windows program, run") << "setup.exe" << kScript << kMode755
                                                              << QMessageBox::Yes << QStringList{"asked", "ran"};
    QTest::newRow("a script without a type in its name, cancelled") << "tool" << kScript << kMode755
                                                                    << QMessageBox::Cancel << QStringList{"asked"};
    QTest::newRow("a program without a type in its name, opened") << "tool" << kElfStart << kMode755
                                                                  << QMessageBox::Open
                                                                  << QStringList{"asked", "no program"};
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
    SelectRows(FWindows->Main, {Name});
    FOpen->OpenSelected();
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
      FWindows->Main.Controls().Delete1->trigger();
    });
    Probe.start();
    SelectRows(FWindows->Main, {QStringLiteral("notes.txt")});
    FOpen->OpenSelected();
    StopWaiting.stop();
    QVERIFY(StopOffered);
    const QStringList Copies = OpenedCopies();
    QCOMPARE(Copies.size(), 1);
    const QString Copy = QString::fromStdString(PrivateTempFolder()) + Copies[0] + QStringLiteral("/notes.txt");
    QCOMPARE(ReadBytes(Copy), QByteArray("first draft"));
    {
      TAnswers Refusals({});
      QVERIFY(!FWindows->Main.RefuseWhenBusy());
      QCOMPARE(Refusals.Seen, QStringList());
    }
    WriteBytes(Release, "go");
    while (ReadBytes(Copy) != "first draft edited") QTest::qWait(20);
    TAnswers PutBack({}, QMessageBox::Yes);
    FWindows->Main.LeaveBox();
    QCOMPARE(PutBack.Seen.size(), 1);
    QVERIFY(FWindows->Main.OpenBox());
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
      FWindows->Main.Controls().Delete1->trigger();
      FWindows->Main.Controls().ACExt->trigger();
      FWindows->Main.LeaveBox();
      WriteBytes(Release, "go");
    });
    Probe.start();
    SelectRows(FWindows->Main, {QStringLiteral("run.sh")});
    FOpen->OpenSelected();
    // The question to run it, then the refusals.
    QCOMPARE(Answers.Seen.size(), 4);
    QCOMPARE(Answers.Seen.mid(1), QStringList(3, QStringLiteral("message: ") + TextById(739)));
    QVERIFY(FWindows->Main.InBoxView());
    QCOMPARE(StoredNames(FWindows->Main.Archiver1), QStringList{"tools\\run.sh"});
    // The copy stays while the box is open; leaving the box removes it.
    QCOMPARE(OpenedCopies().size(), 1);
    FWindows->Main.LeaveBox();
    QCOMPARE(OpenedCopies(), QStringList());
  }

  // A copy that its program changed is offered back: Yes puts the new
  // content in the entry's place, encrypted when the entry was; No leaves
  // the box as it was. A copy changed after its program ended is offered
  // when the box closes.
  void AChangedCopyIsOfferedBack_data() {
    QTest::addColumn<bool>("Encrypted");
    QTest::addColumn<bool>("ChangedLater");
    QTest::addColumn<bool>("PutBack");
    QTest::newRow("plain, yes") << false << false << true;
    QTest::newRow("plain, no") << false << false << false;
    QTest::newRow("encrypted, yes") << true << false << true;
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
      TAnswers Answers(Encrypted ? QStringList{kKey, kKey, kKey} : QStringList{}, Answer);
      QAbstractItemView* List = FWindows->Main.Controls().lbView->CurrentView();
      SelectRows(FWindows->Main, {QStringLiteral("notes.txt")});
      List->setCurrentIndex(List->selectionModel()->selectedIndexes().value(0));
      QTest::keyClick(List, Qt::Key_Return);
      if (ChangedLater) {
        QCOMPARE(Answers.Seen.filter(QStringLiteral("message:")), QStringList());
        const QStringList Copies = OpenedCopies();
        QCOMPARE(Copies.size(), 1);
        QFile Copy(QString::fromStdString(PrivateTempFolder()) + Copies[0] + QStringLiteral("/notes.txt"));
        QVERIFY(Copy.open(QIODevice::Append));
        Copy.write(" edited");
        Copy.close();
        FWindows->Main.LeaveBox();
        QVERIFY(FWindows->Main.OpenBox());
      }
      QCOMPARE(Answers.Seen.filter(QStringLiteral("message:")),
               QStringList{QStringLiteral("message: 从压缩箱打开的文件“docs\\notes.txt”已被修改。\n"
                                          "要把修改后的文件放回压缩箱，替换原来的文件吗？")});
      QVERIFY(Answers.AllUsed());
    }
    QCOMPARE(StoredNames(FWindows->Main.Archiver1), (QStringList{"docs\\notes.txt", "docs\\other.txt"}));
    QCOMPARE(IsEncrypted("docs\\notes.txt"), Encrypted);
    TAnswers Key(QStringList{kKey});
    QCOMPARE(BoxContent("docs\\notes.txt"), QByteArray(PutBack ? "first draft edited" : "first draft"));
    QCOMPARE(BoxContent("docs\\other.txt"), QByteArray("other"));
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
    QVERIFY(FAdd->AddAs(Source, FWindows->Main.Archiver1.NameEncoding().ToStored(StoredName), Encrypted));
    QVERIFY(Keys.AllUsed());
    QFile::remove(Source);
    FWindows->Main.RefreshView();
  }

  void ShowBoxFolder(const QString& Folder) {
    FWindows->Main.GoToTypedPath(QStringLiteral("压缩箱\\") + Folder + QStringLiteral("\\"));
  }

  [[nodiscard]] std::optional<std::int32_t> IndexOf(const std::string& StoredName) {
    TArchiver& Archiver = FWindows->Main.Archiver1;
    for (std::int32_t Index = 0; Index < Archiver.FileCount(); ++Index)
      if (Archiver.NameEncoding().ToNative(Archiver.Files(Index).Entry.Name) == StoredName) return Index;
    return std::nullopt;
  }

  bool IsEncrypted(const std::string& StoredName) {
    const auto Index = IndexOf(StoredName);
    return Index && FWindows->Main.Archiver1.Files(*Index).Entry.Flags.Contains(efEncrypted);
  }

  // The content of the entry StoredName, extracted with the engine.
  QByteArray BoxContent(const std::string& StoredName) {
    const auto Index = IndexOf(StoredName);
    if (!Index) return {};
    TArchiver& Archiver = FWindows->Main.Archiver1;
    const TFileEntry Entry = Archiver.Files(*Index).Entry;
    const QString Out = FSources->filePath(QStringLiteral("content"));
    QFile::remove(Out);
    Archiver.ExtractFileTo(Entry.Segment, Entry.Offset, Out.toStdString(), Entry.CompressedSize);
    return ReadBytes(Out);
  }

  TDesktopSetup FDesktop;
  TQtDialogs FDialogs;
  std::optional<QTemporaryDir> FFolder;
  std::optional<QTemporaryDir> FSources;
  std::optional<TProgramWindows> FWindows;
  std::optional<TAddCommand> FAdd;
  std::optional<TDeleteCommand> FDelete;
  std::optional<TExtractCommand> FExtract;
  std::optional<TOpenCommand> FOpen;
};

QTEST_MAIN(TOpenCommandTest)
#include "open_command_test.moc"
