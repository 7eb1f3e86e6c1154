#include "open/program_launch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "main_window/main_window.h"
#include "translation/text_lookup.h"

extern char** environ;

namespace zindora::desktop {

namespace {

// How a program is started: standard input empty (a program left waiting
// for input would never end), every signal at its default and none
// blocked, and a session of its own, so that a Ctrl+C in the terminal that
// started us does not end it.
class TSpawnSettings {
 public:
  TSpawnSettings() {
    posix_spawn_file_actions_init(&FActions);
    posix_spawn_file_actions_addopen(&FActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&FAttributes);
    sigset_t Signals;
    sigemptyset(&Signals);
    posix_spawnattr_setsigmask(&FAttributes, &Signals);
    sigfillset(&Signals);
    posix_spawnattr_setsigdefault(&FAttributes, &Signals);
    posix_spawnattr_setflags(&FAttributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~TSpawnSettings() {
    posix_spawnattr_destroy(&FAttributes);
    posix_spawn_file_actions_destroy(&FActions);
  }
  TSpawnSettings(const TSpawnSettings&) = delete;
  TSpawnSettings& operator=(const TSpawnSettings&) = delete;

  // Starts Command (the program first, looked up in PATH unless it holds a
  // slash); 0 and the process id, or the error number.
  int Spawn(const QStringList& Command, pid_t& Pid) const {
    std::vector<QByteArray> Encoded;
    for (const QString& Part : Command) Encoded.push_back(QFile::encodeName(Part));
    std::vector<char*> Arguments;
    for (QByteArray& Part : Encoded) Arguments.push_back(Part.data());
    Arguments.push_back(nullptr);
    return posix_spawnp(&Pid, Arguments[0], &FActions, &FAttributes, Arguments.data(), environ);
  }

 private:
  posix_spawn_file_actions_t FActions;
  posix_spawnattr_t FAttributes;
};

// The end of a started program, seen through its process descriptor. The
// watch belongs to the application, not to one wait: a program no longer
// waited for is still reaped when it ends, and nothing here kills it, also
// not when this program ends first.
class TProgramEnd : public QObject {
 public:
  TProgramEnd(pid_t Pid, int PidFd)
      : QObject(QCoreApplication::instance()), FPid(Pid), FPidFd(PidFd), FNotifier(PidFd, QSocketNotifier::Read) {
    connect(&FNotifier, &QSocketNotifier::activated, this, [this] {
      FNotifier.setEnabled(false);
      ::waitpid(FPid, nullptr, 0);  // it has ended: returns at once
      deleteLater();
    });
  }
  ~TProgramEnd() override { ::close(FPidFd); }
  TProgramEnd(const TProgramEnd&) = delete;
  TProgramEnd& operator=(const TProgramEnd&) = delete;

  [[nodiscard]] const QSocketNotifier& Notifier() const { return FNotifier; }

 private:
  pid_t FPid;
  int FPidFd;
  QSocketNotifier FNotifier;
};

}  // namespace

QStringList TLaunch::Command() const {
  QStringList Parts;
  if (!Terminal.isEmpty()) Parts << Terminal << QStringLiteral("-e");
  return Parts << Program << Arguments;
}

QString TLaunch::CommandLine() const {
  QStringList Parts;
  for (const QString& Part : Command()) Parts << QuoteIfSpaced(Part);
  return Parts.join(u' ');
}

QString QuoteIfSpaced(const QString& Text) {
  const QString Trimmed = Text.trimmed();
  const bool Quoted = Trimmed.size() >= 2 && Trimmed.startsWith(u'"') && Trimmed.endsWith(u'"');
  if (!Trimmed.contains(u' ') || Quoted) return Trimmed;
  return u'"' + Trimmed + u'"';
}

bool RunAndWait(TBoxSession& Session, TMain& Main, const TLaunch& Launch) {
  pid_t Pid = 0;
  if (const int Error = TSpawnSettings().Spawn(Launch.Command(), Pid); Error != 0) {
    QMessageBox::warning(&Main, NoteCaption(),
                         QStringLiteral("%1\n%2").arg(Launch.CommandLine(), qt_error_string(Error)));
    return false;
  }
  // Without a process descriptor (kernels before 5.3) the end cannot be
  // watched: the box is not held for the program.
  // Called directly: the C library's header declares it without C linkage.
  const int PidFd = static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
  if (PidFd < 0) return true;
  const auto* End = new TProgramEnd(Pid, PidFd);
  QEventLoop Running;
  QObject::connect(&End->Notifier(), &QSocketNotifier::activated, &Running, &QEventLoop::quit);
  QObject::connect(&Main, &TMain::StopWaitingForProgram, &Running, &QEventLoop::quit);
  Session.SetLaunchedProgramRunning(true);
  Running.exec();
  Session.SetLaunchedProgramRunning(false);
  return true;
}

}  // namespace zindora::desktop
