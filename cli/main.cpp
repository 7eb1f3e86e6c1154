// zindora-cli: the command-line front end of the archive engine.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>

#include "engine/version.h"
#include "terminal_dialogs.h"

namespace {

// Exit codes shared with the archivers people already script.
constexpr int kExitBadCommandLine = 7;

}  // namespace

int main(int argc, char** argv) {
  zindora::cli::TTerminalDialogs Dialogs(::isatty(STDIN_FILENO) != 0);
  zindora::SetDialogHandler(&Dialogs);
  CLI::App App{"zindora-cli - the Zindora compression box on the command line", "zindora-cli"};
  App.set_version_flag("--version", std::string("zindora-cli ") + zindora::ZindoraVersion());
  App.require_subcommand(0);
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& Error) {
    const int Code = App.exit(Error);
    return Code == 0 ? 0 : kExitBadCommandLine;
  }
  std::cout << App.help();
  return 0;
}
