/*
 * Runs one self-extraction from start to end. RunSelfExtractor reads the code and tag sizes the
 * program announces, decodes the tag, and passes both to TSelfExtraction. Its Run shows the
 * caption, notice and leading comment, chooses the destination, prepares the tag's command,
 * extracts, shows the trailing comment, and finally runs the command. The command's
 * TCommandProgram exists before extraction, so the archive's callbacks can report each offer,
 * write and failure to it. Ctrl+C only sets a flag, which the progress callback turns into an
 * abort request and which decides the exit code.
 */
#include "sfx/self_extractor.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/archiver.h"
#include "engine/key_convention.h"
#include "engine/sfx_generator.h"
#include "sfx/command_program.h"
#include "sfx/command_runner.h"
#include "sfx/placeholders.h"
#include "support/dialogs.h"
#include "support/native_path.h"
#include "terminal/entry_patterns.h"
#include "terminal/progress_bar.h"
#include "terminal/replaced_names.h"
#include "terminal/terminal_text.h"
#include "terminal/user_settings.h"

namespace zindora::sfx {

namespace {

std::atomic<bool> StopRequested{false};

// The handler only sets an atomic flag; the actual stopping happens in the progress callback.
extern "C" void OnInterrupt(int) { StopRequested = true; }

// The texts of the overwrite modes, in the order of their numbers in the tag.
constexpr const char* KOverwriteModeNames[kSFXOverwriteModeCount] = {
    "Ask confirmation",
    "Overwrite existing files",
    "Skip existing files",
    "Overwrite only if newer",
    "Restore existing files only",
    "Extract the file only if it already exists and is newer"};

// The archive behind the program's code and tag. Its prefix is known from
// the program's own version note, whatever the file is called now; it is
// only read (a running program cannot be opened for writing anyway).
class TAttachedArchive final : public TArchiver {
 public:
  TAttachedArchive(std::string ProgramFile, std::int32_t PrefixSize)
      : FProgramFile(std::move(ProgramFile)), FPrefixSize(PrefixSize) {}

 protected:
  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override { return TArchiveOpenMode::ReadDenyWrite; }
  // Only the program file has the prefix: the further segment files and the
  // unpacked inner archive of a solid box start at their first byte.
  void DetectSFX(const std::string& FileName) override {
    FSFXSize = FPrefixSize;
    FStartOffset = FileName == FProgramFile ? FPrefixSize : 0;
  }

 private:
  std::string FProgramFile;
  std::int32_t FPrefixSize;
};

struct TProgramPrefix {
  std::int32_t Size = 0;  // code and tag
  TSFXTagInfo Tag;
};

// The prefix is the code followed by the tag. The tag is read from CodeSize on, but never more
// than kSFXTagSize bytes. The sizes are added in 64 bits before the check against the file size.
// Example: code 200000 and tag 512 give a prefix of 200512, so a file of 200512 bytes or fewer
// carries no archive.
TProgramPrefix ReadPrefix(const std::string& ProgramFile) {
  TCustomSFXGenerator Sizes;
  Sizes.ReadSizes(ProgramFile);
  if (Sizes.CodeSize() <= 0 || Sizes.TagSize() <= 0)
    throw EGeneralError("the program does not announce the size of its code and tag");
  const std::int64_t PrefixSize = std::int64_t{Sizes.CodeSize()} + Sizes.TagSize();
  TFileStream File(ProgramFile, TFileMode::Read);
  if (File.Size() <= PrefixSize) throw EGeneralError("no archive is attached to this program");
  std::vector<std::uint8_t> Tag(static_cast<std::size_t>(std::min(kSFXTagSize, Sizes.TagSize())));
  File.SetPosition(Sizes.CodeSize());
  File.ReadBuffer(Tag.data(), Tag.size());
  return {static_cast<std::int32_t>(PrefixSize), DecodeSFXTag(Tag)};
}

// somAsk and any unknown value map to raAsk.
TRestoreAction RestoreActionOf(std::uint8_t Mode) {
  switch (Mode) {
    case somOverwrite:
      return raOverwrite;
    case somSkip:
      return raSkip;
    case somUpdate:
      return raUpdate;
    case somExistingOnly:
      return raExistingOnly;
    case somUpdateExisting:
      return raUpdateExisting;
    default:
      return raAsk;
  }
}

// Holds what one run shares. The placeholder folders fill in as the run goes: <TD> the first time
// it is used, <AD> once the destination is known.
class TSelfExtraction {
 public:
  TSelfExtraction(const std::string& ProgramFile, const TRunOptions& Options, const TProgramPrefix& Prefix);
  // An extraction folder made for "<TD>" goes when nothing went into it.
  ~TSelfExtraction();
  TSelfExtraction(const TSelfExtraction&) = delete;
  TSelfExtraction& operator=(const TSelfExtraction&) = delete;
  [[nodiscard]] int Run();

