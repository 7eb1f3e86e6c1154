// The end of a session as a Qt signal: SIGTERM and SIGHUP reach the event
// loop instead of ending the process, and the process ends as the signal
// asked once the program has saved what it must.
#include <QSignalSpy>
#include <QtTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program/termination_signal.h"

using zindora::desktop::TTerminationSignal;

namespace {

// The handler of Signal in this process.
void (*HandlerOf(int Signal))(int) {
  struct sigaction Action {};
  ::sigaction(Signal, nullptr, &Action);
  return Action.sa_handler;
}

}  // namespace

class TTerminationSignalTest : public QObject {
  Q_OBJECT

 private slots:
  void TheSignalReachesTheEventLoop_data() {
    QTest::addColumn<int>("Signal");
    QTest::newRow("logout (SIGTERM)") << int{SIGTERM};
    QTest::newRow("terminal gone (SIGHUP)") << int{SIGHUP};
  }

  void TheSignalReachesTheEventLoop() {
    QFETCH(int, Signal);
    {
      const TTerminationSignal Termination;
      QSignalSpy Received(&Termination, &TTerminationSignal::Received);
      QCOMPARE(::raise(Signal), 0);
      QVERIFY(Received.wait());
      QCOMPARE(Received.takeFirst().value(0).toInt(), Signal);
    }
    QVERIFY(HandlerOf(Signal) == SIG_DFL);
  }

  // The process ends as the signal would have ended it, handler or not.
  void TheProcessEndsAsSignalled() {
    const TTerminationSignal Termination;
    const pid_t Child = ::fork();
    if (Child == 0) TTerminationSignal::EndAsSignalled(SIGTERM);
    int Status = 0;
    QCOMPARE(::waitpid(Child, &Status, 0), Child);
    QVERIFY(WIFSIGNALED(Status));
    QCOMPARE(WTERMSIG(Status), SIGTERM);
  }
};

QTEST_MAIN(TTerminationSignalTest)
#include "termination_signal_test.moc"
