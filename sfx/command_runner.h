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

// Runs Program with Arguments in Folder and waits for it. Program is a path
// (TCommandProgram decides which file may run), or a name without "/" that
// is looked up on the PATH.
[[nodiscard]] TCommandResult RunCommand(const std::string& Program, const std::vector<std::string>& Arguments,
                                        const std::string& Folder);

// The command as the run question shows it: program and arguments, those
// with blanks in double quotes.
[[nodiscard]] std::string CommandText(const std::string& Program, const std::vector<std::string>& Arguments);

}  // namespace zindora::sfx
