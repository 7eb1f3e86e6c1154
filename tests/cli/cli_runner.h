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
};

// Variables set for the tool on top of LC_ALL=C (English messages).
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

TCliResult RunCli(const std::vector<std::string>& Arguments, const std::string& Input = "",
                  const std::string& WorkingFolder = "", const TEnvironment& Environment = {});

// As RunCli, for another program (a self-extracting program the tool made).
TCliResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      const std::string& Input = "", const std::string& WorkingFolder = "",
                      const TEnvironment& Environment = {});

// As RunProgram, with a terminal (a pseudo-terminal) as standard input,
// output and error: Input is typed ahead, line by line, and Out collects all
// the terminal showed, the echoed input included.
TCliResult RunOnTerminal(const std::string& Program, const std::vector<std::string>& Arguments,
                         const std::string& Input, const std::string& WorkingFolder = "",
                         const TEnvironment& Environment = {});

// Starts the tool and kills it with SIGKILL after Delay (unless it ended
// before); returns its exit code, or 128 + 9 when it was killed.
int RunCliKilledAfter(const std::vector<std::string>& Arguments, std::chrono::microseconds Delay);

}  // namespace zindora::testing
