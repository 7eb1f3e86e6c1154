#include <filesystem>
#include <map>

#include "commands.h"
#include "support/native_path.h"

namespace zindora::cli {

namespace {

const std::map<std::string, TCompressionLevel> kLevels = {
    {"max", clMaximum}, {"normal", clNormal}, {"fast", clFast}, {"superfast", clSuperFast}, {"none", clNone}};
const std::map<std::string, TPathStorage> kPathStorages = {
    {"none", psNone}, {"whole", psWhole}, {"relative", psRelative}};

TOptions AddOptions(TOptions Options, const TAddCommand& Command) {
  Options.Set(oIncludeStartingDirectory, Command.IncludeStartingDirectory);
  Options.Set(oRecurseFolders, Command.Recurse);
  Options.Set(oStoreEmptyFolders, Command.EmptyFolders);
  Options.Set(oEncryptFiles, Command.Encrypt);
  Options.Set(oCrypt, Command.CryptArchive);
  Options.Set(oCreateSolidArchives, Command.Solid);
  return Options;
}

}  // namespace

int RunAdd(const TAddCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(std::filesystem::absolute(Command.Archive).string(), Settings);
    TArchiver& Archive = Session.Archive();
    Archive.SetCompressionLevel(kLevels.at(Command.Level));
    Archive.SetPathStorage(kPathStorages.at(Command.PathStorage));
    Archive.SetFilter(Command.Filter);
    Archive.SetOptions(AddOptions(Archive.Options(), Command));
    if (Command.BlockSize) Archive.SetBlockSize(*Command.BlockSize);
    if (Command.VolumeSize) Archive.SetMaxSegmentSize(static_cast<std::int32_t>(*Command.VolumeSize));
    const bool IsNew = !std::filesystem::exists(Archive.FileName());
    Archive.Open();
    if (IsNew && Command.Comment) Archive.SetArchiveComment(Archive.NameEncoding().ToStored(*Command.Comment));

    std::vector<std::string> Paths;
    for (const std::string& Path : Command.Paths) Paths.push_back(std::filesystem::absolute(Path).lexically_normal().string());
    const bool AllFound = Archive.AddFiles(Paths);
    Archive.Close();
    Session.ClearProgress();
    if (!AllFound) Session.Warn("a file to add was not found; the files after it were not added");
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
