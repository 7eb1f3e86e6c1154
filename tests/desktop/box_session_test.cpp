// A box used as a person uses it, through the program as main() builds it:
// several drops in one run, then a deletion or an extraction of what is
// selected, in the same run and after a restart. Each step must touch
// exactly the entries the selection stands for.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <optional>

#include "desktop/box_adding.h"
#include "desktop/program_fixture.h"
#include "windows/box_list_rows.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"

using namespace zindora;

namespace {

void WriteFile(const QString& Path, const QByteArray& Content) {
  QVERIFY(QDir().mkpath(QFileInfo(Path).path()));
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  File.write(Content);
}

// Every file and folder below Folder, relative to it, folders with a "/".
QStringList TreeBelow(const QString& Folder) {
  QStringList Items;
  QDirIterator Walk(Folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (Walk.hasNext()) {
    const QFileInfo Item(Walk.next());
    Items << QDir(Folder).relativeFilePath(Item.filePath()) + (Item.isDir() ? QStringLiteral("/") : QString());
  }
  Items.sort();
  return Items;
}

}  // namespace

class TBoxSessionTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(); }
  void init() {
    SetUpTest();
    FSources.emplace();
    QVERIFY(FSources->isValid());
  }
  void cleanup() { StopProgram(); }

  void SelectedEntriesAreWhatGoes_data() {
    QTest::addColumn<bool>("Restart");
    QTest::addColumn<QString>("Action");
    QTest::addColumn<QStringList>("Selected");
    QTest::addColumn<QStringList>("Expected");  // kept in the box, or extracted
    const QStringList All{"A\\a1.txt", "A\\empty\\.", "b.txt", "c.txt"};
    for (const bool Restart : {false, true}) {
      const char* When = Restart ? "after a restart" : "in the same run";
      QTest::addRow("delete c.txt %s", When)
          << Restart << "delete" << QStringList{"c.txt"} << QStringList{"A\\a1.txt", "A\\empty\\.", "b.txt"};
      QTest::addRow("delete b.txt %s", When)
          << Restart << "delete" << QStringList{"b.txt"} << QStringList{"A\\a1.txt", "A\\empty\\.", "c.txt"};
      QTest::addRow("delete folder A %s", When)
          << Restart << "delete" << QStringList{"A"} << QStringList{"b.txt", "c.txt"};
      QTest::addRow("extract folder A %s", When)
          << Restart << "extract" << QStringList{"A"} << QStringList{"A/", "A/a1.txt", "A/empty/"};
      QTest::addRow("extract c.txt %s", When) << Restart << "extract" << QStringList{"c.txt"} << QStringList{"c.txt"};
      QTest::addRow("extract b.txt and A %s", When)
          << Restart << "extract" << QStringList{"A", "b.txt"} << QStringList{"A/", "A/a1.txt", "A/empty/", "b.txt"};
    }
  }

  // An empty folder shows as a folder, whether it came in this run or was
  // read when the box opened.
  void EmptyFoldersShowAsFolders() {
    DropOneByOne();
    for (const bool Restarted : {false, true}) {
      if (Restarted) StartProgram();
      Main().GoToTypedPath(QStringLiteral("压缩箱\\A\\"));
      QCOMPARE(Captions(), (QStringList{"a1.txt", "empty"}));
      Main().GoToTypedPath(QStringLiteral("压缩箱\\A\\empty\\"));
      QCOMPARE(Captions(), QStringList{});
    }
  }

  void SelectedEntriesAreWhatGoes() {
    QFETCH(bool, Restart);
    QFETCH(QString, Action);
    QFETCH(QStringList, Selected);
    QFETCH(QStringList, Expected);
    DropOneByOne();
    if (Restart) StartProgram();
    SelectRows(Main(), Selected);
    if (Action == "delete") {
      TMessageBoxRecorder Answers(QMessageBox::Yes);
      Control<QAction>(Main(), "Delete1")->trigger();
      QCOMPARE(StoredInBox(Session()), Expected);
    } else {
      const QString Out = FSources->filePath("out");
      Session().Archiver1.SetExtractPath(Out.toStdString());
      QString Failure;
      QVERIFY(Program().Extract.ExtractEntries(
          Main().SelectedEntries(), [&](const std::string& Text) { Failure = QString::fromStdString(Text); }));
      QCOMPARE(Failure, QString());
      QCOMPARE(TreeBelow(Out), Expected);
      if (Expected.contains("c.txt")) QCOMPARE(ReadFile(Out + "/c.txt"), QByteArray("ccc"));
    }
  }

 private:
  // A folder holding a file and an empty folder, then two files, each by a
  // drop of its own, as a person drags them over one after the other.
  void DropOneByOne() {
    StartProgram();
    WriteFile(FSources->filePath("A/a1.txt"), "a1");
    QVERIFY(QDir().mkpath(FSources->filePath("A/empty")));
    WriteFile(FSources->filePath("b.txt"), "bb");
    WriteFile(FSources->filePath("c.txt"), "ccc");
    for (const char* Name : {"A", "b.txt", "c.txt"})
      QVERIFY(DropOn(Main(), *UrlData({FSources->filePath(QString::fromLatin1(Name))})));
  }
  QStringList Captions() {
    QStringList Names;
    for (int Row = 0; Row < Main().BoxModel().rowCount(); ++Row)
      Names << Main().BoxModel().index(Row, 0).data().toString();
    Names.sort();
    return Names;
  }
  static QByteArray ReadFile(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
  }

  std::optional<QTemporaryDir> FSources;
};

QTEST_MAIN(TBoxSessionTest)
#include "box_session_test.moc"
