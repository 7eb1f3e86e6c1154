#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/native_path.h"
#include "terminal/entry_patterns.h"
#include "terminal/terminal_text.h"

namespace zindora::cli {

namespace {

const std::map<std::string, TCompressionLevel> kLevels = {
    {"max", clMaximum}, {"normal", clNormal}, {"fast", clFast}, {"superfast", clSuperFast}, {"none", clNone}};
const std::map<std::string, TPathStorage> kPathStorages = {
    {"none", psNone}, {"whole", psWhole}, {"relative", psRelative}};

TOptions AddOptions(TOptions Options, const TAddCommand& Command, const TSessionSettings& Settings) {
  // A full drive continues on a new disk or folder only when someone can
  // name it; a script gets the write error instead of a question nobody answers.
  Options.Set(oNoSpanning, !Settings.Interactive && !Command.VolumeSize);
  Options.Set(oIncludeStartingDirectory, Command.IncludeStartingDirectory);
  Options.Set(oRecurseFolders, Command.Recurse);
  Options.Set(oStoreEmptyFolders, Command.EmptyFolders);
  Options.Set(oEncryptFiles, Command.Encrypt);
  Options.Set(oCrypt, Command.CryptArchive);
  Options.Set(oCreateSolidArchives, Command.Solid);
  return Options;
}

// "added NAME" for each file once the archive holds it, flushed at once, so
// that a script whose run is cut off knows which files are safe. A solid
// archive holds its files only after it was packed at closing: its lines
// wait for Release.
class TAddedReport {
 public:
  explicit TAddedReport(TArchiver& Archive) : FArchive(Archive) {
    Archive.OnFileAdded = [this](TArchiverRoot&, const TFileEntry& Entry) {
      std::string Line =
          terminal::ForStandardOutput("added " + terminal::EntryPath(FArchive.NameEncoding().ToNative(Entry.Name)));
      if (FArchive.IsSolid())
        FPacked.push_back(std::move(Line));
      else
        std::cout << Line << std::endl;
    };
  }
  TAddedReport(const TAddedReport&) = delete;
  TAddedReport& operator=(const TAddedReport&) = delete;
  ~TAddedReport() { FArchive.OnFileAdded = nullptr; }

  // Before closing: packing adds the inner archive, which is no file of the user's.
  void Detach() { FArchive.OnFileAdded = nullptr; }
  // After a successful close.
  void Release() {
    for (const std::string& Line : FPacked) std::cout << Line << '\n';
    std::cout.flush();
    FPacked.clear();
  }

 private:
  TArchiver& FArchive;
  std::vector<std::string> FPacked;
};

// A new archive whose first add stops (cancelled or failed) before it holds
// a file goes again: nothing of the user's is in it, and an empty box left
// behind would take the next add's options (encryption, solid) from this one.
class TNewArchiveGuard {
 public:
  TNewArchiveGuard(TArchiver& Archive, bool IsNew)
      : FArchive(Archive), FIsNew(IsNew), FExceptions(std::uncaught_exceptions()) {}
  TNewArchiveGuard(const TNewArchiveGuard&) = delete;
  TNewArchiveGuard& operator=(const TNewArchiveGuard&) = delete;
  ~TNewArchiveGuard() {
    if (!FIsNew || std::uncaught_exceptions() == FExceptions || !FArchive.Active() || !FArchive.IsEmpty()) return;
    const std::string Name = FArchive.FileName();
    try {
      FArchive.Close();
    } catch (const std::exception&) {
      // Closing reports the failure already on its way out; the file goes anyway.
    }
    std::error_code Ignored;  // the same failure is reported, whatever becomes of the file
    std::filesystem::remove(Name, Ignored);
  }

 private:
  TArchiver& FArchive;
  bool FIsNew;
  int FExceptions;
};

}  // namespace

int RunAdd(const TAddCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(std::filesystem::absolute(Command.Archive).string(), Settings);
    TArchiver& Archive = Session.Archive();
    Archive.SetCompressionLevel(kLevels.at(Command.Level));
    Archive.SetPathStorage(kPathStorages.at(Command.PathStorage));
    Archive.SetFilter(Command.Filter);
    Archive.SetOptions(AddOptions(Archive.Options(), Command, Settings));
    if (Command.BlockSize) Archive.SetBlockSize(*Command.BlockSize);
    if (Command.VolumeSize) Archive.SetMaxSegmentSize(static_cast<std::int32_t>(*Command.VolumeSize));
    // The new key is checked (or asked for) before the archive is touched.
    if (Command.Encrypt || Command.CryptArchive) (void)Session.Keys().NewKey();
    const bool IsNew = !std::filesystem::exists(Archive.FileName());
    const TNewArchiveGuard Guard(Archive, IsNew);
    Archive.Open();
    if (IsNew && Command.Comment) Archive.SetArchiveComment(Archive.NameEncoding().ToStored(*Command.Comment));

    std::vector<std::string> Paths;
    for (const std::string& Path : Command.Paths)
      Paths.push_back(std::filesystem::absolute(Path).lexically_normal().string());
    std::optional<TAddedReport> Report;
    if (Command.ReportAdded) Report.emplace(Archive);
    const bool AllFound = Archive.AddFiles(Paths);
    if (Report) Report->Detach();
    Archive.Close();
    if (Report) Report->Release();
    Session.ClearProgress();
    if (!AllFound) Session.Warn("a file to add was not found; the files after it were not added");
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
