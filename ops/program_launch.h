// Starting programs from the box and waiting for them while the window
// stays alive. While a launched program runs the main window refuses to
// change the box (TMain::RefuseWhenBusy), so nothing is pulled from under
// the program.
//
//   if (IsProgramHere(Copy)) RunAndWait(Main, {Copy, {}});
#pragma once

#include <QString>
#include <QStringList>

namespace zindora::app {
class TMain;
}

namespace zindora::ops {

struct TLaunch {
  QString Program;
  QStringList Arguments;
  // The command line as a user reads it: each part quoted when spaced.
  [[nodiscard]] QString CommandLine() const;
};

// Text trimmed, and in double quotes when it holds a space and is not
// quoted already.
[[nodiscard]] QString QuoteIfSpaced(const QString& Text);

// True for a file this system runs itself: an ELF executable or a script
// that starts with "#!".
[[nodiscard]] bool IsProgramHere(const QString& FileName);

// Starts Launch and runs the event loop until the process ends, with the
// main window's launched-program lock on meanwhile. False, after telling the
// user which command failed and why, when the process cannot start.
bool RunAndWait(app::TMain& Main, const TLaunch& Launch);

}  // namespace zindora::ops
