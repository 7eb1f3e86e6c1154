// The box information and file attributes dialogs on real boxes: the
// figures of known boxes (compressible, incompressible, empty, solid), the
// attributes of entries with the desktop's type and program, and no file
// written while they open.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <random>

#include "desktop/desktop_setup.h"
#include "desktop/program_fixture.h"
#include "support/temp_files.h"
#include "translation/size_text.h"
#include "windows/box_list_rows.h"
#include "windows/form_control.h"
#include "windows/key_prompt_answers.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Every file below Folder, with its size: what a step may have written.
QStringList FilesBelow(const QString& Folder) {
  // Includes hidden and system files and walks into every sub-folder. The list is sorted, so two
  // snapshots compare equal whatever order the disk returns.
  QStringList Files;
  QDirIterator Walk(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (Walk.hasNext()) Files << Walk.next();
  Files.sort();
  return Files;
}

QByteArray Noise(int Size) {
  // A fixed seed of 7 gives the same bytes on every run. Each byte keeps the low 8 bits of a
  // 32-bit draw.
  std::mt19937 Random(7);
  QByteArray Bytes(Size, '\0');
  for (char& Byte : Bytes) Byte = static_cast<char>(Random());
  return Bytes;
}

}  // namespace

class TInformationTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Without the MIME database the whole test case is skipped.
    if (!FDesktop.Ready()) QSKIP("the MIME database (shared-mime-info) is not installed");
    // Temporary files of this process go to a folder of the test's own, so
    // that nothing written there escapes the check.
    QVERIFY(FTemp.isValid());
    // TMPDIR is set before the program is set up, so the process's temporary files land under
    // FTemp.
    qputenv("TMPDIR", FTemp.path().toUtf8());
    // Chinese is chosen for the program, so the labels checked below are in Chinese.
    SetUpProgram(lgChinese);
  }

  void init() {
    SetUpTest();
    // emplace destroys the previous test's folder, which a QTemporaryDir removes by default, and
    // makes a fresh one.
    QVERIFY(FSources.emplace().isValid());
  }

  void cleanup() { StopProgram(); }

  // The box's own size and date, the header's file count and compression;
  // the segment line only for a box of several segments.
  void TheBoxFiguresAreShown_data() {
    QTest::addColumn<QList<QByteArray>>("Contents");
    QTest::addColumn<QString>("Files");
    QTest::addColumn<bool>("Compressible");
    // 44,000 bytes of two repeated letters must compress by more than 90%. 30,000 noise bytes must
    // show 0%. With no files, nothing is added and the count reads "0".
    QTest::newRow("text, compressed") << QList<QByteArray>{QByteArray(40000, 'a'), QByteArray(4000, 'b')} << "2"
                                      << true;
    QTest::newRow("noise, stored larger") << QList<QByteArray>{Noise(30000)} << "1" << false;
    QTest::newRow("empty") << QList<QByteArray>{} << "0" << false;
  }

  void TheBoxFiguresAreShown() {
    QFETCH(QList<QByteArray>, Contents);
    QFETCH(QString, Files);
    QFETCH(bool, Compressible);
    StartProgram();
    QStringList Paths;
    for (int Index = 0; Index < Contents.size(); ++Index) {
      Paths << FSources->filePath(QStringLiteral("file%1.txt").arg(Index));
      WriteBytes(Paths.back(), Contents[Index]);
    }
    std::vector<std::string> List;
    for (const QString& Path : Paths) List.push_back(Path.toStdString());
    // AddFiles is not called with an empty list.
    if (!List.empty()) QVERIFY(Session().Archiver1.AddFiles(List));

    TInformation& Dialog = Program().Information.Information();
    // The accept is queued before the click, so it runs once the event loop turns during the
    // click. The labels are read after the dialog has closed.
    QTimer::singleShot(0, &Dialog, [&Dialog] { Dialog.accept(); });
    Program().Information.Information1Click();
    const QFileInfo Box(ExeFile(QStringLiteral("Tavelin.dat")));
    QCOMPARE(Control<QLabel>(Dialog, "lFiles")->text(), Files);
    QCOMPARE(Control<QLabel>(Dialog, "lSize")->text(), GroupedNumber(Box.size()));
    QCOMPARE(Control<QLabel>(Dialog, "lDate")->text(), DateText(Box.lastModified()));
    QCOMPARE(Control<QLabel>(Dialog, "lName")->text(), QStringLiteral("Tavelin.dat"));
    // chopped(1) drops the trailing "%" before the number is read, so "95%" gives 95. The check
    // below confirms the sign was there.
    const int Ratio = Control<QLabel>(Dialog, "lCompression")->text().chopped(1).toInt();
    QVERIFY2(Control<QLabel>(Dialog, "lCompression")->text().endsWith(u'%'),
             qPrintable(Control<QLabel>(Dialog, "lCompression")->text()));
    QVERIFY2(Compressible ? Ratio > 90 : Ratio == 0, qPrintable(Control<QLabel>(Dialog, "lCompression")->text()));
    QVERIFY(Control<QLabel>(Dialog, "lSegNum")->isHidden());
    QVERIFY(!Control<QCheckBox>(Dialog, "cbSolid")->isChecked());
  }

  // A solid box is open through an unpacked copy: its size, compression and
  // date say "无效".
  void ASolidBoxHasNoFigures() {
    const QString Source = FSources->filePath(QStringLiteral("a.txt"));
    WriteBytes(Source, QByteArray(5000, 'x'));
    {
      // The writing archiver lives only inside this block, so it is gone before the second
      // archiver opens the same file.
      TArchiver Writer;
      Writer.SetFileName(ExeFile(QStringLiteral("solid.dat")).toStdString());
      Writer.SetOptions(Writer.Options().Include(oCreateSolidArchives));
      QVERIFY(Writer.AddFiles({Source.toStdString()}));
    }
    TArchiver& Archiver = BuildProgram().Session.Archiver1;
    Archiver.SetFileName(ExeFile(QStringLiteral("solid.dat")).toStdString());
    Archiver.Open();
    QVERIFY(Archiver.IsSolid());
    // Fill is called directly on the dialog, without showing it.
    Program().Information.Information().Fill(Archiver);
    for (QLabel* Figure : {Control<QLabel>(Program().Information.Information(), "lSize"),
                           Control<QLabel>(Program().Information.Information(), "lCompression"),
                           Control<QLabel>(Program().Information.Information(), "lDate")})
      QCOMPARE(Figure->text(), QStringLiteral("无效"));
    QCOMPARE(Control<QLabel>(Program().Information.Information(), "lName")->text(), QStringLiteral("solid.dat"));
    QCOMPARE(Control<QLabel>(Program().Information.Information(), "lFiles")->text(), QStringLiteral("1"));
    QVERIFY(Control<QCheckBox>(Program().Information.Information(), "cbSolid")->isChecked());
  }

  // One segment of a segmented archive, opened alone: its own figures and
  // its number.
  void ASegmentShowsItsNumber() {
    WriteSegmentedArchive(ExeFile(QStringLiteral("parts.diz")));
    TArchiver& Archiver = BuildProgram().Session.Archiver1;
    Archiver.SetOptions(Archiver.Options().Include(oOpenSingleSegment));
    // The segment number "#3" must match the "003" in the file name.
    Archiver.SetFileName(ExeFile(QStringLiteral("parts-003.diz")).toStdString());
    Archiver.Open();
    Program().Information.Information().Fill(Archiver);
    QCOMPARE(Control<QLabel>(Program().Information.Information(), "lSegNum")->text(), QStringLiteral("#3"));
    QVERIFY(!Control<QLabel>(Program().Information.Information(), "lSegNum")->isHidden());
    QCOMPARE(Control<QLabel>(Program().Information.Information(), "lFiles")->text(),
             QString::number(Archiver.Header().SegmentInfo.FileCount));
    QCOMPARE(Control<QLabel>(Program().Information.Information(), "lSize")->text(),
             GroupedNumber(QFileInfo(ExeFile(QStringLiteral("parts-003.diz"))).size()));
  }

  void WithoutABoxTheUserIsTold() {
    StartProgram();
    Main().LeaveBox();
    QTRY_VERIFY(Session().Archiver1.FileName().empty());
    // No prepared answers. The message shown is recorded in Seen.
    TAnswers Answers({});
    Program().Information.Information1Click();
    QCOMPARE(Answers.Seen, QStringList{QStringLiteral("message: 请先打开压缩箱")});
  }

  // An entry's name, folder, sizes, compression and date, its type and the
  // desktop's program for it (a Windows program is its own), with no file
  // written anywhere to learn them.
  void TheAttributesOfAnEntry_data() {
    QTest::addColumn<QString>("StoredName");
    QTest::addColumn<QString>("Folder");
    QTest::addColumn<QString>("Program");
    QTest::newRow("text in a folder") << "docs\\readme.txt"
                                      << "docs\\"
                                      << "my editor";
    QTest::newRow("windows program") << "setup.EXE"
                                     << ""
                                     << "setup.EXE";
    QTest::newRow("unknown type") << "data.zzq"
                                  << ""
                                  << "";
  }

  void TheAttributesOfAnEntry() {
    QFETCH(QString, StoredName);
    QFETCH(QString, Folder);
    QFETCH(QString, Program);
    StartProgram();
    const QString Source = FSources->filePath(QStringLiteral("source"));
    WriteBytes(Source, QByteArray(12345, 'q'));
    TArchiver& Archiver = Session().Archiver1;
    // Every file added is renamed to StoredName, turned into the box's stored encoding. The hook
    // is cleared straight after, so it does not rename anything later.
    Archiver.OnAddFile = [&](TArchiverRoot&, TFileEntry& Entry, bool&) {
      Entry.Name = Archiver.NameEncoding().ToStored(StoredName.toStdString());
    };
    QVERIFY(Archiver.AddFiles({Source.toStdString()}));
    Archiver.OnAddFile = nullptr;
    Main().RefreshView();
    if (!Folder.isEmpty()) Main().GoToTypedPath(QStringLiteral("压缩箱\\") + Folder);
    // The name without its folder: "docs\\" is 5 characters, so "docs\\readme.txt" gives
    // "readme.txt".
    const QString Name = StoredName.mid(Folder.size());
    SelectRows(Main(), {Name});

    // Snapshots of the temporary folder and the program folder, taken before the dialog opens.
    // They are compared with the same lists afterwards.
    const QStringList TempBefore = FilesBelow(FTemp.path());
    const QStringList BoxFolderBefore = FilesBelow(Exe());
    TAttribForm& Dialog = this->Program().Information.Attributes();
    QString Caption;
    // The title is saved before accept, while the dialog is still open.
    QTimer::singleShot(0, &Dialog, [&] {
      Caption = Dialog.windowTitle();
      Dialog.accept();
    });
    this->Program().Information.AttributesAction()->trigger();
    QCOMPARE(FilesBelow(FTemp.path()), TempBefore);
    QCOMPARE(FilesBelow(Exe()), BoxFolderBefore);

    const TFileEntry& Entry = Archiver.Files(0).Entry;
    QCOMPARE(Caption, QStringLiteral("文件属性: ") + Name);
    QCOMPARE(Control<QLabel>(Dialog, "Lfilename")->text(), Name);
    QCOMPARE(Control<QLabel>(Dialog, "Lpath")->text(), Folder);
    // 12,345 uncompressed bytes, with a comma grouping the thousands.
    QCOMPARE(Control<QLabel>(Dialog, "Lbefore")->text(), QStringLiteral("12,345 byte"));
    QCOMPARE(Control<QLabel>(Dialog, "Lafter")->text(), GroupedNumber(Entry.CompressedSize) + QStringLiteral(" byte"));
    // 12,345 copies of one letter must compress by more than 90%.
    QVERIFY(Control<QLabel>(Dialog, "Lratio")->text().chopped(1).toInt() > 90);
    QCOMPARE(Control<QLabel>(Dialog, "Ltime")->text(), DateText(Entry.Date));
    QVERIFY(!Control<QLabel>(Dialog, "Lfiletype")->text().isEmpty());
    QCOMPARE(Control<QLabel>(Dialog, "Laccociate")->text(), Program);
    QVERIFY(Control<QLabel>(Dialog, "Lseg")->isHidden());
  }

 private:
  // Checked in initTestCase and skips the test case when the desktop is not ready.
  TDesktopSetup FDesktop;
  // Receives the process's temporary files for the whole run.
  QTemporaryDir FTemp;
  // Holds each test's source files; replaced in init.
  std::optional<QTemporaryDir> FSources;
};

QTEST_MAIN(TInformationTest)
#include "information_test.moc"
