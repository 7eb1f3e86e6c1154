#include <filesystem>
#include <map>

#include "cli/commands.h"
#include "support/native_path.h"
#include "terminal/entry_patterns.h"
#include "terminal/replaced_names.h"

namespace zindora::cli {

namespace {

const std::map<std::string, TRestoreAction> kRestoreActions = {
    {"ask", raAsk},       {"always", raOverwrite},      {"skip", raSkip},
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

    terminal::TEntryPatterns Patterns(Command.Patterns);
    Archive.OnExtractFile = [&](TArchiverRoot&, const TFileEntry& Entry, std::string&, bool& Accept) {
      Accept = Patterns.Matches(terminal::EntryPath(Archive.NameEncoding().ToNative(Entry.Name)));
    };
    bool KeptExisting = false;
    Archive.OnExistingFileKept = [&](TArchiverRoot&, const TFileEntry&, const std::string& Wanted,
                                     const std::string& OnDisk) {
      KeptExisting = true;
      // On a destination that ignores letter case, or refuses the name, the
      // file kept may be named otherwise: both names are told.
      if (OnDisk != Wanted) Session.Warn(Wanted + ": kept " + OnDisk);
    };
    terminal::TReplacedNames Replaced([&](const std::string& Text) { Session.Warn(Text); });
    Replaced.Watch(Archive);
    Session.OpenForReading();
    Archive.ExtractFiles();
    Archive.Close();
    Session.ClearProgress();
    for (const std::string& Pattern : Patterns.Unmatched()) Session.Warn(Pattern + ": no such entry");
    Replaced.TellCount();
    // The question's own answers need no reminder.
    if (KeptExisting && Action == raSkip && !Command.Overwrite)
      Session.Warn("existing files were kept; use --overwrite or -y to replace them");
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
