#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace zindora::app {

namespace {

constexpr int kReplyWaitMs = 3000;
// A starting instance holds the lock a moment before it listens.
constexpr int kConnectAttempts = 20;
constexpr int kConnectPauseMs = 250;

// The temporary folder is shared by every user of the machine: each user has
// names of their own there, so one user's program never stops another's.
QString UserKey(const QString& Name) { return Name + '-' + QString::number(::getuid()); }

}  // namespace

TSingleInstance::TSingleInstance(const QString& Name, QObject* Parent)
    : QObject(Parent), FName(UserKey(Name)), FLock(QDir::temp().filePath(FName + ".lock")) {
  // Held for the whole run, however long: only a dead owner makes it stale.
  FLock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim() {
  // A lock that no running instance answers for (a file another user put
  // there, a folder in its place) is no reason to show nothing: the program
  // then runs without one.
  if (!FLock.tryLock(0) && !AskKey(FName, QStringLiteral("show")).isEmpty()) return false;
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  // No instance answers on the name, so a socket file left there is a dead one's.
  QLocalServer::removeServer(FName);
  FServer->listen(FName);
  connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::AnswerConnection);
  return true;
}

void TSingleInstance::AnswerConnection() {
  while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
    connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
    connect(Socket, &QLocalSocket::readyRead, Socket, [this, Socket] {
      while (Socket->canReadLine()) {
        const QString Request = QString::fromUtf8(Socket->readLine()).trimmed();
        if (Request == QLatin1String("show")) emit ShowRequested();
        const QString State = FStateReporter ? FStateReporter() : QString();
        Socket->write((State + '\n').toUtf8());
        Socket->flush();
      }
    });
  }
}

QString TSingleInstance::Ask(const QString& Name, const QString& Request) { return AskKey(UserKey(Name), Request); }

QString TSingleInstance::AskKey(const QString& Key, const QString& Request) {
  QLocalSocket Socket;
  for (int Attempt = 0; Attempt < kConnectAttempts; ++Attempt) {
    Socket.connectToServer(Key);
    if (Socket.waitForConnected(kReplyWaitMs)) break;
    QThread::msleep(kConnectPauseMs);
  }
  if (Socket.state() != QLocalSocket::ConnectedState) return {};
  Socket.write((Request + '\n').toUtf8());
  if (!Socket.waitForBytesWritten(kReplyWaitMs)) return {};
  while (!Socket.canReadLine())
    if (!Socket.waitForReadyRead(kReplyWaitMs)) return {};
  return QString::fromUtf8(Socket.readLine()).trimmed();
}

}  // namespace zindora::app
