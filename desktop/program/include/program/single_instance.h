// One running program per user and machine.
//
// The first instance holds a lock file named after the instance name and the
// user ("talbo_kmvq-1000.lock") and listens on a local socket of the same
// name that only the user may reach. Both live in the user's runtime folder
// ($XDG_RUNTIME_DIR) when it is a folder of theirs that nobody else may
// enter; without one, in the temporary folder, which every user shares:
// there a lock file or a socket that another user made is never trusted. A
// lock left by a process that no longer runs is taken over.
//
// A later start finds the lock held, asks the running instance to show its
// main window, and ends without a window of its own. One that comes while
// the first is still starting waits for it to answer: it never removes the
// first one's socket nor runs beside it. When the place is taken by another
// user, or the holder of the lock never answers, the start is refused with
// the reason, which names the path:
//
//   TSingleInstance Instance("talbo_kmvq");
//   switch (Instance.Claim()) {
//     case TSingleInstance::TClaim::AnotherRuns: return 0;
//     case TSingleInstance::TClaim::Refused: Tell(Instance.Refusal()); return 1;
//     case TSingleInstance::TClaim::First: break;
//   }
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

namespace zindora::desktop {

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(const QString& Name, QObject* Parent = nullptr);
  ~TSingleInstance() override;

  enum class TClaim {
    First,        // the lock is ours and the socket listens
    AnotherRuns,  // an instance of this user runs and has been asked to show its main window
    Refused,      // neither: Refusal() says why
  };
  [[nodiscard]] TClaim Claim();
  // Why Claim refused, naming the lock file or socket in the way.
  [[nodiscard]] const QString& Refusal() const { return FRefusal; }

  // The line that answers each request.
  void SetStateReporter(std::function<QString()> Reporter) { FStateReporter = std::move(Reporter); }

  // Sends Request to the running instance of this user and answers its
  // reply, or an empty string when none answered (one that is still
  // starting is waited for a few seconds).
  static QString Ask(const QString& Name, const QString& Request);

 signals:
  void ShowRequested();

 private:
  [[nodiscard]] TClaim Listen();
  [[nodiscard]] TClaim Refuse(const QString& Reason);
  void AnswerConnection();

  QString FSocketPath;
  QLockFile FLock;
  QLocalServer* FServer = nullptr;
  QString FRefusal;
  std::function<QString()> FStateReporter;
};

}  // namespace zindora::desktop