 private:
  // The tag lets the user choose, and the user is there to be asked.
  [[nodiscard]] bool MayAsk(bool TagAllows) const { return TagAllows && FOptions.Interactive && !FOptions.AssumeYes; }
  [[nodiscard]] std::string Native(const std::string& Stored) const { return FArchive.NameEncoding().ToNative(Stored); }
  // The file Entry goes to in Folder.
  [[nodiscard]] std::string DestinationOf(const std::string& Folder, const TFileEntry& Entry) const;
  // Text with its placeholders replaced; "<TD>" makes this run's folder.
  [[nodiscard]] std::string Expand(const std::string& Text);
  [[nodiscard]] bool Confirm(const std::string& Question);
  void Warn(const std::string& Text);
  [[nodiscard]] std::string AskKey();
  [[nodiscard]] std::string ChooseDestination();
  [[nodiscard]] TRestoreAction ChooseRestoreAction();
  [[nodiscard]] std::vector<std::string> ChoosePatterns();
  [[nodiscard]] bool Extract(const std::string& Destination);
  void PrepareTagCommand(const std::string& Destination);
  void RunTagCommand(const std::string& Destination);

  std::string FProgramFile;
  TRunOptions FOptions;
  TSFXTagInfo FTag;
  TAttachedArchive FArchive;
  terminal::TProgressBar FProgress;
  TPlaceholderFolders FFolders = UserPlaceholderFolders();
  // Every Warn sets it, which turns an otherwise successful run into kExitWarning.
  bool FWarned = false;
  // The tag's command, with placeholders expanded, from before the extraction on.
  std::string FCommandName;
  std::vector<std::string> FCommandArguments;
  // Empty when the tag has no command to run; each archive callback checks it before reporting.
  std::optional<TCommandProgram> FCommandProgram;
};

TSelfExtraction::TSelfExtraction(const std::string& ProgramFile, const TRunOptions& Options,
                                 const TProgramPrefix& Prefix)
    : FProgramFile(ProgramFile),
      FOptions(Options),
      FTag(Prefix.Tag),
      FArchive(ProgramFile, Prefix.Size),
      FProgress(::isatty(STDERR_FILENO) != 0) {
  // Language codes above lgCzech are unknown and fall back to automatic.
  FArchive.SetLanguage(FTag.LanguageCode <= lgCzech ? static_cast<TLanguage>(FTag.LanguageCode) : lgAutomatic);
  // A failing entry is reported through OnError, and the extraction goes on with the rest.
  FArchive.SetErrorAction(eaContinue);
  FArchive.SetOptions(FArchive.Options().Include(oRestorePath));
  FArchive.SetFileName(ProgramFile);
  // AskKey throws EAbort when the user cancels or standard input has no line left.
  FArchive.OnRequestCryptKey = [this](TArchiverRoot&, std::string& Key) { Key = AskKey(); };
  FArchive.OnFileProgress = [this](TArchiverRoot& Sender, std::int32_t Percent) {
    // The interrupt flag is polled here, so Ctrl+C stops the extraction at the next progress
    // report rather than at once.
    if (StopRequested) Sender.RequestAbort();
    FProgress.Update(Percent);
  };
  FArchive.OnDisplayMessage = [this](TArchiverRoot&, const std::string& Text) { FProgress.SetLabel(Text); };
  FArchive.OnError = [this](TArchiverRoot&, const std::exception& E, const TFileEntry& Entry, TErrorAction&) {
    Warn(terminal::EntryPath(Native(Entry.Name)) + ": " + E.what());
    // A failure of the entry that extracts to the command's file makes Judge refuse that file.
    if (FCommandProgram) FCommandProgram->Failed(Entry.Name);
  };
}

TSelfExtraction::~TSelfExtraction() {
  if (!FFolders.Temporary.empty()) (void)::rmdir(FFolders.Temporary.c_str());  // fails unless empty
}

std::string TSelfExtraction::DestinationOf(const std::string& Folder, const TFileEntry& Entry) const {
  const std::string Name = Native(Entry.Name);
  // Folder is taken as the entry's own folder, so only the last part of the stored name, after
  // either separator, is added. Example: folder /tmp/x/bin and entry bin\setup.sh give
  // /tmp/x/bin/setup.sh.
  return JoinPath(Folder, Name.substr(Name.find_last_of("\\/") + 1));
}

std::string TSelfExtraction::Expand(const std::string& Text) {
  // The private temporary folder is made for the first text that needs it, and at most once per
  // run.
  if (FFolders.Temporary.empty() && Text.find("<TD>") != std::string::npos)
    FFolders.Temporary = MakePrivateTempFolder();
  return ExpandPlaceholders(Text, FFolders);
}

void TSelfExtraction::Warn(const std::string& Text) {
  FProgress.Clear();
  std::cerr << terminal::ForStandardError(ExtractFileName(FProgramFile) + ": " + Text) << '\n';
  FWarned = true;
}

bool TSelfExtraction::Confirm(const std::string& Question) {
  FProgress.Clear();
  return EngineMessageBox(Question, mtConfirmation, mbYes | mbNo) == mrYes;
}

std::string TSelfExtraction::AskKey() {
  FProgress.Clear();
  std::string Typed;
  if (FOptions.Interactive) {
    if (!PasswordQueryDialog(FArchive.Messages().SystemMessage, FArchive.Messages().EnterDecryptKey, Typed))
      throw EAbort();
  } else if (!std::getline(std::cin, Typed)) {
    throw EAbort();  // scripts hand the key in on standard input, one line
  }
  // Unless --raw-key is given, the typed key goes through ComponentKey with the user's key suffix
  // setting before the archive gets it.
  return FOptions.RawKey ? Typed : ComponentKey(Typed, terminal::KeySuffixSetting());
}

std::string TSelfExtraction::ChooseDestination() {
  // value_or evaluates its argument even when --output is given, so a tag folder containing <TD>
  // still makes the temporary folder; the destructor removes it if it stays empty. The expanded
  // tag folder is the default the user may edit.
  std::string Folder = FOptions.Destination.value_or(NativeSeparators(Expand(Native(FTag.ExtractFolder))));
  if (!FOptions.Destination && MayAsk(true) && !InputQueryDialog(Native(FTag.Caption), "Extract to:", Folder))
    throw EAbort();
  // An empty answer means the current folder. The result is absolute and normalized, as
  // TCommandProgram expects its folder to be.
  if (Folder.empty()) Folder = ".";
  return std::filesystem::absolute(Folder).lexically_normal().string();
}

TRestoreAction TSelfExtraction::ChooseRestoreAction() {
  // A mode from the tag outside the known range counts as somAsk.
  std::uint8_t Mode = FTag.OverwriteMode < kSFXOverwriteModeCount ? FTag.OverwriteMode : std::uint8_t{somAsk};
  if (MayAsk(FTag.UserChoosesOverwrite)) {
    for (std::uint8_t Index = 0; Index < kSFXOverwriteModeCount; ++Index)
      std::cerr << "  " << int{Index} << "  " << KOverwriteModeNames[Index] << '\n';
    std::string Answer = std::to_string(Mode);
    if (!InputQueryDialog(Native(FTag.Caption), "Existing files:", Answer)) throw EAbort();
    // Only a single digit below the mode count is accepted; any other answer keeps the default.
    if (Answer.size() == 1 && Answer[0] >= '0' && Answer[0] < '0' + kSFXOverwriteModeCount)
      Mode = static_cast<std::uint8_t>(Answer[0] - '0');
  }
  // Nobody can answer the question: yes means overwrite, otherwise keep.
  if (Mode == somAsk && !FOptions.Interactive) return FOptions.AssumeYes ? raOverwrite : raSkip;
  if (Mode == somAsk && FOptions.AssumeYes) return raOverwrite;
  return RestoreActionOf(Mode);
}

std::vector<std::string> TSelfExtraction::ChoosePatterns() {
  // Entries are listed and patterns asked for only when the tag allows it and someone can answer.
  // An empty list stands for every entry, as the prompt tells the user.
  if (!MayAsk(FTag.UserChoosesFiles)) return {};
  FArchive.OnEnumeration = [this](TArchiverRoot&, const TFileEntry& Entry) {
    FProgress.Clear();
    std::cerr << "  " << terminal::ForStandardError(terminal::EntryPath(Native(Entry.Name))) << "  (" << Entry.Size
              << ")\n";
  };
  FArchive.EnumerateFiles();
  // The listing handler is removed so that it does not fire during the extraction.
  FArchive.OnEnumeration = nullptr;
  FProgress.Clear();
  std::string Answer;
  if (!InputQueryDialog(Native(FTag.Caption), "Files to extract (wildcards; empty for all):", Answer)) throw EAbort();
  std::vector<std::string> Patterns;
  std::istringstream Words(Answer);
  for (std::string Word; Words >> Word;) Patterns.push_back(Word);
  return Patterns;
}

bool TSelfExtraction::Extract(const std::string& Destination) {
  FArchive.SetExtractPath(Destination);
  // Both choices may ask questions, so they are made before ExtractFiles starts.
  FArchive.SetRestoreAction(ChooseRestoreAction());
  terminal::TEntryPatterns Patterns(ChoosePatterns());
  // Offered is reported for every entry, accepted or not. A skipped entry that names the command's
  // file still marks that file as the archive's, so Judge refuses whatever file lies there.
  FArchive.OnExtractFile = [&](TArchiverRoot&, const TFileEntry& Entry, std::string& Folder, bool& Accept) {
    Accept = Patterns.Matches(terminal::EntryPath(Native(Entry.Name)));
    if (FCommandProgram) FCommandProgram->Offered(DestinationOf(Folder, Entry), Entry.Name);
  };
  std::int32_t Extracted = 0;
  FArchive.OnFileExtracted = [&](TArchiverRoot&, const TFileEntry& Entry, const std::string& Folder) {
    ++Extracted;
    // Written records the device and inode of the committed file, which Judge later compares with
    // the file on disk.
    if (FCommandProgram) FCommandProgram->Written(DestinationOf(Folder, Entry));
  };
  terminal::TReplacedNames Replaced([this](const std::string& Text) { Warn(Text); });
  Replaced.Watch(FArchive);
  FArchive.ExtractFiles();
  FProgress.Clear();
  for (const std::string& Pattern : Patterns.Unmatched()) Warn(Pattern + ": no such entry");
  Replaced.TellCount();
  std::cerr << Extracted << " file(s) extracted to " << terminal::ForStandardError(Destination) << '\n';
  // False only after Ctrl+C; errors on single entries show through FWarned instead.
  return !StopRequested;
}

void TSelfExtraction::PrepareTagCommand(const std::string& Destination) {
  // The command is expanded before extraction, with <AD> set to the destination, so
  // TCommandProgram knows which file to follow while entries arrive.
  if (!FTag.ExecuteFile || FTag.CommandLine.empty()) return;
  FFolders.Extracted = AddTrailingSlash(Destination);
  const TSFXCommand Command = SplitSFXCommandLine(Native(FTag.CommandLine));
  FCommandName = NativeSeparators(Expand(Command.Program));
  FCommandArguments = SplitArguments(Expand(Command.Arguments));
  FCommandProgram.emplace(FCommandName, Destination);
}

void TSelfExtraction::RunTagCommand(const std::string& Destination) {
  if (!FCommandProgram) return;
  const std::string Shown = CommandText(FCommandName, FCommandArguments);
  // On a terminal --no-run is the user's own answer, even where the tag
  // would not let them decline; a script gets what the tag says.
  if (FOptions.NoRun && (FTag.UserMayNotRun || FOptions.Interactive)) return;
  // A script that passed --no-run where the tag does not let the user decline is told the command
  // runs anyway.
  if (FOptions.NoRun) std::cerr << "This program must run " << terminal::ForStandardError(Shown) << ".\n";
  // Nobody is asked about a file that may not run; the verdict is taken
  // again after the answer, as close to the start as it can be.
  TCommandProgram::TVerdict Verdict = FCommandProgram->Judge();
  if (Verdict.MayRun && FTag.UserMayNotRun && MayAsk(true)) {
    if (!Confirm("Run " + Shown + " now?")) return;
    Verdict = FCommandProgram->Judge();
  }
  if (!Verdict.MayRun) {
    Warn(FCommandName + " is not run: " + Verdict.Refusal);
    return;
  }
  // The child runs in the destination folder. Verdict.Program is either the checked path or a bare
  // name looked up on the PATH.
  const TCommandResult Result = RunCommand(Verdict.Program, FCommandArguments, Destination);
  if (!Result.Started)
    Warn(FCommandName + " could not be started: " + Result.Error);
  else if (Result.ExitStatus != 0)
    Warn(FCommandName + " ended with exit status " + std::to_string(Result.ExitStatus));
}

int TSelfExtraction::Run() {
  std::cerr << terminal::ForStandardError(Native(FTag.Caption)) << '\n';
  if (!FTag.Notice.empty()) std::cerr << terminal::ForStandardError(Native(FTag.Notice), true) << '\n';
  FArchive.Open();
  const TSFXComment Comment = ParseSFXComment(Native(FArchive.Header().Comment));
  // The leading comment shows only when the tag asks for it. Declining here ends the run before a
  // destination is chosen.
  if ((FTag.CommentFlags & kSFXCommentBefore) != 0 && !Comment.Before.empty()) {
    std::cerr << '\n' << terminal::ForStandardError(Comment.Before, true) << "\n\n";
    if (MayAsk(true) && !Confirm("Extract the files?")) return kExitStopped;
  }
  const std::string Destination = ChooseDestination();
  // The command is prepared before extraction so that its program can be followed through it.
  PrepareTagCommand(Destination);
  if (!Extract(Destination)) return kExitStopped;
  if ((FTag.CommentFlags & kSFXCommentAfter) != 0 && !Comment.After.empty())
    std::cerr << '\n' << terminal::ForStandardError(Comment.After, true) << "\n\n";
  RunTagCommand(Destination);
  // Entry errors, unmatched patterns and a refused or failing command all set FWarned, which gives
  // kExitWarning.
  return FWarned ? kExitWarning : kExitOk;
}

}  // namespace

int RunSelfExtractor(const std::string& ProgramFile, const TRunOptions& Options) {
  // The handler stays for the whole run, so an interrupt before or after the extraction still
  // makes the exit code kExitStopped.
  std::signal(SIGINT, OnInterrupt);
  try {
    TSelfExtraction Extraction(ProgramFile, Options, ReadPrefix(ProgramFile));
    const int Code = Extraction.Run();
    return StopRequested ? kExitStopped : Code;
  } catch (const EAbort&) {
    return kExitStopped;
  } catch (const std::exception& Error) {
    std::cerr << terminal::ForStandardError(ExtractFileName(ProgramFile) + ": " + Error.what()) << '\n';
    return kExitFatal;
  }
}

}  // namespace zindora::sfx
