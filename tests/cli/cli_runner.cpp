#include "cli_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/temp_folder.h"

namespace zindora::testing {

namespace {

std::string ReadWhole(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

}  // namespace

TCliResult RunCli(const std::vector<std::string>& Arguments, const std::string& Input,
                  const std::string& WorkingFolder) {
  // Output goes through files: no pipe can fill up and stall the child.
  TTempFolder Capture;
  const std::string InName = Capture.WriteFile("in", Input);
  const std::string OutName = Capture / "out";
  const std::string ErrName = Capture / "err";
  std::vector<char*> Argv;
  std::string Program = ZINDORA_CLI_PATH;
  Argv.push_back(Program.data());
  std::vector<std::string> Copies = Arguments;
  for (std::string& Argument : Copies) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);

  const pid_t Child = ::fork();
  if (Child < 0) throw std::runtime_error("fork failed");
  if (Child == 0) {
    ::dup2(::open(InName.c_str(), O_RDONLY), STDIN_FILENO);
    ::dup2(::open(OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::dup2(::open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    if (!WorkingFolder.empty() && ::chdir(WorkingFolder.c_str()) != 0) ::_exit(126);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("XDG_CONFIG_HOME", Capture.Path().c_str(), 1);  // no user settings
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
  }
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  TCliResult Result;
  Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  Result.Out = ReadWhole(OutName);
  Result.Err = ReadWhole(ErrName);
  return Result;
}

}  // namespace zindora::testing
