#include <filesystem>
#include <map>

#include "commands.h"
#include "entry_patterns.h"
#include "support/native_path.h"

namespace zindora::cli {

namespace {

const std::map<std::string, TRestoreAction> kRestoreActions = {
    {"ask", raAsk},     {"always", raOverwrite},         {"skip", raSkip},
    {"update", raUpdate}, {"existing", raExistingOnly}, {"update-existing", raUpdateExisting}};

// Without a terminal nobody can answer: existing files are skipped (with a
// warning) unless -y said to overwrite them.
TRestoreAction RestoreActionFor(const TExtractCommand& Command, bool Interactive) {
  if (Command.Overwrite) return kRestoreActions.at(*Command.Overwrite);
  if (Command.AssumeYes) return raOverwrite;
  return Interactive ? raAsk : raSkip;
}

}  // namespace

int RunExtract(const TExtractCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(std::filesystem::absolute(Command.Archive).string(), Settings);
    TArchiver& Archive = Session.Archive();
    Archive.SetOptions(Archive.Options().Set(oRestorePath, Command.WithFolders));
    Archive.SetExtractPath(std::filesystem::absolute(Command.Destination).lexically_normal().string());
    const TRestoreAction Action = RestoreActionFor(Command, Settings.Interactive);
    Archive.SetRestoreAction(Action);

    TEntryPatterns Patterns(Command.Patterns);
    bool SkippedExisting = false;
    Archive.OnExtractFile = [&](TArchiverRoot&, const TFileEntry& Entry, std::string& DestPath, bool& Accept) {
      const std::string Path = EntryPath(Archive.NameEncoding().ToNative(Entry.Name));
      Accept = Patterns.Matches(Path);
      // A name too long for the system exists nowhere; the engine reports it.
      std::error_code Unreadable;
      if (Accept && Action == raSkip && !Command.Overwrite &&
          std::filesystem::exists(JoinPath(DestPath, ExtractFileName(Path)), Unreadable))
        SkippedExisting = true;
    };
    Session.OpenForReading();
    Archive.ExtractFiles();
    Archive.Close();
    Session.ClearProgress();
    for (const std::string& Pattern : Patterns.Unmatched()) Session.Warn(Pattern + ": no such entry");
    if (SkippedExisting) Session.Warn("existing files were kept; use --overwrite or -y to replace them");
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
