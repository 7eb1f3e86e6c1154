#include <iostream>

#include "commands.h"
#include "listing.h"

namespace zindora::cli {

namespace {

// Opens the archive with its directory read into the file list.
void OpenWithDirectory(TArchiveSession& Session) {
  TArchiver& Archive = Session.Archive();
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
      nlohmann::json Entries = nlohmann::json::array();
      for (std::int32_t Index = 0; Index < Archive.FileCount(); ++Index)
        Entries.push_back(EntryJson(Archive.Files(Index).Entry, Archive.NameEncoding()));
      std::cout << Entries.dump(1) << '\n';
    } else {
      std::cout << EntryTableHeader() << '\n';
      for (std::int32_t Index = 0; Index < Archive.FileCount(); ++Index)
        std::cout << EntryLine(Archive.Files(Index).Entry, Archive.NameEncoding()) << '\n';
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
      for (const auto& Failure : Session.Failures()) Errors.push_back({{"name", Failure.Name}, {"message", Failure.Message}});
      std::cout << nlohmann::json{{"ok", Errors.empty()}, {"errors", Errors}}.dump(1) << '\n';
    }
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
      std::cout << HeaderJson(Archive.Header(), Archive.StartOffset(), Archive.IsSolid(), Archive.NameEncoding()).dump(1)
                << '\n';
    else
      std::cout << HeaderText(Archive.Header(), Archive.StartOffset(), Archive.IsSolid(), Archive.NameEncoding());
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
