/*
 * Starts another program and waits for it. The wait runs a nested event loop, so the interface
 * stays live, and the main window is told that a launched program is running. The file also builds
 * quoted command lines for messages and recognizes programs by their first bytes.
 */
#include "ops/program_launch.h"

#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProcess>

#include "app/main_window.h"

namespace zindora::ops {

QString TLaunch::CommandLine() const {
  QStringList Parts{QuoteIfSpaced(Program)};
  for (const QString& Argument : Arguments) Parts << QuoteIfSpaced(Argument);
  return Parts.join(u' ');
}

QString QuoteIfSpaced(const QString& Text) {
  const QString Trimmed = Text.trimmed();
  const bool Quoted = Trimmed.size() >= 2 && Trimmed.startsWith(u'"') && Trimmed.endsWith(u'"');
  // Trimmed first: "a b" becomes "\"a b\"", and text already in quotes or without spaces stays as
  // it is.
  if (!Trimmed.contains(u' ') || Quoted) return Trimmed;
  return u'"' + Trimmed + u'"';
}

bool IsProgramHere(const QString& FileName) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly)) return false;
  const QByteArray Start = File.read(4);
  // An ELF header or a script's "#!" line marks a program; a file shorter than that matches
  // neither.
  return Start == QByteArrayLiteral("\x7f" "ELF") || Start.startsWith("#!");
}

bool RunAndWait(app::TMain& Main, const TLaunch& Launch) {
  QProcess Process;
  Process.setProgram(Launch.Program);
  Process.setArguments(Launch.Arguments);
  // What the program prints goes where ours goes, not into a buffer that
  // grows while nobody reads it.
  Process.setProcessChannelMode(QProcess::ForwardedChannels);
  QEventLoop Running;
  // Connected before the start, so a program that ends at once still ends the loop.
  QObject::connect(&Process, &QProcess::finished, &Running, &QEventLoop::quit);
  Process.start();
  // Waits with no time limit; a program that cannot start is reported with its command line and
  // the cause.
  if (!Process.waitForStarted(-1)) {
    QMessageBox::warning(&Main, QStringLiteral("提示"),
                         QStringLiteral("%1\n%2").arg(Launch.CommandLine(), Process.errorString()));
    return false;
  }
  Main.SetLaunchedProgramRunning(true);
  // The flag is on only during the nested loop, which ends when the process finishes.
  Running.exec();
  Main.SetLaunchedProgramRunning(false);
  return true;
}

}  // namespace zindora::ops
