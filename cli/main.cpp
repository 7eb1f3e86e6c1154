// zindora-cli: the command-line front end of the archive engine.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <clocale>
#include <functional>
#include <map>

#include "cli/commands.h"
#include "engine/version.h"
#include "support/system_error.h"
#include "support/temp_files.h"
#include "terminal/terminal_dialogs.h"

namespace {

using namespace zindora::cli;

// Accepted words for --level and --paths; CLI::IsMember rejects any other word at parse time, so a
// value given on the command line is always one of these.
const std::vector<std::string> kLevelNames = {"max", "normal", "fast", "superfast", "none"};
const std::vector<std::string> kPathStorageNames = {"none", "whole", "relative"};
// Maps --flush words to policies; the same map serves as the IsMember check, so only its keys pass
// and the at() lookup in the option's callback finds each name that gets that far.
const std::map<std::string, zindora::TFlushPolicy> kFlushPolicies = {{"none", zindora::fpNone},
                                                                     {"operation", zindora::fpOperation},
                                                                     {"interval", zindora::fpInterval},
                                                                     {"file", zindora::fpEveryFile}};
// The six overwrite words shared by x, e and sfx; RestoreActionFor in the extract command looks a
// word up with at() in its own table, so both lists must keep the same names.
const std::vector<std::string> kOverwriteNames = {"ask", "always", "skip", "update", "existing", "update-existing"};

// Registers a read-only command with its required archive argument; --json is added only when
// WithJson is set, and the three callers below all pass true.
CLI::App* AddReadCommand(CLI::App& App, const char* Name, const char* Description, TReadCommand& Command,
                         bool WithJson) {
  CLI::App* Sub = App.add_subcommand(Name, Description);
  Sub->add_option("ARCHIVE", Command.Archive, "the archive")->required();
  if (WithJson) Sub->add_flag("--json", Command.Json, "print JSON for scripts");
  return Sub;
}

// Builds both x and e, each bound to its own TExtractCommand; what sets them apart is the
// WithFolders field the caller sets before parsing.
CLI::App* AddExtractCommand(CLI::App& App, const char* Name, const char* Description, TExtractCommand& Command) {
  CLI::App* Sub = App.add_subcommand(Name, Description);
  Sub->add_option("ARCHIVE", Command.Archive, "the archive")->required();
  Sub->add_option("PATTERN", Command.Patterns, "entries to extract (wildcards; a folder takes its contents)");
  Sub->add_option("-o,--output", Command.Destination, "destination folder (default: the current folder)");
  Sub->add_option("--overwrite", Command.Overwrite,
                  "existing files: ask, always, skip, update, existing, update-existing")
      ->check(CLI::IsMember(kOverwriteNames));
  // -y matters only when --overwrite is absent: RestoreActionFor takes an explicit --overwrite
  // word first.
  Sub->add_flag("-y,--yes", Command.AssumeYes, "overwrite existing files without asking");
  return Sub;
}

}  // namespace

