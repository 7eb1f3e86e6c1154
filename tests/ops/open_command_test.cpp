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
    qunsetenv("EDITOR_LEAVES");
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

  // A program that cannot start is named with the cause; its copy goes.
  void AProgramThatCannotStartIsNamed() {
    Store("broken.sh", "#!/nonexistent/interpreter\n");
    TAnswers Answers({});
    SelectRows(FWindows->Main, {QStringLiteral("broken.sh")});
    FOpen->OpenSelected();
    QCOMPARE(Answers.Seen.size(), 1);
    QVERIFY2(Answers.Seen[0].contains(QStringLiteral("/broken.sh\n")), qPrintable(Answers.Seen[0]));
    QCOMPARE(OpenedCopies(), QStringList());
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
    TAnswers Answers({});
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
    QCOMPARE(Answers.Seen, QStringList(3, QStringLiteral("message: ") + TextById(739)));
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
  void Store(const char* StoredName, const QByteArray& Bytes, bool Encrypted = false) {
    const QString Source = FSources->filePath(QStringLiteral("source"));
    WriteBytes(Source, Bytes);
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
