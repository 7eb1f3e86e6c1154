// The real program started as a user starts it, in a folder of its own with
// its own temporary folder and settings: one instance runs, a second start
// shows the first one's main window, and a lock left by a killed instance
// does not keep the program from starting.
//
// Which windows the running program shows is asked over its single-instance
// socket: "state" answers "main=hidden floating=visible" and the like.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "app/single_instance.h"

namespace {

const QString kInstanceName = QStringLiteral("talbo_kmvq");

}  // namespace

class TSingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void SecondStartShowsTheFirstOnesWindow();
  void LockOfAKilledInstanceIsTakenOver();
  void LockNoInstanceAnswersForLetsTheProgramRun();

 private:
  // Starts the program copied into the test's folder.
  void Start(QProcess& Program);

  QTemporaryDir FRoot;
  QString FProgram;
  QProcess FFirst;
};

void TSingleInstanceTest::initTestCase() {
  QVERIFY(FRoot.isValid());
  for (const char* Folder : {"temp", "config", "drive"}) QVERIFY(QDir(FRoot.path()).mkpath(Folder));
  // The lock and the socket live in the temporary folder, for this test
  // and for the program alike.
  qputenv("TMPDIR", FRoot.filePath("temp").toLocal8Bit());
  FProgram = FRoot.filePath("drive/zindora");
  QVERIFY(QFile::copy(ZINDORA_APP_PATH, FProgram));
}

void TSingleInstanceTest::cleanup() {
  if (FFirst.state() != QProcess::NotRunning) {
    FFirst.kill();
    FFirst.waitForFinished();
  }
}

void TSingleInstanceTest::Start(QProcess& Program) {
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.insert("QT_QPA_PLATFORM", "offscreen");
  Environment.insert("TMPDIR", FRoot.filePath("temp"));
  Environment.insert("XDG_CONFIG_HOME", FRoot.filePath("config"));
  Program.setProcessEnvironment(Environment);
  Program.setWorkingDirectory(FRoot.filePath("drive"));
  Program.start(FProgram, {});
  QVERIFY2(Program.waitForStarted(), qPrintable(Program.errorString()));
}

void TSingleInstanceTest::SecondStartShowsTheFirstOnesWindow() {
  Start(FFirst);
  QCOMPARE(zindora::app::TSingleInstance::Ask(kInstanceName, "state"), QStringLiteral("main=hidden floating=visible"));

  QProcess Second;
  Start(Second);
  QVERIFY(Second.waitForFinished());
  QCOMPARE(Second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(Second.exitCode(), 0);
  QCOMPARE(Second.readAllStandardOutput(), QByteArray());
  QCOMPARE(zindora::app::TSingleInstance::Ask(kInstanceName, "state"), QStringLiteral("main=visible floating=visible"));
  QCOMPARE(FFirst.state(), QProcess::Running);
}

void TSingleInstanceTest::LockOfAKilledInstanceIsTakenOver() {
  Start(FFirst);
  QVERIFY(!zindora::app::TSingleInstance::Ask(kInstanceName, "state").isEmpty());
  FFirst.kill();
  QVERIFY(FFirst.waitForFinished());
  const QStringList Locks = QDir(FRoot.filePath("temp")).entryList({kInstanceName + "*.lock"}, QDir::Files);
  QCOMPARE(Locks.size(), 1);

  Start(FFirst);
  QCOMPARE(zindora::app::TSingleInstance::Ask(kInstanceName, "state"), QStringLiteral("main=hidden floating=visible"));
  QCOMPARE(FFirst.state(), QProcess::Running);
}

void TSingleInstanceTest::LockNoInstanceAnswersForLetsTheProgramRun() {
  // A folder stands where the lock file would be, as a file that another
  // user put there would.
  const QString Blocked = FRoot.filePath("temp/" + kInstanceName + "-" + QString::number(::getuid()) + ".lock");
  QFile::remove(Blocked);
  QVERIFY(QDir().mkpath(Blocked));
  Start(FFirst);
  // The program first waits for an instance to answer for the lock, as long
  // as one Ask waits for the program.
  QString State;
  for (int Attempt = 0; Attempt < 3 && State.isEmpty(); ++Attempt)
    State = zindora::app::TSingleInstance::Ask(kInstanceName, "state");
  QCOMPARE(State, QStringLiteral("main=hidden floating=visible"));
  QVERIFY(QDir(Blocked).removeRecursively());
}

QTEST_MAIN(TSingleInstanceTest)
#include "single_instance_test.moc"
