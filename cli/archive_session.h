// One archive component as the command line drives it: keys from the
// command's key source, progress on a terminal, catalogue messages, per-file
// failures reported and counted, and Ctrl+C turned into a clean stop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/key_source.h"
#include "engine/archiver.h"
#include "engine/sfx_generator.h"
#include "terminal/progress_bar.h"

namespace zindora::cli {

// Exit codes shared with the archivers people already script.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWarning = 1;
inline constexpr int kExitFatal = 2;
inline constexpr int kExitBadCommandLine = 7;
inline constexpr int kExitStopped = 255;

struct TSessionSettings {
  bool Interactive = false;            // standard input is a terminal
  bool RawKey = false;                 // use keys as typed, without the suffix
  bool AskKeyOnTerminal = false;       // keys from the controlling terminal, whatever standard input is
  std::optional<std::string> KeyFile;  // keys from this file's first line
  bool Quiet = false;                  // no per-file messages
  int Threads = 0;                     // worker threads for the block codec; 0: one per core
  TFlushPolicy Flush = fpInterval;
};

// The archive component of a session. Commands that only read open the
// archive as readers do: they share it with other readers and keep writers out.
class TSessionArchiver final : public TArchiver {
 public:
  void SetReadAccess(bool Value) { FReadAccess = Value; }

 protected:
  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override {
    return FReadAccess ? TArchiveOpenMode::ReadDenyWrite : TArchiver::GetOpenMode();
  }

 private:
  bool FReadAccess = false;
};

class TArchiveSession {
 public:
  TArchiveSession(const std::string& ArchiveName, const TSessionSettings& Settings);
  ~TArchiveSession();
  TArchiveSession(const TArchiveSession&) = delete;
  TArchiveSession& operator=(const TArchiveSession&) = delete;

  [[nodiscard]] TArchiver& Archive() { return FArchive; }
  // Where the component's keys come from. A new key asked for before the
  // archive is opened is checked before anything is written.
  [[nodiscard]] TKeySource& Keys() { return FKeys; }
  // Open for commands that read or change an archive that must be there:
  // the component would create a missing (or empty) file as a new archive.
  void OpenExisting();
  // OpenExisting for commands that never change the archive.
  void OpenForReading();
  // Attached to the archive: ".exe" archives carry the embedded self-extractor.
  [[nodiscard]] TSFXGenerator& SFXGenerator() { return FSFXGenerator; }
  // A per-file problem: reported on standard error, and the exit code
  // becomes a warning.
  void Warn(const std::string& Text);
  struct TFailure {
    std::string Name;
    std::string Message;
  };
  [[nodiscard]] const std::vector<TFailure>& Failures() const { return FFailures; }
  [[nodiscard]] int ExitCode() const { return FWarned ? kExitWarning : kExitOk; }
  // For a check, a file that fails means the archive is damaged.
  [[nodiscard]] int CheckExitCode() const { return FFailures.empty() ? ExitCode() : kExitFatal; }
  // Clears the progress line before other output.
  void ClearProgress() { FProgress.Clear(); }

 private:
  // Asks for the file of a missing segment (Name proposes one). Without a
  // terminal nobody can answer: an error naming Missing and Name.
  void AskForSegment(const std::string& Prompt, std::string& Name, const std::string& Missing);

  TSessionSettings FSettings;
  std::string FArchiveName;
  TSFXGenerator FSFXGenerator;
  // Before FArchive, which may still report through them when its
  // destructor closes it (packing a solid archive).
  terminal::TProgressBar FProgress;
  std::vector<TFailure> FFailures;
  bool FWarned = false;
  TSessionArchiver FArchive;
  TKeySource FKeys;
};

// Runs Body and maps what escapes it to an exit code: a silent abort or
// Ctrl+C to 255, any other failure (reported with the archive's name, as is
// a missing key line) to 2.
[[nodiscard]] int RunGuarded(const std::string& ArchiveName, const std::function<int()>& Body);

}  // namespace zindora::cli
