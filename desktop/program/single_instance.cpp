#include "program/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zindora::desktop {

namespace {

constexpr int kReplyWaitMs = 3000;
constexpr int kConnectPauseMs = 250;
// Ask waits this many pauses for an instance that is still starting.
constexpr int kAskAttempts = 20;
// How long a start waits for the holder of the lock to answer. A first start
// listens moments after it takes the lock; one that has not answered by
// then is stuck, and the user is told so.
constexpr int kStartWaitMs = 30000;

// A folder nobody but this user may enter: their runtime folder, when it is
// a real folder of theirs and closed to others, is one.
bool IsPrivateFolder(const QByteArray& Path) {
  struct stat Info {};
  return !Path.isEmpty() && ::lstat(Path.constData(), &Info) == 0 && S_ISDIR(Info.st_mode) &&
         Info.st_uid == ::getuid() && (Info.st_mode & 077) == 0;
}

// Where the lock and the socket live. The name carries the user: the
// temporary folder is shared, and one user's program must not stop another's.
QString InstancePath(const QString& Name) {
  const QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
  const QString Folder = IsPrivateFolder(Runtime) ? QFile::decodeName(Runtime) : QDir::tempPath();
  return QDir(Folder).filePath(Name + '-' + QString::number(::getuid()));
}

QString OwnedByAnother(const QString& Path, uid_t Owner) {
  return FillText(TextById(kLockOfAnotherUserText), {Path, QString::number(Owner)});
}

// Why what stands at Path is not ours to use, or nothing when it is (or
// nothing stands there). Kind: the file type it must have, 0 for any.
QString Distrust(const QString& Path, mode_t Kind) {
  struct stat Info {};
  if (::lstat(QFile::encodeName(Path).constData(), &Info) != 0) return {};
  if (Info.st_uid != ::getuid()) return OwnedByAnother(Path, Info.st_uid);
  if (Kind != 0 && (Info.st_mode & S_IFMT) != Kind) return FillText(TextById(kNotOurLockText), {Path});
  return {};
}

enum class TAnswer {
  Nobody,     // no socket, or no one listens on it
  Stranger,   // another user's program listens there
  Listening,  // an instance of this user took the request (its reply may come later)
  Replied,
};
struct TSocketAnswer {
  TAnswer Answer = TAnswer::Nobody;
  QString Reply;
  uid_t Peer = 0;
};

// Sends Request to whoever listens at Path, once that is a process of this
// user: another user's is not told anything, nor trusted with an answer.
TSocketAnswer AskSocket(const QString& Path, const QString& Request) {
  QLocalSocket Socket;
  Socket.connectToServer(Path);
  if (!Socket.waitForConnected(kReplyWaitMs)) return {};
  ucred Credentials{};
  socklen_t Length = sizeof Credentials;
  if (::getsockopt(static_cast<int>(Socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &Credentials, &Length) != 0)
    return {};
  if (Credentials.uid != ::getuid()) return {TAnswer::Stranger, {}, Credentials.uid};
  Socket.write((Request + '\n').toUtf8());
  if (!Socket.waitForBytesWritten(kReplyWaitMs)) return {};
  // An instance busy with its start reads the request when it gets to it.
  while (!Socket.canReadLine())
    if (!Socket.waitForReadyRead(kReplyWaitMs)) return {TAnswer::Listening, {}, Credentials.uid};
  return {TAnswer::Replied, QString::fromUtf8(Socket.readLine()).trimmed(), Credentials.uid};
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& Name, QObject* Parent)
    : QObject(Parent), FSocketPath(InstancePath(Name)), FLock(FSocketPath + ".lock") {
  // Held for the whole run, however long: only a dead owner makes it stale.
  FLock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

TSingleInstance::TClaim TSingleInstance::Claim() {
  QElapsedTimer Waiting;
  Waiting.start();
  for (;;) {
    // Looked at before every attempt: Qt would judge another user's lock
    // file by the process it names.
    if (const QString Reason = Distrust(FLock.fileName(), S_IFREG); !Reason.isEmpty()) return Refuse(Reason);
    if (FLock.tryLock(0)) return Listen();
    if (FLock.error() != QLockFile::LockFailedError)
      return Refuse(FillText(TextById(kLockNotMadeText), {FLock.fileName()}));
    const TSocketAnswer Answer = AskSocket(FSocketPath, QStringLiteral("show"));
    if (Answer.Answer == TAnswer::Stranger) return Refuse(OwnedByAnother(FSocketPath, Answer.Peer));
    if (Answer.Answer != TAnswer::Nobody) return TClaim::AnotherRuns;
    // The holder is still starting: it listens in a moment, or ends and
    // leaves the lock to us.
    if (Waiting.elapsed() > kStartWaitMs) {
      qint64 Holder = 0;
      (void)FLock.getLockInfo(&Holder, nullptr, nullptr);
      return Refuse(FillText(TextById(kFirstDoesNotAnswerText), {QString::number(Holder), FLock.fileName()}));
    }
    QThread::msleep(kConnectPauseMs);
  }
}

TSingleInstance::TClaim TSingleInstance::Listen() {
  // Ours alone now: a socket of ours there is a dead instance's. Another
  // user's is left alone, and the lock given up.
  if (const QString Reason = Distrust(FSocketPath, 0); !Reason.isEmpty()) {
    FLock.unlock();
    return Refuse(Reason);
  }
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(FSocketPath);
  // Without the socket the program still runs alone; later starts find the
  // lock held and say that it does not answer.
  if (!FServer->listen(FSocketPath)) qWarning("%s: %s", qPrintable(FSocketPath), qPrintable(FServer->errorString()));
  connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::AnswerConnection);
  return TClaim::First;
}

TSingleInstance::TClaim TSingleInstance::Refuse(const QString& Reason) {
  FRefusal = Reason;
  return TClaim::Refused;
}

void TSingleInstance::AnswerConnection() {
  while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
    connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
    const auto Answer = [this, Socket] {
      while (Socket->canReadLine()) {
        const QString Request = QString::fromUtf8(Socket->readLine()).trimmed();
        if (Request == QLatin1String("show")) emit ShowRequested();
        const QString State = FStateReporter ? FStateReporter() : QString();
        Socket->write((State + '\n').toUtf8());
        Socket->flush();
      }
    };
    connect(Socket, &QLocalSocket::readyRead, Socket, Answer);
    // A request sent before the connection was taken (by a start that
    // came while this one was busy) is waiting already.
    Answer();
  }
}

QString TSingleInstance::Ask(const QString& Name, const QString& Request) {
  const QString Path = InstancePath(Name);
  for (int Attempt = 0; Attempt < kAskAttempts; ++Attempt) {
    const TSocketAnswer Answer = AskSocket(Path, Request);
    if (Answer.Answer == TAnswer::Replied) return Answer.Reply;
    if (Answer.Answer != TAnswer::Nobody) return {};
    QThread::msleep(kConnectPauseMs);
  }
  return {};
}

}  // namespace zindora::desktop
