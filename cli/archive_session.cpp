/*
 * Builds the command line's archive session. The constructor connects the archiver's callbacks to
 * the key source, the progress bar and standard error. A SIGINT handler only sets a flag, which
 * the next file-progress callback turns into RequestAbort. Warn and the OnError callback record
 * problems that ExitCode reports as a warning. OpenExisting refuses missing and empty files before
 * Open. RunGuarded wraps each command body and maps a stop, EAbort or any other exception to an
 * exit code.
 */
#include "cli/archive_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iostream>

#include "engine/text_format.h"
#include "sfx/stub_resource.h"
#include "terminal/entry_patterns.h"
#include "terminal/terminal_text.h"

namespace zindora::cli {

namespace {

// Never cleared by this code: once set, RunGuarded returns kExitStopped even when the body
// finished normally.
std::atomic<bool> StopRequested{false};

// Only stores the flag; the abort itself is requested later, from OnFileProgress.
extern "C" void OnInterrupt(int) { StopRequested = true; }

// The catalogue groups the size's digits when it names a file being added
// but not one being extracted or checked; the per-file lines of every
// command show sizes alike.
void GroupSizeDigits(TArchMessages& Messages) {
  // Only the last "%d" of each message is replaced; a message without one is left unchanged.
  for (std::string* Text : {&Messages.ExtractingFile, &Messages.CheckingFile})
    if (const std::size_t At = Text->rfind("%d"); At != std::string::npos) Text->replace(At, 2, "%.0n");
}

}  // namespace

TArchiveSession::TArchiveSession(const std::string& ArchiveName, const TSessionSettings& Settings)
    : FSettings(Settings),
      FArchiveName(ArchiveName),
      FSFXGenerator(SFXStubResource()),
      FProgress(::isatty(STDERR_FILENO) != 0),
      FKeys({Settings.RawKey, Settings.Interactive, Settings.AskKeyOnTerminal, Settings.KeyFile}, FArchive.Messages()) {
  // Installed for the session's lifetime; the destructor restores the default action.
  std::signal(SIGINT, OnInterrupt);
  FArchive.SetSFXGenerator(&FSFXGenerator);
  FArchive.SetLanguage(lgAutomatic);
  GroupSizeDigits(FArchive.Messages());
  // A failing file is reported and skipped; the exit code tells scripts.
  FArchive.SetErrorAction(eaContinue);
  FArchive.SetFileName(ArchiveName);
  if (Settings.Threads > 0) FArchive.SetThreads(Settings.Threads);
  FArchive.SetFlushPolicy(Settings.Flush);

  FArchive.OnEnterCryptKey = [this](TArchiverRoot&, std::string& Key) {
    FProgress.Clear();
    Key = FKeys.NewKey();
  };
  FArchive.OnRequestCryptKey = [this](TArchiverRoot&, std::string& Key) {
    FProgress.Clear();
    Key = FKeys.ExistingKey();
  };
  FArchive.OnFileProgress = [this](TArchiverRoot& Sender, std::int32_t Percent) {
    // Ctrl+C takes effect here, at the next progress report of the file being processed.
    if (StopRequested) Sender.RequestAbort();
    FProgress.Update(Percent);
  };
  FArchive.OnDisplayMessage = [this](TArchiverRoot&, const std::string& Text) {
    FProgress.SetLabel(Text);
    // On a terminal the text shows only as the progress label; otherwise each message becomes its
    // own line unless Quiet is set.
    if (!FSettings.Quiet && ::isatty(STDERR_FILENO) == 0) std::cerr << Text << '\n';
  };
  FArchive.OnLocateSegment = [this](TArchiverRoot&, std::int32_t Segment, std::string& Name) {
    AskForSegment(FormatText(FArchive.Messages().LocateSegment, {Segment, FArchive.NameParts().BaseName}), Name,
                  "segment #" + std::to_string(Segment));
  };
  FArchive.OnLocateLastSegment = [this](TArchiverRoot&, std::string& Name) {
    AskForSegment(FormatText(FArchive.Messages().LocateLastSegment, {FArchive.NameParts().BaseName}), Name,
                  "the last segment");
  };
  // Records the failure for Failures and CheckExitCode and warns; the action is left as it is, so
  // eaContinue skips the file.
  FArchive.OnError = [this](TArchiverRoot&, const std::exception& E, const TFileEntry& Entry, TErrorAction&) {
    const std::string Name = terminal::EntryPath(FArchive.NameEncoding().ToNative(Entry.Name));
    FFailures.push_back({Name, E.what()});
    Warn(Name + ": " + E.what());
  };
}

TArchiveSession::~TArchiveSession() { std::signal(SIGINT, SIG_DFL); }

void TArchiveSession::OpenExisting() {
  struct stat Info {};
  // A failing stat means the archive is not there; the error carries the system's reason.
  if (::stat(FArchiveName.c_str(), &Info) != 0)
    throw EArchiver(WithSystemReason(FormatText(FArchive.Messages().CannotOpenFile, {FArchiveName})));
  // A zero-length regular file is refused as a bad signature rather than opened as a new archive.
  if (S_ISREG(Info.st_mode) && Info.st_size == 0)
    throw EArchiver(FormatText(FArchive.Messages().BadSignature, {FArchiveName}));
  FArchive.Open();
}

void TArchiveSession::OpenForReading() {
  FArchive.SetReadAccess(true);
  OpenExisting();
}

void TArchiveSession::Warn(const std::string& Text) {
  FProgress.Clear();
  std::cerr << terminal::ForStandardError("zindora-cli: " + FArchiveName + ": " + Text) << '\n';
  FWarned = true;
}

void TArchiveSession::AskForSegment(const std::string& Prompt, std::string& Name, const std::string& Missing) {
  FProgress.Clear();
  const std::string Expected = Name;
  // An answered prompt keeps Name. Otherwise an interactive refusal ends silently with EAbort and
  // exit 255, and a run without a terminal fails with exit 2, naming the proposed file.
  if (InputQueryDialog(FArchive.Messages().SystemMessage, Prompt, Name)) return;
  if (FSettings.Interactive) throw EAbort();  // the user gave up
  throw EArchiver(Missing + " of the archive is missing (looked for " + Expected + ")");
}

int RunGuarded(const std::string& ArchiveName, const std::function<int()>& Body) {
  const auto Fatal = [&](const std::exception& Error) {
    std::cerr << terminal::ForStandardError("zindora-cli: " + ArchiveName + ": " + Error.what()) << '\n';
    return kExitFatal;
  };
  try {
    const int Code = Body();
    // A requested stop overrides whatever code the body returned.
    return StopRequested ? kExitStopped : Code;
  } catch (const ENoKeyGiven& Error) {
    return Fatal(Error);
  } catch (const EAbort&) {
    return kExitStopped;
  } catch (const std::exception& Error) {
    return Fatal(Error);
  }
}

}  // namespace zindora::cli
