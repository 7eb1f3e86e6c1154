// The signals that end a session under the program (SIGTERM at logout,
// SIGHUP when its terminal goes) as a Qt signal on the user-interface
// thread, so that the program can save what the end would otherwise lose
// before it ends as the signal asked. One instance per process; while it
// lives it owns the handlers of those signals.
//
//   TTerminationSignal Termination;
//   connect(&Termination, &TTerminationSignal::Received, [](int Signal) {
//     SaveWhatWouldBeLost();
//     TTerminationSignal::EndAsSignalled(Signal);
//   });
#pragma once

#include <QObject>

class QSocketNotifier;

namespace zindora::desktop {

class TTerminationSignal : public QObject {
  Q_OBJECT

 public:
  explicit TTerminationSignal(QObject* Parent = nullptr);
  // Gives the signals back to their default handling.
  ~TTerminationSignal() override;
  TTerminationSignal(const TTerminationSignal&) = delete;
  TTerminationSignal& operator=(const TTerminationSignal&) = delete;

  // Ends the process as Signal would have without a handler.
  [[noreturn]] static void EndAsSignalled(int Signal);

 signals:
  void Received(int Signal);

 private:
  QSocketNotifier* FNotifier = nullptr;
};

}  // namespace zindora::desktop
