/*
 * Starts a program in a forked child with its standard streams redirected, waits for it, and
 * collects its exit code and output. TCapture owns a temporary folder that holds the input, output
 * and error files. StartProgram points the child at those files, and ExecProgram sets the folder
 * and environment before it replaces the child image. ExitCodeOf reaps the child. RunProgram reads
 * the files only after that wait, so they are complete. RunOnTerminal instead drives the child
 * through a pseudo-terminal and answers prompts as they appear.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/temp_folder.h"

namespace zindora::testing {

namespace {

// Output goes through files: no pipe can fill up and stall the child.
struct TCapture {
  // Declared first so it is built before In, Out and Err, which are paths inside it; the files
  // vanish with the capture, so read them while it is alive.
  TTempFolder Folder;
  std::string In, Out, Err;
  explicit TCapture(const std::string& Input)
      : In(Folder.WriteFile("in", Input)), Out(Folder / "out"), Err(Folder / "err") {}
};

// In the child: the working folder, the environment, then the program.
[[noreturn]] void ExecProgram(std::string Program, const std::vector<std::string>& Arguments,
                              const std::string& ConfigFolder, const std::string& WorkingFolder,
                              const TEnvironment& Environment) {
  std::vector<char*> Argv;
  Argv.push_back(Program.data());
  // execv needs mutable char pointers, so the arguments are copied, and Program is taken by value;
  // the pointers stay valid because this frame never returns.
  std::vector<std::string> Copies = Arguments;
  for (std::string& Argument : Copies) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);
  // The codes 126 (no such folder) and 127 (exec failed) reach the caller through ExitCodeOf, as a
  // shell would report them; execv does not search PATH, so Program must be a path.
  if (!WorkingFolder.empty() && ::chdir(WorkingFolder.c_str()) != 0) ::_exit(126);
  ::setenv("LC_ALL", "C", 1);
  ::setenv("XDG_CONFIG_HOME", ConfigFolder.c_str(), 1);  // no user settings
  // Applied last, so a caller's LC_ALL or XDG_CONFIG_HOME overrides the defaults set above.
  for (const auto& [Name, Value] : Environment) ::setenv(Name.c_str(), Value.c_str(), 1);
  ::execv(Argv[0], Argv.data());
  ::_exit(127);
}

pid_t StartProgram(const std::string& Program, const std::vector<std::string>& Arguments, const TCapture& Capture,
                   const std::string& WorkingFolder, const TEnvironment& Environment) {
  // The parent gets the child's pid; the child never leaves the branch below because ExecProgram
  // does not return.
  const pid_t Child = ::fork();
  if (Child < 0) throw std::runtime_error("fork failed");
  if (Child == 0) {
    ::dup2(::open(Capture.In.c_str(), O_RDONLY), STDIN_FILENO);
    ::dup2(::open(Capture.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::dup2(::open(Capture.Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    ExecProgram(Program, Arguments, Capture.Folder.Path().string(), WorkingFolder, Environment);
  }
  return Child;
}

int ExitCodeOf(pid_t Child, long* PeakMemoryKiB = nullptr) {
  int Status = 0;
  rusage Usage{};
  ::wait4(Child, &Status, 0, &Usage);
  // On Linux ru_maxrss is in kilobytes and covers only the child that was just reaped.
  if (PeakMemoryKiB != nullptr) *PeakMemoryKiB = Usage.ru_maxrss;
  // A child killed by SIGKILL (signal 9) is reported as 128 + 9 = 137.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

}  // namespace

TCliResult RunCli(const std::vector<std::string>& Arguments, const std::string& Input, const std::string& WorkingFolder,
                  const TEnvironment& Environment) {
  return RunProgram(ZINDORA_CLI_PATH, Arguments, Input, WorkingFolder, Environment);
}

TCliResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments, const std::string& Input,
                      const std::string& WorkingFolder, const TEnvironment& Environment) {
  const TCapture Capture(Input);
  TCliResult Result;
  // ExitCodeOf blocks until the child has exited, so the output files are read only once they are
  // complete.
  Result.ExitCode =
      ExitCodeOf(StartProgram(Program, Arguments, Capture, WorkingFolder, Environment), &Result.PeakMemoryKiB);
  Result.Out = ReadWholeFile(Capture.Out);
  Result.Err = ReadWholeFile(Capture.Err);
  return Result;
}

TCliResult RunOnTerminal(const std::string& Program, const std::vector<std::string>& Arguments,
                         const std::string& WorkingFolder, const std::vector<std::string>& Typed, bool StreamsElsewhere,
                         const TEnvironment& Environment) {
  const TCapture Capture("");
  int Terminal = -1;
  // The child gets the pseudo-terminal as standard input, output and error and as its controlling
  // terminal; the parent reads and writes the other end through Terminal.
  const pid_t Child = ::forkpty(&Terminal, nullptr, nullptr, nullptr);
  if (Child < 0) throw std::runtime_error("forkpty failed");
  if (Child == 0) {
    if (StreamsElsewhere) {
      // Held open so that the terminal stays until the program ends, however
      // often the program opens and closes /dev/tty.
      (void)::dup(STDIN_FILENO);
      ::dup2(::open(Capture.In.c_str(), O_RDONLY), STDIN_FILENO);
      // One descriptor serves both streams, so their interleaving is preserved in Err.
      const int Streams = ::open(Capture.Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(Streams, STDOUT_FILENO);
      ::dup2(Streams, STDERR_FILENO);
    }
    ExecProgram(Program, Arguments, Capture.Folder.Path().string(), WorkingFolder, Environment);
  }
  TCliResult Result;
  std::size_t NextLine = 0;
  char Buffer[4096];
  for (;;) {
    const ssize_t Read = ::read(Terminal, Buffer, sizeof Buffer);
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) break;  // EIO once the program has ended
    Result.Out.append(Buffer, static_cast<std::size_t>(Read));
    // A chunk that does not end in a space counts as plain output, and reading goes on without
    // typing anything.
    if (Buffer[Read - 1] != ' ') continue;
    const std::string Answer = NextLine < Typed.size() ? Typed[NextLine++] + "\n" : std::string(1, '\x04');
    (void)!::write(Terminal, Answer.data(), Answer.size());
  }
  ::close(Terminal);
  // Peak memory is not measured on a terminal run.
  Result.ExitCode = ExitCodeOf(Child);
  // Without StreamsElsewhere, both streams pass through the terminal and end up in Out, so Err
  // stays empty.
  if (StreamsElsewhere) Result.Err = ReadWholeFile(Capture.Err);
  return Result;
}

int RunCliKilledAfter(const std::vector<std::string>& Arguments, std::chrono::microseconds Delay) {
  const TCapture Capture("");
  // Uses an empty input file, no working folder and no extra variables.
  const pid_t Child = StartProgram(ZINDORA_CLI_PATH, Arguments, Capture, "", {});
  ::usleep(static_cast<useconds_t>(Delay.count()));
  ::kill(Child, SIGKILL);
  // If the tool had already ended, the kill hits an unreaped child and has no effect, so its real
  // exit code comes back.
  return ExitCodeOf(Child);
}

}  // namespace zindora::testing
