// The self-extractor at work: it reads the tag behind its own code, opens
// the archive that follows, asks what the tag lets the user choose (on a
// terminal, with the tag's answers as defaults), extracts, shows the
// extractor's comments and runs the tag's command.
#pragma once

#include <optional>
#include <string>

namespace zindora::sfx {

// Exit codes, as zindora-cli has them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWarning = 1;  // files skipped, or the command failed
inline constexpr int kExitFatal = 2;
inline constexpr int kExitBadCommandLine = 7;
inline constexpr int kExitStopped = 255;

struct TRunOptions {
  bool Interactive = false;  // standard input is a terminal
  bool AssumeYes = false;    // take every default, overwrite when the mode asks
  bool NoRun = false;        // decline the command (without a terminal only where the tag allows it)
  bool RawKey = false;       // use keys as typed, without the box's suffix
  std::optional<std::string> Destination;
};

// Extracts the archive attached to the program file ProgramFile; returns the
// exit code. Problems are reported on standard error.
[[nodiscard]] int RunSelfExtractor(const std::string& ProgramFile, const TRunOptions& Options);

}  // namespace zindora::sfx
