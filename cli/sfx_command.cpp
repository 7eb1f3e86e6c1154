#include <filesystem>
#include <iostream>
#include <map>

#include "cli/commands.h"
#include "engine/sfx_generator.h"
#include "support/native_path.h"

namespace zindora::cli {

namespace {

const std::map<std::string, TSFXOverwriteMode> kOverwriteModes = {
    {"ask", somAsk},       {"always", somOverwrite},      {"skip", somSkip},
    {"update", somUpdate}, {"existing", somExistingOnly}, {"update-existing", somUpdateExisting}};

// A text for the tag in the box's code page, refused when its field cannot
// hold it: a cut command line would run something else.
bool StoreTagText(const TNameEncoding& Encoding, const std::string& Option, const std::string& Text,
                  std::size_t Capacity, std::string& Field) {
  std::string Stored = Encoding.ToStored(Text);
  if (Stored.size() > Capacity) {
    std::cerr << "zindora-cli: " << Option << " takes at most " << Capacity << " bytes\n";
    return false;
  }
  Field = std::move(Stored);
  return true;
}

bool FillTag(const TSfxCommand& Command, const TNameEncoding& Encoding, TSFXTagInfo& Tag) {
  Tag.ExecuteFile = !Command.Run.empty();
  Tag.UserChoosesFiles = !Command.AllFiles;
  Tag.UserChoosesOverwrite = !Command.FixedOverwrite;
  Tag.UserMayNotRun = !Command.MustRun;
  Tag.OverwriteMode = kOverwriteModes.at(Command.Overwrite);
  return (!Command.Caption ||
          StoreTagText(Encoding, "--caption", *Command.Caption, kSFXCaptionCapacity, Tag.Caption)) &&
         (!Command.Folder ||
          StoreTagText(Encoding, "--folder", *Command.Folder, kSFXExtractFolderCapacity, Tag.ExtractFolder)) &&
         StoreTagText(Encoding, "--run and --args", JoinSFXCommandLine(Command.Run, Command.Args),
                      kSFXCommandLineCapacity, Tag.CommandLine);
}

}  // namespace

int RunSfx(const TSfxCommand& Command, const TSessionSettings& Settings) {
  return RunGuarded(Command.Archive, [&] {
    TArchiveSession Session(std::filesystem::absolute(Command.Archive).string(), Settings);
    TArchiver& Archive = Session.Archive();
    TSFXTagInfo& Tag = Session.SFXGenerator().TagInfo();
    if (!FillTag(Command, Archive.NameEncoding(), Tag)) return kExitBadCommandLine;
    if (IsExeFile(Archive.FileName())) {
      Session.Warn("is a self-extracting program already");
      return kExitFatal;
    }
    // Opening would create an empty box: a program of nothing is a typing error.
    if (!std::filesystem::exists(Archive.FileName())) {
      Session.Warn("no such archive");
      return kExitFatal;
    }
    // Why the engine declined, when it says so.
    std::string Reason;
    Archive.OnAddToLog = [&](TArchiverRoot&, const std::string& Text) { Reason = Text; };
    Session.OpenExisting();
    // The extractor shows the comments it finds in the archive comment.
    Tag.CommentFlags = SFXCommentFlags(ParseSFXComment(Archive.NameEncoding().ToNative(Archive.Header().Comment)));
    const bool Made = Archive.MakeSFXArchive();
    Archive.Close();
    Session.ClearProgress();
    if (!Made) {
      const bool Told = !Reason.empty() && Reason != Archive.Messages().MakingSFXArchive;
      Session.Warn("no self-extracting program was made" + (Told ? ": " + Reason : std::string()));
      return kExitFatal;
    }
    std::cout << SFXProgramFileName(Archive.FileName()) << '\n';
    return Session.ExitCode();
  });
}

}  // namespace zindora::cli
