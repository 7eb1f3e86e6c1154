// A damaged box at start: after the usual message the program offers to
// rescue it, saves the intact files into a new box and keeps the damaged file
// beside it; a box held by another program gets the message only.
#include "session/box_rescue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <map>
#include <random>

#include "desktop/program_fixture.h"
#include "engine/archive_format.h"
#include "engine/archiver.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

const QString kBoxName = QStringLiteral("Tavelin.dat");
const QString kCannotRead = QStringLiteral("text 3041");
const TBoxFiles kFiles = {{"a.txt", std::string(3000, 'a')}, {"dir\\b.txt", "the second file"}, {"c.bin", "third"}};

enum class TDamage { Signature, SecondEntryRecord };

void PatchInt32(const QString& Name, qint64 Position, std::int32_t Value) {
  QFile File(Name);
  QVERIFY(File.open(QIODevice::ReadWrite));
  QVERIFY(File.seek(Position));
  char Bytes[4];
  qToLittleEndian(Value, Bytes);
  QCOMPARE(File.write(Bytes, 4), qint64{4});
}

std::int32_t Int32At(const QString& Name, qint64 Position) {
  QFile File(Name);
  if (!File.open(QIODevice::ReadOnly) || !File.seek(Position)) return 0;
  const QByteArray Bytes = File.read(4);
  return Bytes.size() == 4 ? qFromLittleEndian<std::int32_t>(Bytes.constData()) : 0;
}

void Damage(const QString& Box, TDamage How) {
  if (How == TDamage::Signature) {
    PatchInt32(Box, 0, 0x6B6E756A);
    return;
  }
  // The second record follows the first ("a.txt") and its blocks, whose
  // length is the record's last field.
  const qint64 FirstRecordSize = kEntrySizeWithoutName + 5;
  const qint64 Second =
      kHeaderSizeWithoutComment + FirstRecordSize + Int32At(Box, kHeaderSizeWithoutComment + FirstRecordSize - 4);
  PatchInt32(Box, Second, 0x7FFFFFF0);  // a name length no record has
}

// The files of the box Box, extracted with the engine: name -> content.
std::map<QString, QByteArray> ContentsOf(const QString& Box) {
  QTemporaryDir Destination;
  TArchiver Reader;
  Reader.SetFileName(Box.toStdString());
  Reader.SetExtractPath(Destination.path().toStdString());
  Reader.ExtractFiles();
  Reader.Close();
  std::map<QString, QByteArray> Contents;
  for (const QString& Name : {QStringLiteral("a.txt"), QStringLiteral("dir/b.txt"), QStringLiteral("c.bin")}) {
    QFile File(Destination.filePath(Name));
    if (File.open(QIODevice::ReadOnly)) Contents[Name] = File.readAll();
  }
  return Contents;
}

QByteArray BytesOf(const QString& Name) {
  QFile File(Name);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

}  // namespace

Q_DECLARE_METATYPE(TDamage)

class TBoxRescueTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpProgram();
    // The rescue's question and report, as the table writes them.
    zindora::desktop::SetTextSource(StandInExcept(
        {{3171, QStringLiteral("压缩箱文件已损坏。是否修复？\n修复会把完好的文件存入新的压缩箱，损坏的文件另存为\n%s")},
         {3174, QStringLiteral("修复完成：保存了 %d 个文件，%d 处无法恢复。\n损坏的压缩箱保存为 %s")}}));
  }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  void DamagedBoxIsRescuedAtStart_data() {
    QTest::addColumn<TDamage>("How");
    QTest::addColumn<QStringList>("Kept");
    const QStringList All = {QStringLiteral("a.txt"), QStringLiteral("c.bin"), QStringLiteral("dir/b.txt")};
    QTest::newRow("damaged signature") << TDamage::Signature << All;
    QTest::newRow("damaged entry record mid-way")
        << TDamage::SecondEntryRecord << QStringList{QStringLiteral("a.txt"), QStringLiteral("c.bin")};
  }
  void DamagedBoxIsRescuedAtStart() {
    QFETCH(TDamage, How);
    QFETCH(QStringList, Kept);
    WriteBoxOfContents(Exe(), kFiles);
    const QString Box = ExeFile(kBoxName);
    Damage(Box, How);
    const QByteArray Damaged = BytesOf(Box);

    TMain& Main = BuildProgram().Windows.Main;
    TMessageBoxRecorder Answers(QMessageBox::Yes);
    QVERIFY(Main.OpenBox());
    QCOMPARE(Answers.Shown.size(), 6);  // the message, the question, what was saved
    QCOMPARE(Answers.Shown[1], kCannotRead);
    QVERIFY2(Answers.Shown[3].startsWith(QStringLiteral("压缩箱文件已损坏。是否修复？")), qPrintable(Answers.Shown[3]));
    QVERIFY2(Answers.Shown[5].startsWith(QStringLiteral("修复完成：保存了 %1 个文件").arg(Kept.size())),
             qPrintable(Answers.Shown[5]));
    QVERIFY(Main.InBoxView());
    Session().Archiver1.Close();

    // The new box under the box's name; the damaged file, untouched, beside it.
    const QStringList Files = QDir(Exe()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(Files.size(), 2);
    QCOMPARE(Files[0], kBoxName);
    QVERIFY2(Files[1].startsWith(kBoxName + QStringLiteral(".damaged-")), qPrintable(Files[1]));
    QVERIFY2(Answers.Shown[3].contains(Files[1]), qPrintable(Answers.Shown[3]));
    QCOMPARE(BytesOf(ExeFile(Files[1])), Damaged);
    const std::map<QString, QByteArray> Contents = ContentsOf(Box);
    QStringList Names;
    for (const auto& [Name, Content] : Contents) Names << Name;
    QCOMPARE(Names, Kept);
    for (const auto& [StoredName, Content] : kFiles) {
      const QString Name = QString::fromStdString(StoredName).replace(u'\\', u'/');
      if (Contents.count(Name) != 0) QCOMPARE(Contents.at(Name), QByteArray::fromStdString(Content));
    }
  }

  void DeclinedRescueLeavesTheBoxAsItWas() {
    WriteBoxOfContents(Exe(), kFiles);
    const QString Box = ExeFile(kBoxName);
    Damage(Box, TDamage::Signature);
    const QByteArray Damaged = BytesOf(Box);
    TMain& Main = BuildProgram().Windows.Main;
    TMessageBoxRecorder Answers(QMessageBox::No);
    QVERIFY(!Main.OpenBox());
    QCOMPARE(Answers.Shown.size(), 4);  // the message and the question
    QCOMPARE(QDir(Exe()).entryList(QDir::Files | QDir::Hidden), QStringList{kBoxName});
    QCOMPARE(BytesOf(Box), Damaged);
  }

  // Another program's lock (the engine's flock) is no damage: the message
  // shows and nothing is offered, whether the box is sound or not.
  void LockedBoxEndsWithTheMessageOnly_data() {
    QTest::addColumn<bool>("Damaged");
    QTest::newRow("sound box") << false;
    QTest::newRow("damaged box") << true;
  }
  void LockedBoxEndsWithTheMessageOnly() {
    QFETCH(bool, Damaged);
    WriteBoxOfContents(Exe(), kFiles);
    const QString Box = ExeFile(kBoxName);
    if (Damaged) Damage(Box, TDamage::Signature);
    const QByteArray Before = BytesOf(Box);
    const int Holder = ::open(QFile::encodeName(Box).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(Holder >= 0);
    QCOMPARE(::flock(Holder, LOCK_EX | LOCK_NB), 0);
    TMain& Main = BuildProgram().Windows.Main;
    TMessageBoxRecorder Answers(QMessageBox::Yes);
    const bool Opened = Main.OpenBox();
    ::close(Holder);
    QVERIFY(!Opened);
    QCOMPARE(Answers.Shown, (QStringList{QStringLiteral("text 3040"), kCannotRead}));
    QCOMPARE(QDir(Exe()).entryList(QDir::Files | QDir::Hidden), QStringList{kBoxName});
    QCOMPARE(BytesOf(Box), Before);
  }

  // A rescue killed while it writes the new box (here by the file size
  // limit, as a kill or a crash would cut it) leaves the damaged file aside
  // and an unfinished output. The next start never shows that as a new,
  // empty box: it tells, and rescues again or puts the damaged file back.
  void AKilledRescueIsToldAboutAtTheNextStart_data() {
    QTest::addColumn<bool>("Again");
    QTest::newRow("rescued again") << true;
    QTest::newRow("put back") << false;
  }
  void AKilledRescueIsToldAboutAtTheNextStart() {
    QFETCH(bool, Again);
    // a.txt of noise, so the new box outgrows the limit while a.txt is written.
    std::mt19937 Random(7);
    std::string Noise(40000, '\0');
    for (char& Byte : Noise) Byte = static_cast<char>(Random());
    WriteBoxOfContents(Exe(), {{"a.txt", Noise}, {"dir\\b.txt", "the second file"}, {"c.bin", "third"}});
    const QString Box = ExeFile(kBoxName);
    Damage(Box, TDamage::SecondEntryRecord);
    const QByteArray Damaged = BytesOf(Box);
    KillRescueMidWay();
    QVERIFY(!QFileInfo::exists(Box));
    QVERIFY2(QDir(Exe()).entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden).size() == 1,
             qPrintable(QDir(Exe()).entryList(QDir::Files | QDir::Hidden).join('|')));

    TMain& Main = BuildProgram().Windows.Main;
    TMessageBoxRecorder Answers(Again ? QMessageBox::Yes : QMessageBox::No);
    QCOMPARE(Main.OpenBox(), Again);
    QVERIFY(Answers.Shown.size() >= 2);
    QVERIFY2(Answers.Shown[1].startsWith(QStringLiteral("text 3175")), qPrintable(Answers.Shown[1]));
    Session().Archiver1.Close();
    const QStringList Files = QDir(Exe()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (Again) {
      QCOMPARE(Files.size(), 2);  // the new box and the damaged file, nothing unfinished
      QVERIFY2(Files[1].startsWith(kBoxName + QStringLiteral(".damaged-")), qPrintable(Files.join('|')));
      QCOMPARE(BytesOf(ExeFile(Files[1])), Damaged);
      QCOMPARE(ContentsOf(Box).size(), std::size_t{2});
    } else {
      QCOMPARE(Files, QStringList{kBoxName});
      QCOMPARE(BytesOf(Box), Damaged);
    }
  }

  void DamagedFileKeepsANameOfItsOwn() {
    const QString Box = ExeFile(kBoxName);
    const QString Stamp = QStringLiteral("20261213-163000");
    const QString First = Box + QStringLiteral(".damaged-") + Stamp;
    QCOMPARE(DamagedBoxName(Box, Stamp), First);
    QVERIFY(QFile(First).open(QIODevice::WriteOnly));
    QCOMPARE(DamagedBoxName(Box, Stamp), First + QStringLiteral("-2"));
    QVERIFY(QFile(First + QStringLiteral("-2")).open(QIODevice::WriteOnly));
    QCOMPARE(DamagedBoxName(Box, Stamp), First + QStringLiteral("-3"));
  }

 private:
  // Starts the program's rescue of the damaged box in a child process that
  // the system ends once the new box outgrows 8 KiB.
  void KillRescueMidWay() {
    const pid_t Child = ::fork();
    QVERIFY(Child >= 0);
    if (Child == 0) {
      const rlimit NoCore{0, 0};
      const rlimit Small{8192, 8192};
      ::setrlimit(RLIMIT_CORE, &NoCore);
      ::setrlimit(RLIMIT_FSIZE, &Small);
      std::signal(SIGXFSZ, SIG_DFL);
      TMain& Main = BuildProgram().Windows.Main;
      TMessageBoxRecorder Answers(QMessageBox::Yes);
      (void)Main.OpenBox();
      ::_exit(0);  // not reached: the repair writes more than the limit
    }
    int Status = 0;
    QCOMPARE(::waitpid(Child, &Status, 0), Child);
    QVERIFY2(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGXFSZ, qPrintable(QString::number(Status)));
  }
};

QTEST_MAIN(TBoxRescueTest)
#include "box_rescue_test.moc"
