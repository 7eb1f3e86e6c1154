#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace zindora::app {

namespace {

constexpr int kReplyWaitMs = 3000;
// A starting instance holds the lock a moment before it listens.
constexpr int kConnectAttempts = 20;
constexpr int kConnectPauseMs = 250;

}  // namespace

TSingleInstance::TSingleInstance(const QString& Name, QObject* Parent)
    : QObject(Parent), FName(Name), FLock(QDir::temp().filePath(Name + ".lock")) {
  // Held for the whole run, however long: only a dead owner makes it stale.
  FLock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim() {
  if (!FLock.tryLock(0)) return false;
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  // The lock is ours, so a socket file left behind belongs to a dead instance.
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

QString TSingleInstance::Ask(const QString& Name, const QString& Request) {
  QLocalSocket Socket;
  for (int Attempt = 0; Attempt < kConnectAttempts; ++Attempt) {
    Socket.connectToServer(Name);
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
