// One running program per user and machine.
//
// The first instance holds a lock file named after the instance name and the
// user in the temporary folder ("talbo_kmvq-1000.lock") and listens on a
// local socket of the same name that only the user may reach. A lock left by
// a process that no longer runs is taken over, and so is one that no running
// instance answers for. A later start finds the lock held, asks the running
// instance to show its main window, and ends without a window of its own:
//
//   TSingleInstance Instance("talbo_kmvq");
//   if (!Instance.Claim()) return 0;
//   QObject::connect(&Instance, &TSingleInstance::ShowRequested, ...);
//
// The socket speaks lines. "show" asks for the main window; every request,
// "state" included, is answered with the line that StateReporter returns
// (the program answers "main=hidden floating=visible" and the like, which is
// also how its tests see windows of a running program).
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace zindora::app {

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(const QString& Name, QObject* Parent = nullptr);
  ~TSingleInstance() override;

  // Takes the lock and starts listening. False when another instance holds
  // the lock and answers: it has been asked to show its main window.
  [[nodiscard]] bool Claim();

  // The line that answers each request.
  void SetStateReporter(std::function<QString()> Reporter) { FStateReporter = std::move(Reporter); }

  // Sends Request to the running instance and answers its reply, or an empty
  // string when no instance answered (one that is still starting is waited
  // for a few seconds).
  static QString Ask(const QString& Name, const QString& Request);

 signals:
  void ShowRequested();

 private:
  void AnswerConnection();
  // Ask, on the socket's full name.
  static QString AskKey(const QString& Key, const QString& Request);

  QString FName;
  QLockFile FLock;
  QLocalServer* FServer = nullptr;
  std::function<QString()> FStateReporter;
};

}  // namespace zindora::app
