// Starting programs from the box and waiting for them while the window
// stays alive. While a launched program runs the main window refuses to
// change the box (TMain::RefuseWhenBusy), so nothing is pulled from under
// the program; the refusal also lets the user stop waiting for a program
// that does not end (TMain::StopWaitingForProgram). A program is never
// killed by us: one no longer waited for, or still running when this
// program ends, goes on running.
//
//   if (Answer == TRunAnswer::Run) RunAndWait(Session, Main, {Copy, {}, {}});
#pragma once

#include <QString>
#include <QStringList>

namespace zindora::desktop {
class TBoxSession;
class TMain;
}  // namespace zindora::desktop

namespace zindora::desktop {

struct TLaunch {
  QString Program;
  QStringList Arguments;
  // The terminal emulator that a terminal program runs in, with "-e" and
  // the program's command after it; empty for a program with windows of
  // its own.
  QString Terminal;
  // What is started: the program and its arguments, after the terminal
  // when there is one.
  [[nodiscard]] QStringList Command() const;
  // The command line as a user reads it: each part quoted when spaced.
  [[nodiscard]] QString CommandLine() const;
};

// Text trimmed, and in double quotes when it holds a space and is not
// quoted already.
[[nodiscard]] QString QuoteIfSpaced(const QString& Text);

// Starts Launch and runs the event loop until the process ends or the user
// stops waiting for it, with the main window's launched-program lock on
// meanwhile. The program's standard input is empty; what it prints goes
// where ours goes. False, after telling the user which command failed and
// why, when the process cannot start.
bool RunAndWait(TBoxSession& Session, TMain& Main, const TLaunch& Launch);

}  // namespace zindora::desktop
