/*
 * Runs the delete and comment commands: each builds a session inside RunGuarded, opens the
 * archive, changes it, closes it and returns the session's exit code.
 */
#include "cli/commands.h"
#include "terminal/entry_patterns.h"

namespace zindora::cli {

int RunDelete(const TDeleteCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(Command.Archive, Settings);
    TArchiver& Archive = Session.Archive();
    terminal::TEntryPatterns Patterns(Command.Patterns);
    // Each entry is deleted only when its native path matches one of the command's patterns; after
    // closing, every pattern that matched nothing is warned about, which turns the exit code into
    // a warning.
    Archive.OnDeleteFile = [&](TArchiverRoot&, const TFileEntry& Entry, bool& Accept) {
      Accept = Patterns.Matches(terminal::EntryPath(Archive.NameEncoding().ToNative(Entry.Name)));
    };
    Archive.OnDeleteFileByIndex = [](TArchiverRoot&, std::int32_t, bool&) {};
    Session.OpenExisting();
    Archive.DeleteFiles();
    Archive.Close();
    Session.ClearProgress();
    for (const std::string& Pattern : Patterns.Unmatched()) Session.Warn(Pattern + ": no such entry");
    return Session.ExitCode();
  });
}

int RunComment(const TCommentCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(Command.Archive, Settings);
    TArchiver& Archive = Session.Archive();
    // Plain Open, unlike RunDelete's OpenExisting, so a missing or empty file is not refused
    // before the comment is set.
    Archive.Open();
    Archive.SetArchiveComment(Archive.NameEncoding().ToStored(Command.Text));
    Archive.Close();
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
