// zindora-sfx: the self-extractor. A self-extracting program is this
// program with its tag and an archive appended; run, it extracts that archive
// as its tag says.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <clocale>
#include <filesystem>
#include <iostream>

#include "engine/version.h"
#include "sfx/self_extractor.h"
#include "support/system_error.h"
#include "support/temp_files.h"
#include "terminal/terminal_dialogs.h"

int main(int argc, char** argv) {
  // Takes the locale from the environment, so character handling follows the user's settings.
  std::setlocale(LC_ALL, "");
  zindora::FailWritesPastFileSizeLimit();
  // Decrypted inner archives that a killed run left behind.
  zindora::RemoveStaleTempFolders();
  zindora::sfx::TRunOptions Options;
  // Interactive decides whether questions are asked at all, and whether a key comes from a dialog
  // or as one line read from standard input.
  Options.Interactive = ::isatty(STDIN_FILENO) != 0;
  CLI::App App{
      "Extracts the files this program carries.\n\n"
      "On a terminal it asks what its settings let you choose, offering their values as defaults;\n"
      "without a terminal, or with --yes, it takes the defaults. Folder placeholders: <TD> a new\n"
      "folder of this run in the temporary folder that only you can enter, <WD> ~/.config,\n"
      "<SD> ~/.local/lib, <PF> ~/.local/opt, <AD> the folder the files went to.",
      std::filesystem::path(argv[0]).filename().string()};
  App.set_version_flag("--version", std::string("zindora-sfx ") + zindora::ZindoraVersion());
  App.add_flag("-y,--yes", Options.AssumeYes, "take every default without asking; overwrite when asked to confirm");
  App.add_option("-o,--output", Options.Destination, "extract into this folder");
  App.add_flag("--no-run", Options.NoRun,
               "do not run the program's command (in a script only where its settings allow that)");
  App.add_flag("--raw-key", Options.RawKey, "use keys as typed, without the box's suffix for short keys");
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& Error) {
    // App.exit prints the help, the version or the parse error; it returns 0 for --help and
    // --version, so those end with kExitOk and real errors with kExitBadCommandLine.
    const int Code = App.exit(Error);
    return Code == 0 ? zindora::sfx::kExitOk : zindora::sfx::kExitBadCommandLine;
  }

  std::error_code Failure;
  // /proc/self/exe names the running program's file whatever argv[0] says. The archive is read
  // from that file, so the run cannot go on without it.
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe", Failure);
  if (Failure) {
    std::cerr << "zindora-sfx: cannot find its own program file: " << Failure.message() << '\n';
    return zindora::sfx::kExitFatal;
  }
  zindora::terminal::TTerminalDialogs Dialogs(Options.Interactive);
  // The handler is cleared again before Dialogs is destroyed at the end of main, so it is not left
  // pointing at that object.
  zindora::SetDialogHandler(&Dialogs);
  const int Code = zindora::sfx::RunSelfExtractor(Self.string(), Options);
  zindora::SetDialogHandler(nullptr);
  return Code;
}
