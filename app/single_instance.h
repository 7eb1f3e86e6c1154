// One running program per user and machine.
//
// The first instance holds a lock file named after the instance name in the
// temporary folder and listens on a local socket of the same name. A lock
// left by a process that no longer runs is taken over. A later start finds
// the lock held, asks the running instance to show its main window, and ends
// without a window of its own:
//
//   TSingleInstance Instance("talbo_kmvq");
//   if (!Instance.Claim()) { TSingleInstance::AskToShow("talbo_kmvq"); return 0; }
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

  // Takes the lock and starts listening; false when another instance runs.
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

  QString FName;
  QLockFile FLock;
  QLocalServer* FServer = nullptr;
  std::function<QString()> FStateReporter;
};

}  // namespace zindora::app
