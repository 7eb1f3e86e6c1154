// Runs the real zindora-cli with arguments and standard input, in a folder,
// and collects its exit code and output.
#pragma once

#include <string>
#include <vector>

namespace zindora::testing {

struct TCliResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

TCliResult RunCli(const std::vector<std::string>& Arguments, const std::string& Input = "",
                  const std::string& WorkingFolder = "");

}  // namespace zindora::testing
