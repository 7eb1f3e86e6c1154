/*
 * Runs the three commands that only read an archive: l lists entries, t checks every file, info
 * shows the header. Each builds a TArchiveSession inside RunGuarded, opens the archive for
 * reading, clears the progress display before printing to standard output, and returns a code
 * taken from the session; of the three, only t closes the archive itself.
 */
#include <iostream>

#include "cli/commands.h"
#include "cli/listing.h"
#include "terminal/terminal_text.h"

namespace zindora::cli {

namespace {

// Opens the archive with its directory read into the file list.
void OpenWithDirectory(TArchiveSession& Session) {
  TArchiver& Archive = Session.Archive();
  // The option goes in before the open call; RunTest and RunInfo open without it.
  Archive.SetOptions(Archive.Options().Include(oMaintainFileDirectory));
  Session.OpenForReading();
}

}  // namespace

int RunList(const TReadCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(Command.Archive, Settings);
    TArchiver& Archive = Session.Archive();
    OpenWithDirectory(Session);
    Session.ClearProgress();
    if (Command.Json) {
      // One entry per line as it comes: the array is never built whole.
      std::cout << '[';
      for (std::int32_t Index = 0; Index < Archive.FileCount(); ++Index)
        std::cout << (Index == 0 ? "\n" : ",\n")
                  << EntryJson(Archive.Files(Index).Entry, Archive.NameEncoding()).dump();
      std::cout << (Archive.FileCount() > 0 ? "\n]\n" : "]\n");
    } else {
      std::cout << EntryTableHeader() << '\n';
      TListingTotals Totals;
      // Totals are added in the same loop that prints, so the footer sums exactly the entries
      // shown.
      for (std::int32_t Index = 0; Index < Archive.FileCount(); ++Index) {
        const TFileEntry& Entry = Archive.Files(Index).Entry;
        std::cout << terminal::ForStandardOutput(EntryLine(Entry, Archive.NameEncoding())) << '\n';
        Totals.Add(Entry);
      }
      std::cout << Totals.Lines() << '\n';
    }
    return Session.ExitCode();
  });
}

int RunTest(const TReadCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(Command.Archive, Settings);
    TArchiver& Archive = Session.Archive();
    Session.OpenForReading();
    Archive.CheckIntegrity();
    Archive.Close();
    Session.ClearProgress();
    if (Command.Json) {
      nlohmann::json Errors = nlohmann::json::array();
      for (const auto& Failure : Session.Failures())
        Errors.push_back({{"name", Failure.Name}, {"message", Failure.Message}});
      // "ok" is true exactly when the session recorded no failure; dump(1) indents each level by
      // one space.
      std::cout << nlohmann::json{{"ok", Errors.empty()}, {"errors", Errors}}.dump(1) << '\n';
    }
    // The test returns the session's check code, not the ExitCode the other two commands use.
    return Session.CheckExitCode();
  });
}

int RunInfo(const TReadCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(Command.Archive, Settings);
    TArchiver& Archive = Session.Archive();
    Session.OpenForReading();
    Session.ClearProgress();
    if (Command.Json)
      std::cout
          << HeaderJson(Archive.Header(), Archive.StartOffset(), Archive.IsSolid(), Archive.NameEncoding()).dump(1)
          << '\n';
    else
      std::cout << terminal::ForStandardOutput(
          HeaderText(Archive.Header(), Archive.StartOffset(), Archive.IsSolid(), Archive.NameEncoding()), true);
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
