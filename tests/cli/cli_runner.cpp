#include "cli_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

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
  std::vector<std::string> Copies = Arguments;
  for (std::string& Argument : Copies) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);
  if (!WorkingFolder.empty() && ::chdir(WorkingFolder.c_str()) != 0) ::_exit(126);
  ::setenv("LC_ALL", "C", 1);
  ::setenv("XDG_CONFIG_HOME", ConfigFolder.c_str(), 1);  // no user settings
  for (const auto& [Name, Value] : Environment) ::setenv(Name.c_str(), Value.c_str(), 1);
  ::execv(Argv[0], Argv.data());
  ::_exit(127);
}

pid_t StartProgram(const std::string& Program, const std::vector<std::string>& Arguments, const TCapture& Capture,
                   const std::string& WorkingFolder, const TEnvironment& Environment) {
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

int ExitCodeOf(pid_t Child) {
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

}  // namespace

TCliResult RunCli(const std::vector<std::string>& Arguments, const std::string& Input,
                  const std::string& WorkingFolder, const TEnvironment& Environment) {
  return RunProgram(ZINDORA_CLI_PATH, Arguments, Input, WorkingFolder, Environment);
}

TCliResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      const std::string& Input, const std::string& WorkingFolder, const TEnvironment& Environment) {
  const TCapture Capture(Input);
  TCliResult Result;
  Result.ExitCode = ExitCodeOf(StartProgram(Program, Arguments, Capture, WorkingFolder, Environment));
  Result.Out = ReadWholeFile(Capture.Out);
  Result.Err = ReadWholeFile(Capture.Err);
  return Result;
}

TCliResult RunOnTerminal(const std::string& Program, const std::vector<std::string>& Arguments,
                         const std::string& Input, const std::string& WorkingFolder, const TEnvironment& Environment) {
  const TTempFolder ConfigFolder;
  int Terminal = -1;
  const pid_t Child = ::forkpty(&Terminal, nullptr, nullptr, nullptr);
  if (Child < 0) throw std::runtime_error("forkpty failed");
  if (Child == 0) ExecProgram(Program, Arguments, ConfigFolder.Path().string(), WorkingFolder, Environment);
  // The terminal keeps typed lines until the program reads them.
  if (::write(Terminal, Input.data(), Input.size()) != static_cast<ssize_t>(Input.size()))
    throw std::runtime_error("typing into the terminal failed");
  TCliResult Result;
  char Buffer[4096];
  // Read until the program is gone (the terminal then answers EIO).
  for (ssize_t Got; (Got = ::read(Terminal, Buffer, sizeof Buffer)) > 0 || (Got < 0 && errno == EINTR);)
    if (Got > 0) Result.Out.append(Buffer, static_cast<std::size_t>(Got));
  ::close(Terminal);
  Result.ExitCode = ExitCodeOf(Child);
  return Result;
}

int RunCliKilledAfter(const std::vector<std::string>& Arguments, std::chrono::microseconds Delay) {
  const TCapture Capture("");
  const pid_t Child = StartProgram(ZINDORA_CLI_PATH, Arguments, Capture, "", {});
  ::usleep(static_cast<useconds_t>(Delay.count()));
  ::kill(Child, SIGKILL);
  return ExitCodeOf(Child);
}

}  // namespace zindora::testing
