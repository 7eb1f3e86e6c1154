// The real program started as a user starts it, in a folder of its own with
// its own runtime and temporary folders and settings: one instance runs, a
// second start shows the first one's main window, also while the first is
// still starting, a lock left by a killed instance does not keep the program
// from starting, and a place taken by something else or by another user is
// named, never obeyed in silence.
//
// Which windows the running program shows is asked over its single-instance
// socket: "state" answers "main=hidden floating=visible" and the like.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstring>
#include <optional>

#include "program/single_instance.h"

namespace {

const QString kInstanceName = QStringLiteral("talbo_kmvq");
// The user the files of "another user" belong to.
constexpr uid_t kOtherUser = 65534;

QString InstanceFile(const QString& Folder) {
  return QDir(Folder).filePath(kInstanceName + '-' + QString::number(::getuid()));
}

// A program of another user listening at Path and answering every request
// as a running instance would; killed when it goes.
class TStrangerSocket {
 public:
  explicit TStrangerSocket(const QString& Path) {
    const QByteArray Name = QFile::encodeName(Path);
    FProcess = ::fork();
    if (FProcess == 0) Serve(Name);
  }
  ~TStrangerSocket() {
    if (FProcess <= 0) return;
    ::kill(FProcess, SIGKILL);
    ::waitpid(FProcess, nullptr, 0);
  }
  TStrangerSocket(const TStrangerSocket&) = delete;
  TStrangerSocket& operator=(const TStrangerSocket&) = delete;
  [[nodiscard]] pid_t Process() const { return FProcess; }

 private:
  [[noreturn]] static void Serve(const QByteArray& Name) {
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(1);
    const int Listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Name.constData(), sizeof Address.sun_path - 1);
    if (::bind(Listener, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) ::_exit(1);
    ::chmod(Name.constData(), 0777);
    ::listen(Listener, 8);
    for (;;) {
      const int Connection = ::accept(Listener, nullptr, nullptr);
      char Request[64];
      if (::read(Connection, Request, sizeof Request) > 0) {
        const char Reply[] = "main=visible floating=visible\n";
        (void)::write(Connection, Reply, sizeof Reply - 1);
      }
      ::close(Connection);
    }
  }

  pid_t FProcess = -1;
};

}  // namespace

class TSingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void SecondStartShowsTheFirstOnesWindow();
  void LockOfAKilledInstanceIsTakenOver();
  void AStartDuringASlowFirstStartWaitsForIt_data();
  void AStartDuringASlowFirstStartWaitsForIt();
  void SomethingElseWhereTheLockBelongsIsNamed_data();
  void SomethingElseWhereTheLockBelongsIsNamed();
  void APlaceTakenByAnotherUserIsNamed_data();
  void APlaceTakenByAnotherUserIsNamed();

 private:
  // Starts the program copied into the test's folder, with its lock and
  // socket in Folder (the private runtime folder unless given).
  void Start(QProcess& Program, const QProcessEnvironment& Places = {});
  // Waits until the program has said Text on standard error, or has ended.
  static QString ErrorOutputNaming(QProcess& Program, const QString& Text);

  QTemporaryDir FRoot;
  QString FRuntime;
  QString FProgram;
  QProcess FFirst;
};

