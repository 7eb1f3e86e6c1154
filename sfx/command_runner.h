// Runs the command a self-extracting program's tag names once its files are
// extracted. Running it is the program's job (its maker put it there), so the
// only care taken is in how: the program and its arguments go to the new
// process as they are, never through a shell, so no text in them is ever
// interpreted as shell syntax.
#pragma once

#include <string>
#include <vector>

namespace zindora::sfx {

// Arguments split as a Windows command line is: blanks separate them, double
// quotes group blanks into one (the quotes are dropped).
[[nodiscard]] std::vector<std::string> SplitArguments(const std::string& Arguments);

struct TCommandResult {
  bool Started = false;
  int ExitStatus = 0;  // 128 + the signal for a program ended by one
  std::string Error;   // why it did not start
};

// Runs Program with Arguments in Folder and waits for it. A Program without
// "/" names a file in Folder when one is there, else a program on the PATH;
// a relative path with "/" counts from Folder.
[[nodiscard]] TCommandResult RunCommand(std::string Program, const std::vector<std::string>& Arguments,
                                        const std::string& Folder);

}  // namespace zindora::sfx
