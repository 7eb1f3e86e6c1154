// The commands of zindora-cli, each an ordinary client of the archive
// component. Every Run function returns the process exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/archive_session.h"

namespace zindora::cli {

struct TAddCommand {
  std::string Archive;
  std::vector<std::string> Paths;
  std::string Level = "normal";
  std::string PathStorage = "relative";
  bool IncludeStartingDirectory = true;
  bool Recurse = true;
  bool EmptyFolders = true;
  std::string Filter = "*.*";
  bool Encrypt = false;
  bool CryptArchive = false;
  bool Solid = false;
  std::optional<std::int32_t> BlockSize;
  std::optional<std::string> Comment;
  std::optional<std::int64_t> VolumeSize;  // largest segment file, in bytes
  bool ReportAdded = false;                // "added NAME" on standard output per stored file
};

struct TExtractCommand {
  std::string Archive;
  std::vector<std::string> Patterns;
  bool WithFolders = true;
  std::string Destination = ".";
  std::optional<std::string> Overwrite;  // none: ask on a terminal, else skip (or -y)
  bool AssumeYes = false;
};

struct TReadCommand {
  std::string Archive;
  bool Json = false;
};

struct TDeleteCommand {
  std::string Archive;
  std::vector<std::string> Patterns;
};

struct TCommentCommand {
  std::string Archive;
  std::string Text;
};

// Makes ARCHIVE.exe: the self-extractor, its settings and the archive.
struct TSfxCommand {
  std::string Archive;
  std::optional<std::string> Caption;
  std::string Run;   // the program run after extraction
  std::string Args;  // its arguments
  std::optional<std::string> Folder;
  std::string Overwrite = "ask";
  bool AllFiles = false;        // the user cannot pick files
  bool FixedOverwrite = false;  // the user cannot pick the overwrite mode
  bool MustRun = false;         // the user cannot decline the program
};

// Salvages what can be saved of a damaged archive into a new one.
struct TRepairCommand {
  std::string Damaged;
  std::string Out;
  bool Json = false;
};

[[nodiscard]] int RunAdd(const TAddCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunExtract(const TExtractCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunList(const TReadCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunTest(const TReadCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunInfo(const TReadCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunDelete(const TDeleteCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunComment(const TCommentCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunSfx(const TSfxCommand& Command, const TSessionSettings& Settings);
[[nodiscard]] int RunRepair(const TRepairCommand& Command, const TSessionSettings& Settings);

}  // namespace zindora::cli