void TSingleInstanceTest::initTestCase() {
  QVERIFY(FRoot.isValid());
  for (const char* Folder : {"runtime", "config", "drive"}) QVERIFY(QDir(FRoot.path()).mkpath(Folder));
  FRuntime = FRoot.filePath("runtime");
  QVERIFY(QFile::setPermissions(FRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The lock and the socket live in the runtime folder, for this test and
  // for the program alike.
  qputenv("XDG_RUNTIME_DIR", FRuntime.toLocal8Bit());
  FProgram = FRoot.filePath("drive/zindora");
  QVERIFY(QFile::copy(ZINDORA_APP_PATH, FProgram));
}

void TSingleInstanceTest::cleanup() {
  if (FFirst.state() != QProcess::NotRunning) {
    FFirst.kill();
    FFirst.waitForFinished();
  }
  // The language a test chose.
  QFile::remove(FRoot.filePath("config/Zindora/Zindora.conf"));
}

void TSingleInstanceTest::Start(QProcess& Program, const QProcessEnvironment& Places) {
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.insert("QT_QPA_PLATFORM", "offscreen");
  // The temporary folder is the runtime folder too: a program that looked
  // there for its lock would find the same one.
  Environment.insert("XDG_RUNTIME_DIR", FRuntime);
  Environment.insert("TMPDIR", FRuntime);
  Environment.insert("XDG_CONFIG_HOME", FRoot.filePath("config"));
  for (const QString& Name : Places.keys()) Environment.insert(Name, Places.value(Name));
  Program.setProcessEnvironment(Environment);
  Program.setWorkingDirectory(FRoot.filePath("drive"));
  Program.start(FProgram, {});
  QVERIFY2(Program.waitForStarted(), qPrintable(Program.errorString()));
}

QString TSingleInstanceTest::ErrorOutputNaming(QProcess& Program, const QString& Text) {
  QString Said;
  Program.setReadChannel(QProcess::StandardError);
  while (!Said.contains(Text) && Program.state() == QProcess::Running && Program.waitForReadyRead())
    Said += QString::fromLocal8Bit(Program.readAllStandardError());
  return Said + QString::fromLocal8Bit(Program.readAllStandardError());
}

void TSingleInstanceTest::SecondStartShowsTheFirstOnesWindow() {
  Start(FFirst);
  QCOMPARE(zindora::desktop::TSingleInstance::Ask(kInstanceName, "state"),
           QStringLiteral("main=hidden floating=visible"));

  QProcess Second;
  Start(Second);
  QVERIFY(Second.waitForFinished());
  QCOMPARE(Second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(Second.exitCode(), 0);
  QCOMPARE(Second.readAllStandardOutput(), QByteArray());
  QCOMPARE(zindora::desktop::TSingleInstance::Ask(kInstanceName, "state"),
           QStringLiteral("main=visible floating=visible"));
  QCOMPARE(FFirst.state(), QProcess::Running);
}

void TSingleInstanceTest::LockOfAKilledInstanceIsTakenOver() {
  Start(FFirst);
  QVERIFY(!zindora::desktop::TSingleInstance::Ask(kInstanceName, "state").isEmpty());
  FFirst.kill();
  QVERIFY(FFirst.waitForFinished());
  const QStringList Locks = QDir(FRuntime).entryList({kInstanceName + "*.lock"}, QDir::Files);
  QCOMPARE(Locks.size(), 1);

  Start(FFirst);
  QCOMPARE(zindora::desktop::TSingleInstance::Ask(kInstanceName, "state"),
           QStringLiteral("main=hidden floating=visible"));
  QCOMPARE(FFirst.state(), QProcess::Running);
}

// This test stands in for a first instance that holds the lock and is slow
// to answer: it has no socket yet, or one it reads only later (a big box
// opening). The second start must wait for it, never take its place.
void TSingleInstanceTest::AStartDuringASlowFirstStartWaitsForIt_data() {
  QTest::addColumn<bool>("Listening");
  QTest::newRow("the lock held, no socket yet") << false;
  QTest::newRow("the socket there, read late") << true;
}

void TSingleInstanceTest::AStartDuringASlowFirstStartWaitsForIt() {
  QFETCH(bool, Listening);
  QLockFile Lock(InstanceFile(FRuntime) + ".lock");
  QVERIFY(Lock.tryLock(0));
  // Holding the lock, as a first instance does: a socket there is a dead one's.
  QLocalServer::removeServer(InstanceFile(FRuntime));
  QLocalServer Socket;
  if (Listening) QVERIFY(Socket.listen(InstanceFile(FRuntime)));
  QProcess Second;
  Start(Second);
  // Longer than a start used to wait before it took the first one's place;
  // no events are handled meanwhile, so nothing is answered.
  QTest::qSleep(6000);
  if (!Listening) QVERIFY2(Socket.listen(InstanceFile(FRuntime)), qPrintable(Socket.errorString()));
  QVERIFY(Socket.hasPendingConnections() || Socket.waitForNewConnection(30000));
  QLocalSocket* Request = Socket.nextPendingConnection();
  while (!Request->canReadLine()) QVERIFY(Request->waitForReadyRead());
  QCOMPARE(Request->readLine().trimmed(), QByteArray("show"));
  Request->write("main=visible floating=visible\n");
  Request->flush();
  QVERIFY(Second.waitForFinished());
  QCOMPARE(Second.exitCode(), 0);
  QVERIFY(QFileInfo(InstanceFile(FRuntime)).exists());
}

// A folder where the lock file belongs: the program cannot tell whether it
// runs already, and says so, in the user's language, instead of running
// beside another instance.
void TSingleInstanceTest::SomethingElseWhereTheLockBelongsIsNamed_data() {
  QTest::addColumn<QString>("Language");
  QTest::addColumn<QString>("Said");
  QTest::newRow("chinese") << "chinese" << QStringLiteral(" 不是本程序的锁文件");
  QTest::newRow("english") << "english" << QStringLiteral(" is not this program's lock file");
}
void TSingleInstanceTest::SomethingElseWhereTheLockBelongsIsNamed() {
  QFETCH(QString, Language);
  QFETCH(QString, Said);
  QSettings(FRoot.filePath("config/Zindora/Zindora.conf"), QSettings::IniFormat).setValue("Language", Language);
  const QString Blocked = InstanceFile(FRuntime) + ".lock";
  QVERIFY(QDir().mkpath(Blocked));
  Start(FFirst);
  QVERIFY2(ErrorOutputNaming(FFirst, Blocked).contains(Blocked + Said), qPrintable(Blocked));
  QVERIFY(zindora::desktop::TSingleInstance::Ask(kInstanceName, "state").isEmpty());
  QVERIFY(QDir(Blocked).removeRecursively());
}

// Without a private runtime folder the lock and the socket live in the
// shared temporary folder, where another user can make them first: a lock
// naming a live process and a socket that answers "show". The program
// names the file and its owner instead of ending without a word.
void TSingleInstanceTest::APlaceTakenByAnotherUserIsNamed_data() {
  QTest::addColumn<bool>("WithSocket");
  QTest::newRow("a lock and a socket that answers") << true;
  QTest::newRow("a lock alone") << false;
}

void TSingleInstanceTest::APlaceTakenByAnotherUserIsNamed() {
  QFETCH(bool, WithSocket);
  if (::geteuid() != 0) QSKIP("files of another user can be made by root only");
  // A runtime folder others may enter is no private place; the shared
  // folder is sticky and open to all, as /tmp is.
  const QString OpenRuntime = FRoot.filePath("open-runtime");
  const QString Shared = FRoot.filePath("shared");
  for (const QString& Folder : {OpenRuntime, Shared}) QVERIFY(QDir().mkpath(Folder));
  QVERIFY(::chmod(QFile::encodeName(FRoot.path()).constData(), 0755) == 0);
  QVERIFY(::chmod(QFile::encodeName(OpenRuntime).constData(), 0777) == 0);
  QVERIFY(::chmod(QFile::encodeName(Shared).constData(), 01777) == 0);

  QFile::remove(InstanceFile(Shared));
  std::optional<TStrangerSocket> Stranger;
  if (WithSocket) {
    Stranger.emplace(InstanceFile(Shared));
    while (!QFileInfo::exists(InstanceFile(Shared))) QThread::msleep(10);
  }
  // The lock names a live process under the name a running program has.
  const QString LockPath = InstanceFile(Shared) + ".lock";
  QFile Lock(LockPath);
  QVERIFY(Lock.open(QIODevice::WriteOnly));
  const qint64 Holder = Stranger ? Stranger->Process() : QCoreApplication::applicationPid();
  Lock.write(QStringLiteral("%1\n%2\n%3\n")
                 .arg(Holder)
                 .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QSysInfo::machineHostName())
                 .toUtf8());
  Lock.close();
  QVERIFY(::chown(QFile::encodeName(LockPath).constData(), kOtherUser, kOtherUser) == 0);

  QProcessEnvironment Places;
  Places.insert("XDG_RUNTIME_DIR", OpenRuntime);
  Places.insert("TMPDIR", Shared);
  Start(FFirst, Places);
  const QString Said = ErrorOutputNaming(FFirst, LockPath);
  QVERIFY2(Said.contains(LockPath + QStringLiteral(" 属于另一个用户（uid 65534）")), qPrintable(Said));
  QVERIFY(QFile::remove(LockPath));
}

QTEST_MAIN(TSingleInstanceTest)
#include "single_instance_test.moc"
