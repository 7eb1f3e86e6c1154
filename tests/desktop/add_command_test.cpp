// Adding to real boxes by drop and paste: where the files are stored, what
// a drag or the clipboard may carry, the busy refusal, and the progress
// window's account of each file.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <QRandomGenerator>
#include <QScopeGuard>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/exfat_stick.h"
#include "desktop/box_adding.h"
#include "desktop/program_fixture.h"
#include "translation/text_lookup.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"
#include "windows/numbered_texts.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

void WriteFile(const QString& Path) {
  QVERIFY(QDir().mkpath(QFileInfo(Path).path()));
  std::ofstream(Path.toStdString()) << "dropped";
}

std::unique_ptr<QMimeData> CopiedFilesData(const QStringList& Paths) {
  auto Data = std::make_unique<QMimeData>();
  QByteArray Text = "copy";
  for (const QString& Path : Paths) Text += '\n' + QUrl::fromLocalFile(Path).toEncoded();
  Data->setData(QStringLiteral("x-special/gnome-copied-files"), Text);
  return Data;
}

}  // namespace

class TAddCommandTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpProgram();
    // The add's own messages as the table writes them: they name files.
    SetTextSource(StandInExcept({{3046, QStringLiteral("USB盘空间已满，请释放部分空间,再操作.")},
                                 {3047, QStringLiteral("只能加入本机上的文件和文件夹，网络上的项目请先保存到本机。")},
                                 {3048, QStringLiteral("以下文件或文件夹已不存在，未能加入：")},
                                 {3049, QStringLiteral("从“%s”到“%s”")}}));
  }
  void init() {
    SetUpTest();
    QVERIFY(FSources.emplace().isValid());
  }
  void cleanup() {
    QGuiApplication::clipboard()->clear();
    StopProgram();
  }

  // A folder lands under the box folder on show with its own name and its
  // empty folders, on either window; a file lands there by its bare name.
  void DropFilesUnderTheCurrentFolder_data() {
    QTest::addColumn<bool>("OnFloatingWindow");
    QTest::addColumn<QString>("BoxPath");
    QTest::addColumn<QString>("Prefix");
    QTest::newRow("main window, box root") << false << "压缩箱\\"
                                           << "";
    QTest::newRow("main window, photos") << false << "压缩箱\\photos\\"
                                         << "photos\\";
    QTest::newRow("floating window, photos") << true << "压缩箱\\photos\\"
                                             << "photos\\";
  }
  void DropFilesUnderTheCurrentFolder() {
    QFETCH(bool, OnFloatingWindow);
    QFETCH(QString, BoxPath);
    QFETCH(QString, Prefix);
    TProgramWindows& Windows = Open({"photos\\old.txt"});
    Windows.Main.GoToTypedPath(BoxPath);
    const QString Pics = Source(QStringLiteral("pics"));
    WriteFile(Pics + QStringLiteral("/x/b.jpg"));
    QVERIFY(QDir().mkpath(Pics + QStringLiteral("/empty")));
    WriteFile(Source(QStringLiteral("loose.txt")));

    const auto Data = UrlData({Pics, Source(QStringLiteral("loose.txt"))});
    QVERIFY(DropOn(OnFloatingWindow ? static_cast<QWidget&>(Windows.FrmMin) : Windows.Main, *Data));
    const QStringList Stored = StoredInBox(Session());
    for (const QString& Name : QStringList{"loose.txt", "pics\\x\\b.jpg", "pics\\empty\\."})
      QVERIFY2(Stored.contains(Prefix + Name), qPrintable(Stored.join('|')));
    QVERIFY(Stored.contains(QStringLiteral("photos\\old.txt")));
    QCOMPARE(Stored.size(), 4);
  }

  // The drop road sets its own options: an earlier choice not to file under
  // the current folder, or to leave out the folder's own name, is undone.
  void DropResetsTheFolderChoices() {
    TProgramWindows& Windows = Open({"photos\\old.txt"});
    Windows.Main.GoToTypedPath(QStringLiteral("压缩箱\\photos\\"));
    Program().Add.AddToCurrentFolder = false;
    TOptions Options = Session().Archiver1.Options();
    Session().Archiver1.SetOptions(Options.Exclude(oIncludeStartingDirectory).Exclude(oRecurseFolders));
    WriteFile(Source(QStringLiteral("pics/a/c.txt")));
    QVERIFY(DropOn(Windows.Main, *UrlData({Source(QStringLiteral("pics"))})));
    QVERIFY(Program().Add.AddToCurrentFolder);
    QVERIFY(StoredInBox(Session()).contains(QStringLiteral("photos\\pics\\a\\c.txt")));
  }

  // A whole path names its place from the root and is kept as it is.
  void WholePathIsNotPrefixed() {
    TProgramWindows& Windows = Open({"photos\\old.txt"});
    Windows.Main.GoToTypedPath(QStringLiteral("压缩箱\\photos\\"));
    Session().Archiver1.SetPathStorage(psWhole);
    const QString File = Source(QStringLiteral("whole.txt"));
    WriteFile(File);
    QVERIFY(DropOn(Windows.Main, *UrlData({File})));
    QString Whole = File;
    Whole.replace(u'/', u'\\');
    QCOMPARE(StoredInBox(Session()), (QStringList{Whole, "photos\\old.txt"}));
  }

  // The program on an exFAT stick (execute bits masked, as desktops mount
  // it) makes its box there and fills it by drops; the box reads back whole
  // after the program has quit and again after the stick was mounted anew.
  void TheBoxOnAStickIsFilledByDrops() {
    const QTemporaryDir Scratch;
    testing::TExfatStick Stick(Scratch.path().toStdString());
    if (!Stick.SkipReason().empty()) QSKIP(Stick.SkipReason().c_str());
    UseProgramFolderIn(QString::fromStdString(Stick.MountPoint()));
    TMain& Main = StartProgram();
    const QString Folder = Source(QStringLiteral("photos"));
    WriteFile(Folder + QStringLiteral("/a:b.txt"));
    WriteFile(Folder + QStringLiteral("/Case.txt"));
    WriteFile(Source(QStringLiteral("notes.txt")));
    QVERIFY(DropOn(Main, *UrlData({Folder})));
    QVERIFY(DropOn(Windows().FrmMin, *UrlData({Source(QStringLiteral("notes.txt"))})));
    const QStringList Expected{"notes.txt", "photos\\Case.txt", "photos\\a:b.txt"};
    QCOMPARE(StoredInBox(Session()), Expected);
    StopProgram();
    QVERIFY(Stick.Remount());
    StartProgram();
    QCOMPARE(StoredInBox(Session()), Expected);
    StopProgram();
  }

  // A drop when no box is open opens the box first.
  void DropOpensTheBox() {
    TProgramWindows& Windows = Open({"old.txt"});
    Windows.Main.LeaveBox();
    QTRY_VERIFY(Session().Archiver1.FileName().empty());
    const QString File = Source(QStringLiteral("new.txt"));
    WriteFile(File);
    QVERIFY(DropOn(Windows.Main, *UrlData({File})));
    QCOMPARE(StoredInBox(Session()), (QStringList{"new.txt", "old.txt"}));
  }

  // Only local files can be added: a drag of anything else is not taken,
  // and a drop holding a remote item is refused whole with a message.
  void DropTakesLocalFilesOnly() {
    TProgramWindows& Windows = Open({"old.txt"});
    const QString File = Source(QStringLiteral("new.txt"));
    WriteFile(File);
    QMimeData Text;
    Text.setText(File);
    QVERIFY(!DropOn(Windows.Main, Text));
    QVERIFY(!DropOn(Windows.Main, *UrlData({QStringLiteral("https://example.org/a.txt")})));

    const TMessageBoxRecorder Answers;
    QVERIFY(DropOn(Windows.Main, *UrlData({File, QStringLiteral("sftp://host/b.txt")})));
    QCOMPARE(Answers.Shown.size(), 2);
    QVERIFY2(Answers.Shown.at(1).contains(QStringLiteral("本机")), qPrintable(Answers.Shown.join('|')));
    QCOMPARE(StoredInBox(Session()), QStringList{"old.txt"});
  }

  // A file URL of another host is refused by its name; files that went
  // away before the drop are named after the others were added.
  void DropNamesWhatItCannotAdd() {
    TProgramWindows& Windows = Open({"old.txt"});
    const QString File = Source(QStringLiteral("new.txt"));
    WriteFile(File);
    const QString Gone = Source(QStringLiteral("gone.txt"));
    {
      const TMessageBoxRecorder Answers;
      QVERIFY(DropOn(Windows.Main, *UrlData({File, QStringLiteral("file://otherhost/b.txt")})));
      QCOMPARE(Answers.Shown.size(), 2);
      QVERIFY2(Answers.Shown.at(1).contains(QStringLiteral("file://otherhost/b.txt")),
               qPrintable(Answers.Shown.join('|')));
      QCOMPARE(StoredInBox(Session()), QStringList{"old.txt"});
    }
    const TMessageBoxRecorder Answers;
    QVERIFY(DropOn(Windows.Main, *UrlData({File, Gone})));
    QCOMPARE(Answers.Shown.size(), 2);
    QVERIFY2(Answers.Shown.at(1).contains(Gone), qPrintable(Answers.Shown.join('|')));
    QCOMPARE(StoredInBox(Session()), (QStringList{"new.txt", "old.txt"}));
  }

  // The paste entry is offered while the clipboard holds local files, in
  // either format a file manager copies them in.
  void PasteEntryFollowsTheClipboard_data() {
    QTest::addColumn<QString>("Format");
    QTest::addColumn<bool>("Enabled");
    QTest::newRow("URL list") << "uri" << true;
    QTest::newRow("copied files") << "gnome" << true;
    QTest::newRow("text") << "text" << false;
    QTest::newRow("remote URL") << "remote" << false;
  }
  void PasteEntryFollowsTheClipboard() {
    QFETCH(QString, Format);
    QFETCH(bool, Enabled);
    TProgramWindows& Windows = Open({"old.txt"});
    const QString File = Source(QStringLiteral("new.txt"));
    WriteFile(File);
    QGuiApplication::clipboard()->setMimeData(ClipboardData(Format, File).release());
    emit Windows.Main.BoxListMenu()->aboutToShow();
    QCOMPARE(Program().Add.PasteAction()->isEnabled(), Enabled);
  }

  // A paste, from the box list's menu or the floating window's, adds the
  // clipboard's files under the current folder and empties the clipboard.
  void PasteAddsAndEmptiesTheClipboard_data() {
    QTest::addColumn<QString>("Format");
    QTest::addColumn<bool>("FromFloatingWindow");
    QTest::newRow("URL list, box list") << "uri" << false;
    QTest::newRow("copied files, box list") << "gnome" << false;
    QTest::newRow("URL list, floating window") << "uri" << true;
  }
  void PasteAddsAndEmptiesTheClipboard() {
    QFETCH(QString, Format);
    QFETCH(bool, FromFloatingWindow);
    TProgramWindows& Windows = Open({"photos\\old.txt"});
    Windows.Main.GoToTypedPath(QStringLiteral("压缩箱\\photos\\"));
    const QString File = Source(QStringLiteral("pasted.txt"));
    WriteFile(File);
    QGuiApplication::clipboard()->setMimeData(ClipboardData(Format, File).release());
    if (FromFloatingWindow)
      Control<QAction>(Windows.FrmMin, "Paste1")->trigger();
    else
      Program().Add.PasteAction()->trigger();
    QCOMPARE(StoredInBox(Session()), (QStringList{"photos\\old.txt", "photos\\pasted.txt"}));
    const QMimeData* Left = QGuiApplication::clipboard()->mimeData();
    QVERIFY(Left == nullptr || Left->formats().isEmpty());
  }

  // A drop or a paste while an add runs is refused with the busy message
  // and adds nothing; the paste still empties the clipboard.
  void BusyRefusesDropAndPaste_data() {
    QTest::addColumn<bool>("Paste");
    QTest::newRow("drop") << false;
    QTest::newRow("paste") << true;
  }
  void BusyRefusesDropAndPaste() {
    QFETCH(bool, Paste);
    TProgramWindows& Windows = Open({"old.txt"});
    const QString First = Source(QStringLiteral("first.txt"));
    const QString Second = Source(QStringLiteral("second.txt"));
    WriteFile(First);
    WriteFile(Second);
    const TMessageBoxRecorder Answers;
    // While the first file is stored, the second arrives.
    TEntryEvent Listed = Session().Archiver1.OnFileAdded;
    bool Sent = false;
    Session().Archiver1.OnFileAdded = [&](TArchiverRoot& Sender, const TFileEntry& Entry) {
      if (!Sent) {
        Sent = true;
        if (Paste) {
          QGuiApplication::clipboard()->setMimeData(UrlData({Second}).release());
          Program().Add.MItempastClick();
        } else {
          QVERIFY(DropOn(Windows.Main, *UrlData({Second})));
        }
      }
      Listed(Sender, Entry);
    };
    QVERIFY(DropOn(Windows.Main, *UrlData({First})));
    QVERIFY(Sent);
    QCOMPARE(Answers.Shown, (QStringList{"text 3040", "text 738"}));
    QCOMPARE(StoredInBox(Session()), (QStringList{"first.txt", "old.txt"}));
    if (Paste) {
      const QMimeData* Left = QGuiApplication::clipboard()->mimeData();
      QVERIFY(Left == nullptr || Left->formats().isEmpty());
    }
  }

  // The progress window names each file and the box folder it goes to, and
  // keeps naming one from the first file of a folder to the last.
  void ProgressWindowTellsWhereFilesGo() {
    TProgramWindows& Windows = Open({"photos\\old.txt"});
    Windows.Main.GoToTypedPath(QStringLiteral("压缩箱\\photos\\"));
    WriteFile(Source(QStringLiteral("pics/a.jpg")));
    WriteFile(Source(QStringLiteral("pics/x/b.jpg")));
    Windows.FrmPross.show();
    QStringList NamedWhileAdding;
    auto Progress = Session().Archiver1.OnFileProgress;
    Session().Archiver1.OnFileProgress = [&](TArchiverRoot& Sender, std::int32_t Percent) {
      Progress(Sender, Percent);
      const QString Named = Control<QLabel>(Windows.FrmPross, "labfname")->text();
      if (!Named.isEmpty() || !NamedWhileAdding.isEmpty()) NamedWhileAdding << Named;
    };
    QVERIFY(DropOn(Windows.Main, *UrlData({Source(QStringLiteral("pics"))})));
    QVERIFY(NamedWhileAdding.contains(QStringLiteral("a.jpg")));
    QVERIFY2(!NamedWhileAdding.contains(QString()), qPrintable(NamedWhileAdding.join(u',')));
    QCOMPARE(Control<QLabel>(Windows.FrmPross, "labfname")->text(), QStringLiteral("b.jpg"));
    QCOMPARE(Control<QLabel>(Windows.FrmPross, "labfpath")->text(),
             QStringLiteral("从“photos\\pics\\x\\”到“压缩箱\\photos\\pics\\x\\”"));
  }

  // When the drive fills up, the add ends with the drive-full message and
  // leaves a box that holds what went in before and reads back whole.
  void FullDriveEndsTheAdd() {
    // The program folder itself is the small drive.
    if (::mount("tmpfs", QFile::encodeName(Exe()).constData(), "tmpfs", 0, "size=1m") != 0)
      QSKIP(qPrintable(QStringLiteral("no small drive to fill: mounting a tmpfs failed (%1)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    const auto Unmount = qScopeGuard([this] {
      StopProgram();
      ::umount2(QFile::encodeName(Exe()).constData(), MNT_DETACH);
    });
    TProgramWindows& Windows = Open({"old.txt"});
    const QString Small = Source(QStringLiteral("a/small.txt"));
    WriteFile(Small);
    QFile Large(Source(QStringLiteral("a/large.bin")));
    QVERIFY(Large.open(QIODevice::WriteOnly));
    for (int Block = 0; Block < 64; ++Block) {
      QByteArray Noise(32 * 1024, Qt::Uninitialized);
      for (char& Byte : Noise) Byte = static_cast<char>(QRandomGenerator::global()->generate());
      Large.write(Noise);
    }
    Large.close();

    const TMessageBoxRecorder Answers;
    QVERIFY(DropOn(Windows.Main, *UrlData({Source(QStringLiteral("a"))})));
    QVERIFY2(Answers.Shown.contains(QStringLiteral("USB盘空间已满，请释放部分空间,再操作.")),
             qPrintable(Answers.Shown.join('|')));
    QCOMPARE(Answers.Shown.first(), QStringLiteral("text 3040"));
    const QStringList Stored = StoredInBox(Session());
    QVERIFY2(Stored.contains(QStringLiteral("old.txt")) && !Stored.contains(QStringLiteral("a\\large.bin")),
             qPrintable(Stored.join('|')));
    StopProgram();
    TArchiver Reader;
    Reader.SetFileName(ExeFile(QStringLiteral("Tavelin.dat")).toStdString());
    Reader.SetOptions(TOptions{oMaintainFileDirectory});
    Reader.Open();
    Reader.CheckIntegrity();
    Reader.Close();
  }

 private:
  // The program as started, with its box holding Names.
  TProgramWindows& Open(const std::vector<std::string>& Names) {
    StartWithBox(Names);
    return Windows();
  }

  // A path in the folder the dropped files come from.
  QString Source(const QString& Name) const { return FSources->filePath(Name); }

  static std::unique_ptr<QMimeData> ClipboardData(const QString& Format, const QString& File) {
    if (Format == "gnome") return CopiedFilesData({File});
    if (Format == "remote") return UrlData({QStringLiteral("https://example.org/new.txt")});
    auto Data = Format == "uri" ? UrlData({File}) : std::make_unique<QMimeData>();
    if (Format == "text") Data->setText(File);
    return Data;
  }

  std::optional<QTemporaryDir> FSources;
};

QTEST_MAIN(TAddCommandTest)
#include "add_command_test.moc"
