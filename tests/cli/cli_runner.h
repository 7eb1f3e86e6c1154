// Runs the real zindora-cli (or another program) with arguments and standard
// input, in a folder, and collects its exit code and output.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zindora::testing {

struct TCliResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
  long PeakMemoryKiB = 0;  // the program's largest resident set
};

// Variables set for the tool on top of LC_ALL=C (English messages).
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

TCliResult RunCli(const std::vector<std::string>& Arguments, const std::string& Input = "",
                  const std::string& WorkingFolder = "", const TEnvironment& Environment = {});

// As RunCli, for another program (a self-extracting program the tool made).
TCliResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      const std::string& Input = "", const std::string& WorkingFolder = "",
                      const TEnvironment& Environment = {});

// As RunProgram, on a pseudo-terminal that is the program's controlling
// terminal, as for a user at a console. Each time the program waits at a
// question (its output stops after a space) the next line of Typed is typed,
// or Ctrl+D once they are used up. Out holds everything the terminal showed.
// With StreamsElsewhere standard input is empty and standard output and
// error go to Err; only what the program writes to /dev/tty itself shows.
TCliResult RunOnTerminal(const std::string& Program, const std::vector<std::string>& Arguments,
                         const std::string& WorkingFolder = "", const std::vector<std::string>& Typed = {},
                         bool StreamsElsewhere = false, const TEnvironment& Environment = {});

// Starts the tool and kills it with SIGKILL after Delay (unless it ended
// before); returns its exit code, or 128 + 9 when it was killed.
int RunCliKilledAfter(const std::vector<std::string>& Arguments, std::chrono::microseconds Delay);

}  // namespace zindora::testing
