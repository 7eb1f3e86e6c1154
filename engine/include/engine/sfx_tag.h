// The settings a self-extracting program carries for its extractor: the
// 315-byte tag record that follows the extractor's code, the "program|arguments"
// form of its command line, and the extractor's comments inside the archive
// comment.
//
// Text fields hold stored bytes in the box's code page (as names and comments
// do); the record keeps at most a field's capacity of them. Everything here
// is a plain value or a pure function, usable from any thread.
//
//   TSFXTagInfo Tag;
//   Tag.CommandLine = JoinSFXCommandLine("setup.sh", "--quiet");
//   const auto Bytes = EncodeSFXTag(Tag);          // what follows the stub
//   const TSFXTagInfo Back = DecodeSFXTag(Bytes);  // what the stub reads
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zindora {

inline constexpr std::int32_t kSFXTagSize = 315;
// The little-endian Int32 FileSize inside the record.
inline constexpr std::size_t kSFXTagFileSizeOffset = 5;
inline constexpr std::size_t kSFXCommandLineCapacity = 80;
inline constexpr std::size_t kSFXCaptionCapacity = 60;
inline constexpr std::size_t kSFXExtractFolderCapacity = 80;
inline constexpr std::size_t kSFXNoticeCapacity = 80;

// OverwriteMode values: what the extractor does with files that exist.
enum TSFXOverwriteMode : std::uint8_t {
  somAsk,             // ask for each file
  somOverwrite,       // overwrite them
  somSkip,            // keep them
  somUpdate,          // overwrite only older ones
  somExistingOnly,    // restore existing files only
  somUpdateExisting,  // restore existing files only, and only older ones
};
inline constexpr std::uint8_t kSFXOverwriteModeCount = 6;

// CommentFlags bits.
inline constexpr std::uint8_t kSFXCommentBefore = 1;
inline constexpr std::uint8_t kSFXCommentAfter = 2;

// The "Diz自解压文件" caption in GB18030.
inline constexpr const char* kDefaultSFXCaption = "Diz\xD7\xD4\xBD\xE2\xD1\xB9\xCE\xC4\xBC\xFE";
inline constexpr const char* kDefaultSFXNotice = "Made with the Zindora compression box";

struct TSFXTagInfo {
  bool ExecuteFile = true;           // run CommandLine after extraction
  bool UserChoosesFiles = true;      // the user picks the files to extract
  bool UserChoosesOverwrite = true;  // the user picks the overwrite mode
  bool UserMayNotRun = true;         // the user may decline running CommandLine
  std::uint8_t OverwriteMode = somAsk;
  std::int32_t FileSize = 0;  // total size of the program file
  std::string CommandLine;    // "program" or "program|arguments"
  std::string Caption = kDefaultSFXCaption;
  std::string ExtractFolder = "<TD>";  // placeholders: <TD> <WD> <SD> <PF>
  std::string Notice = kDefaultSFXNotice;
  std::uint8_t LanguageCode = 0;  // a TLanguage
  std::uint8_t CommentFlags = 0;  // kSFXCommentBefore | kSFXCommentAfter

  friend bool operator==(const TSFXTagInfo&, const TSFXTagInfo&) = default;
};

// The record byte for byte: flags as 0/1, text fields as a length byte and
// at most their capacity of bytes (the rest zeros).
[[nodiscard]] std::array<std::uint8_t, kSFXTagSize> EncodeSFXTag(const TSFXTagInfo& Tag);
// Reads a record; missing trailing bytes count as zeros, a length byte above
// its field's capacity is cut to it.
[[nodiscard]] TSFXTagInfo DecodeSFXTag(std::span<const std::uint8_t> Bytes);

// CommandLine's two parts, split at its first "|".
struct TSFXCommand {
  std::string Program;
  std::string Arguments;
};
[[nodiscard]] TSFXCommand SplitSFXCommandLine(const std::string& CommandLine);
// Program, plus "|" and Arguments when there are any.
[[nodiscard]] std::string JoinSFXCommandLine(const std::string& Program, const std::string& Arguments);

// The extractor's comments inside an archive comment:
// "<SFXStartComment>" before "<SFXEndComment>" after "<SFXCommentEnd>",
// followed by the ordinary comment.
struct TSFXComment {
  bool Present = false;  // all three markers, in order
  std::string Before;    // shown before extraction
  std::string After;     // shown after extraction
};
[[nodiscard]] TSFXComment ParseSFXComment(const std::string& Comment);
// The CommentFlags for Comment: a bit for each text that is not empty.
[[nodiscard]] std::uint8_t SFXCommentFlags(const TSFXComment& Comment);

}  // namespace zindora
