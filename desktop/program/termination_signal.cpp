/*
 * Turns SIGTERM and SIGHUP into the Received Qt signal through a socket pair. The handler writes
 * the signal number as one byte into one end. A socket notifier on the other end reads it inside
 * the event loop and emits Received. The pair is global because a signal handler cannot reach an
 * object.
 */
#include "program/termination_signal.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace zindora::desktop {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// A handler may only write: it hands the signal to the event loop.
int GSignalPipe[2] = {-1, -1};

// Only write is called here, and errno is saved and restored, so code interrupted by the signal
// still sees its own errno.
void HandOver(int Signal) {
  const int SavedErrno = errno;
  const char Byte = static_cast<char>(Signal);
  (void)!::write(GSignalPipe[1], &Byte, 1);
  errno = SavedErrno;
}

void SetHandler(int Signal, void (*Handler)(int)) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  ::sigemptyset(&Action.sa_mask);
  // SA_RESTART makes system calls interrupted by the signal resume instead of failing with EINTR.
  Action.sa_flags = SA_RESTART;
  ::sigaction(Signal, &Action, nullptr);
}

}  // namespace

TTerminationSignal::TTerminationSignal(QObject* Parent) : QObject(Parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, GSignalPipe) != 0)
    throw std::runtime_error("Cannot watch for the end of the session");
  FNotifier = new QSocketNotifier(GSignalPipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    char Byte = 0;
    while (::read(GSignalPipe[0], &Byte, 1) == 1) emit Received(static_cast<unsigned char>(Byte));
  });
  for (const int Signal : kSignals) SetHandler(Signal, HandOver);
}

TTerminationSignal::~TTerminationSignal() {
  // Handlers return to their default before the sockets close, so a late signal never writes to a
  // closed handle.
  for (const int Signal : kSignals) SetHandler(Signal, SIG_DFL);
  delete FNotifier;
  for (int& Handle : GSignalPipe) {
    ::close(Handle);
    Handle = -1;
  }
}

void TTerminationSignal::EndAsSignalled(int Signal) {
  SetHandler(Signal, SIG_DFL);
  ::raise(Signal);
  // The exit status follows the shell convention for a death by signal: SIGTERM (15) gives 143.
  std::_Exit(128 + Signal);  // the signal was blocked
}

}  // namespace zindora::desktop
