/*
 * Turns a tag's command into a child process and waits for it. SplitArguments breaks the argument
 * text into words, CommandText joins program and words back into text for display, and RunCommand
 * passes them as they are to posix_spawnp, with a spawn action that first enters Folder.
 * TSpawnActions destroys the spawn file actions on every return path. The result separates a
 * process that never started (Started false, Error set) from one that did; a wait that fails after
 * the start still counts as started.
 */
#include "sfx/command_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zindora::sfx {

namespace {

class TSpawnActions {
 public:
  TSpawnActions() { ::posix_spawn_file_actions_init(&FActions); }
  ~TSpawnActions() { ::posix_spawn_file_actions_destroy(&FActions); }
  TSpawnActions(const TSpawnActions&) = delete;
  TSpawnActions& operator=(const TSpawnActions&) = delete;

  [[nodiscard]] posix_spawn_file_actions_t* Get() { return &FActions; }

 private:
  posix_spawn_file_actions_t FActions{};
};

}  // namespace

// A quote flips quoting and marks an argument as begun even with nothing inside, so "" yields one
// empty argument. Example: a "b c" d gives a, b c and d; x"y z" gives xy z. An unclosed quote runs
// to the end of the text.
std::vector<std::string> SplitArguments(const std::string& Arguments) {
  std::vector<std::string> Result;
  std::string Current;
  bool InArgument = false;
  bool Quoted = false;
  for (const char Character : Arguments) {
    if (Character == '"') {
      Quoted = !Quoted;
      InArgument = true;
    } else if ((Character == ' ' || Character == '\t') && !Quoted) {
      if (InArgument) Result.push_back(std::move(Current));
      Current.clear();
      InArgument = false;
    } else {
      Current += Character;
      InArgument = true;
    }
  }
  if (InArgument) Result.push_back(std::move(Current));
  return Result;
}

std::string CommandText(const std::string& Program, const std::vector<std::string>& Arguments) {
  const auto Quoted = [](const std::string& Word) {
    // Empty words are quoted too, so an empty argument still shows as "" in the command text.
    return Word.empty() || Word.find_first_of(" \t") != std::string::npos ? '"' + Word + '"' : Word;
  };
  std::string Text = Quoted(Program);
  for (const std::string& Argument : Arguments) Text += ' ' + Quoted(Argument);
  return Text;
}

TCommandResult RunCommand(const std::string& Program, const std::vector<std::string>& Arguments,
                          const std::string& Folder) {
  std::vector<std::string> Texts{Program};
  Texts.insert(Texts.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Argv;
  // Argv points into Texts, so Texts must live until the spawn; data() gives the non-const char*
  // that the argv array needs.
  for (std::string& Text : Texts) Argv.push_back(Text.data());
  Argv.push_back(nullptr);

  TSpawnActions Actions;
  // The posix_spawn calls return the error number instead of setting errno, hence strerror(Error).
  if (const int Error = ::posix_spawn_file_actions_addchdir_np(Actions.Get(), Folder.c_str()); Error != 0)
    return {false, 0, std::strerror(Error)};
  pid_t Child = 0;
  if (const int Error = ::posix_spawnp(&Child, Program.c_str(), Actions.Get(), nullptr, Argv.data(), environ);
      Error != 0)
    return {false, 0, std::strerror(Error)};
  int Status = 0;
  // waitpid is retried when a signal such as SIGINT interrupts it; the child is already running
  // then, so any other failure reports Started as true.
  while (::waitpid(Child, &Status, 0) < 0) {
    if (errno != EINTR) return {true, 0, std::strerror(errno)};
  }
  // A child ended by a signal gets 128 plus the signal's number, as shells report it: SIGTERM (15)
  // gives 143.
  return {true, WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status), {}};
}

}  // namespace zindora::sfx