int main(int argc, char** argv) {
  // The empty locale name takes the locale from the environment instead of the default C locale.
  std::setlocale(LC_ALL, "");
  zindora::FailWritesPastFileSizeLimit();
  // Plaintext copies that a crashed or killed run left behind.
  zindora::RemoveStaleTempFolders();
  TSessionSettings Settings;
  // Only standard input decides: when it is redirected, extract skips existing files instead of
  // asking, and the same flag goes to the dialogs.
  Settings.Interactive = ::isatty(STDIN_FILENO) != 0;
  zindora::terminal::TTerminalDialogs Dialogs(Settings.Interactive);
  // Dialogs lives until main returns, so the handler pointer stays valid through whichever command
  // runs.
  zindora::SetDialogHandler(&Dialogs);

  CLI::App App{
      "zindora-cli - the Zindora compression box on the command line\n\n"
      "Keys are asked on the terminal; without a terminal a key is read as one line of standard input,\n"
      "which serves every question of the command. The options below may also follow the command.",
      "zindora-cli"};
  // --version ends parsing with a CLI11 exception whose exit code is 0, handled below like --help.
  App.set_version_flag("--version", std::string("zindora-cli ") + zindora::ZindoraVersion());
  // These global options fill Settings, which is handed to whichever command runs.
  App.add_flag("--raw-key", Settings.RawKey, "use keys as typed, without the box's suffix for short keys");
  App.add_flag("-p,--ask-key", Settings.AskKeyOnTerminal,
               "ask for keys on the terminal, also when standard input is not one");
  App.add_option("--key-file", Settings.KeyFile,
                 "read the key from the first line of this file (which only its owner may read)")
      ->type_name("FILE");
  App.add_flag("-q,--quiet", Settings.Quiet, "no per-file messages");
  // A --threads value outside 1 to 64 fails parsing with a usage error.
  App.add_option("--threads", Settings.Threads, "worker threads for compressing and checking (default: one per core)")
      ->check(CLI::Range(1, 64));
  // A callback rather than a bound field: the word becomes a TFlushPolicy as it is parsed, after
  // the IsMember check below has passed it.
  App.add_option_function<std::string>(
         "--flush", [&](const std::string& Name) { Settings.Flush = kFlushPolicies.at(Name); },
         "when a changed archive is pushed to the drive: none, operation (at the end), interval (also once a "
         "second; the default), file (after every file)")
      ->check(CLI::IsMember(kFlushPolicies));
  // At most one command word is taken; with none, main prints the help after parsing.
  App.require_subcommand(0, 1);
  // The options above are accepted after the command word too ("x box.diz -q"):
  // what a command does not know falls through to them.
  App.fallthrough();

  TAddCommand Add;
  CLI::App* AddSub = App.add_subcommand("a", "add files and folders (creates the archive when missing)");
  AddSub->add_option("ARCHIVE", Add.Archive, "the archive")->required();
  AddSub->add_option("PATH", Add.Paths, "files and folders to add")->required();
  AddSub->add_option("--level", Add.Level, "compression: max, normal, fast, superfast, none")
      ->check(CLI::IsMember(kLevelNames));
  AddSub->add_option("--paths", Add.PathStorage, "stored paths: none, whole, relative")
      ->check(CLI::IsMember(kPathStorageNames));
  // A leading "!" makes CLI11 store false when the flag is given, so these three fields keep their
  // defaults unless the --no- form appears.
  AddSub->add_flag("!--no-include-dir", Add.IncludeStartingDirectory,
                   "store names relative to an added folder, without its own name");
  AddSub->add_flag("!--no-recurse", Add.Recurse, "do not descend into subfolders");
  AddSub->add_flag("!--no-empty-folders", Add.EmptyFolders, "do not store empty folders");
  AddSub->add_option("--filter", Add.Filter, "only files matching this mask");
  AddSub->add_flag("--encrypt", Add.Encrypt, "encrypt every added file");
  AddSub->add_flag("--crypt-archive", Add.CryptArchive, "create the archive encrypted");
  AddSub->add_flag("--solid", Add.Solid, "create a solid archive");
  AddSub->add_option("--block-size", Add.BlockSize, "block size of a new archive (at least 1024)");
  AddSub->add_option("--comment", Add.Comment, "comment of a new archive");
  AddSub->add_flag("-v,--verbose", Add.ReportAdded,
                   "print \"added NAME\" on standard output as soon as each file is stored in the archive");
  // The size suffix is converted before the range check, so "4m" becomes 4194304 and is then
  // checked against 1 and INT32_MAX; false in AsSizeValue selects 1024-based units.
  AddSub
      ->add_option("--volume-size", Add.VolumeSize,
                   "split the archive into segment files of at most this size (k, m, g: 1024 based)")
      ->transform(CLI::AsSizeValue(false))
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{INT32_MAX}));

  TExtractCommand Extract;
  CLI::App* ExtractSub = AddExtractCommand(App, "x", "extract with stored folders", Extract);
  TExtractCommand ExtractFlat;
  // Set before parsing; RunExtract passes WithFolders as the oRestorePath option, so e writes
  // files without their stored folders.
  ExtractFlat.WithFolders = false;
  CLI::App* ExtractFlatSub = AddExtractCommand(App, "e", "extract without folders", ExtractFlat);

  TReadCommand List, Test, Info;
  CLI::App* ListSub = AddReadCommand(App, "l", "list the entries", List, true);
  CLI::App* TestSub = AddReadCommand(App, "t", "check the integrity of every file", Test, true);
  CLI::App* InfoSub = AddReadCommand(App, "info", "show the header and totals", Info, true);

  TDeleteCommand Delete;
  CLI::App* DeleteSub = App.add_subcommand("d", "delete entries");
  DeleteSub->add_option("ARCHIVE", Delete.Archive, "the archive")->required();
  // Delete requires at least one pattern, while x and e accept none.
  DeleteSub->add_option("PATTERN", Delete.Patterns, "entries to delete (a folder takes its contents)")->required();

  TCommentCommand Comment;
  CLI::App* CommentSub = App.add_subcommand("c", "set the comment of an empty archive");
  CommentSub->add_option("ARCHIVE", Comment.Archive, "the archive")->required();
  CommentSub->add_option("TEXT", Comment.Text, "the comment")->required();

  TSfxCommand Sfx;
  CLI::App* SfxSub = App.add_subcommand("sfx", "make ARCHIVE.exe, a program that extracts the archive when run");
  SfxSub->add_option("ARCHIVE", Sfx.Archive, "the archive")->required();
  SfxSub->add_option("--caption", Sfx.Caption, "title the program shows");
  SfxSub->add_option("--run", Sfx.Run, "program to run after extraction (<AD> = the folder extracted to)");
  SfxSub->add_option("--args", Sfx.Args, "its arguments");
  SfxSub->add_option("--folder", Sfx.Folder, "default folder to extract to; <TD> <WD> <SD> <PF> (default <TD>)");
  SfxSub
      ->add_option("--overwrite", Sfx.Overwrite, "existing files: ask, always, skip, update, existing, update-existing")
      ->check(CLI::IsMember(kOverwriteNames));
  SfxSub->add_flag("--all-files", Sfx.AllFiles, "extract every file without offering a choice");
  SfxSub->add_flag("--fixed-overwrite", Sfx.FixedOverwrite, "do not let the user change the overwrite mode");
  SfxSub->add_flag("--must-run", Sfx.MustRun, "do not let the user decline the program");

  TRepairCommand Repair;
  CLI::App* RepairSub =
      App.add_subcommand("repair", "copy what can be saved of a damaged archive into a new archive OUT");
  RepairSub->add_option("DAMAGED", Repair.Damaged, "the damaged archive (any of its segment files)")->required();
  RepairSub->add_option("OUT", Repair.Out, "the new archive (must not exist)")->required();
  RepairSub->add_flag("--json", Repair.Json, "print JSON for scripts");

  // CLI::ParseError covers both real errors and the help and version requests; App.exit prints the
  // message or text and returns 0 for help and version, which become kExitOk, while any other code
  // becomes kExitBadCommandLine.
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& Error) {
    const int Code = App.exit(Error);
    return Code == 0 ? kExitOk : kExitBadCommandLine;
  }

  // Each lambda captures its command struct by reference, so it reads what parse filled in; the
  // table is scanned in order and the first parsed command runs, its result becoming the process's
  // exit code.
  const std::vector<std::pair<CLI::App*, std::function<int()>>> Commands = {
      {AddSub, [&] { return RunAdd(Add, Settings); }},
      {ExtractSub, [&] { return RunExtract(Extract, Settings); }},
      {ExtractFlatSub, [&] { return RunExtract(ExtractFlat, Settings); }},
      {ListSub, [&] { return RunList(List, Settings); }},
      {TestSub, [&] { return RunTest(Test, Settings); }},
      {InfoSub, [&] { return RunInfo(Info, Settings); }},
      {DeleteSub, [&] { return RunDelete(Delete, Settings); }},
      {CommentSub, [&] { return RunComment(Comment, Settings); }},
      {SfxSub, [&] { return RunSfx(Sfx, Settings); }},
      {RepairSub, [&] { return RunRepair(Repair, Settings); }},
  };
  for (const auto& [Sub, Run] : Commands)
    if (Sub->parsed()) return Run();
  // No command word was given: the help goes to standard output and the run counts as a success.
  std::cout << App.help();
  return kExitOk;
}
