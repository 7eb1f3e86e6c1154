/*
 * Converts the self-extracting tag between its fields and a fixed-size byte record, and handles
 * two text conventions kept beside it. Each flag takes one byte, the file size takes four, and
 * each text is a length byte followed by at most its capacity of bytes. A command line holds the
 * program and its arguments separated by '|'. A comment carries optional before and after texts
 * between three markers.
 */
#include "engine/sfx_tag.h"

#include <algorithm>
#include <string_view>

#include "support/stream_io.h"

namespace zindora {

namespace {

// Field offsets inside the record.
constexpr std::size_t KExecuteFile = 0;
constexpr std::size_t KUserChoosesFiles = 1;
constexpr std::size_t KUserChoosesOverwrite = 2;
constexpr std::size_t KUserMayNotRun = 3;
constexpr std::size_t KOverwriteMode = 4;
constexpr std::size_t KCommandLine = 9;
constexpr std::size_t KCaption = 90;
constexpr std::size_t KExtractFolder = 151;
constexpr std::size_t KNotice = 232;
constexpr std::size_t KLanguageCode = 313;
constexpr std::size_t KCommentFlags = 314;

// Each marker is searched for only after the previous one, so all three must appear in this order.
constexpr std::string_view KStartMarker = "<SFXStartComment>";
constexpr std::string_view KEndMarker = "<SFXEndComment>";
constexpr std::string_view KCommentEndMarker = "<SFXCommentEnd>";

using TRecord = std::array<std::uint8_t, kSFXTagSize>;

// A text longer than Capacity is cut: with Capacity 5, "abcdefg" stores length 5 and "abcde".
void PutText(TRecord& Record, std::size_t Offset, std::size_t Capacity, const std::string& Text) {
  const std::size_t Length = std::min(Text.size(), Capacity);
  Record[Offset] = static_cast<std::uint8_t>(Length);
  std::copy_n(Text.begin(), Length, Record.begin() + static_cast<std::ptrdiff_t>(Offset + 1));
}

std::string GetText(const TRecord& Record, std::size_t Offset, std::size_t Capacity) {
  // A damaged length byte larger than Capacity still yields only Capacity bytes.
  const std::size_t Length = std::min<std::size_t>(Record[Offset], Capacity);
  const auto First = Record.begin() + static_cast<std::ptrdiff_t>(Offset + 1);
  return {First, First + static_cast<std::ptrdiff_t>(Length)};
}

}  // namespace

std::array<std::uint8_t, kSFXTagSize> EncodeSFXTag(const TSFXTagInfo& Tag) {
  // Zero-initialised, so every byte that no field claims is written as 0.
  TRecord Record{};
  Record[KExecuteFile] = Tag.ExecuteFile ? 1 : 0;
  Record[KUserChoosesFiles] = Tag.UserChoosesFiles ? 1 : 0;
  Record[KUserChoosesOverwrite] = Tag.UserChoosesOverwrite ? 1 : 0;
  Record[KUserMayNotRun] = Tag.UserMayNotRun ? 1 : 0;
  Record[KOverwriteMode] = Tag.OverwriteMode;
  StoreUInt32(Record.data() + kSFXTagFileSizeOffset, static_cast<std::uint32_t>(Tag.FileSize));
  PutText(Record, KCommandLine, kSFXCommandLineCapacity, Tag.CommandLine);
  PutText(Record, KCaption, kSFXCaptionCapacity, Tag.Caption);
  PutText(Record, KExtractFolder, kSFXExtractFolderCapacity, Tag.ExtractFolder);
  PutText(Record, KNotice, kSFXNoticeCapacity, Tag.Notice);
  Record[KLanguageCode] = Tag.LanguageCode;
  Record[KCommentFlags] = Tag.CommentFlags;
  return Record;
}

TSFXTagInfo DecodeSFXTag(std::span<const std::uint8_t> Bytes) {
  TRecord Record{};
  // Input shorter than the record is padded with zeros, so missing fields read as false, 0 or
  // empty; bytes past the record are ignored.
  std::copy_n(Bytes.begin(), std::min(Bytes.size(), Record.size()), Record.begin());
  TSFXTagInfo Tag;
  Tag.ExecuteFile = Record[KExecuteFile] != 0;
  Tag.UserChoosesFiles = Record[KUserChoosesFiles] != 0;
  Tag.UserChoosesOverwrite = Record[KUserChoosesOverwrite] != 0;
  Tag.UserMayNotRun = Record[KUserMayNotRun] != 0;
  Tag.OverwriteMode = Record[KOverwriteMode];
  Tag.FileSize = static_cast<std::int32_t>(LoadUInt32(Record.data() + kSFXTagFileSizeOffset));
  Tag.CommandLine = GetText(Record, KCommandLine, kSFXCommandLineCapacity);
  Tag.Caption = GetText(Record, KCaption, kSFXCaptionCapacity);
  Tag.ExtractFolder = GetText(Record, KExtractFolder, kSFXExtractFolderCapacity);
  Tag.Notice = GetText(Record, KNotice, kSFXNoticeCapacity);
  Tag.LanguageCode = Record[KLanguageCode];
  Tag.CommentFlags = Record[KCommentFlags];
  return Tag;
}

TSFXCommand SplitSFXCommandLine(const std::string& CommandLine) {
  // Only the first bar splits: "run|a|b" gives the program "run" and the arguments "a|b"; with no
  // bar the arguments are empty.
  const std::size_t Bar = CommandLine.find('|');
  if (Bar == std::string::npos) return {CommandLine, {}};
  return {CommandLine.substr(0, Bar), CommandLine.substr(Bar + 1)};
}

std::string JoinSFXCommandLine(const std::string& Program, const std::string& Arguments) {
  // Empty arguments add no bar, so splitting the result gives back the program with empty
  // arguments.
  return Arguments.empty() ? Program : Program + "|" + Arguments;
}

TSFXComment ParseSFXComment(const std::string& Comment) {
  // Example: "x<SFXStartComment>hi<SFXEndComment>bye<SFXCommentEnd>" gives Before "hi" and After
  // "bye"; text outside the markers is dropped, and a missing marker gives the default result.
  const std::size_t Start = Comment.find(KStartMarker);
  if (Start == std::string::npos) return {};
  const std::size_t BeforeStart = Start + KStartMarker.size();
  const std::size_t End = Comment.find(KEndMarker, BeforeStart);
  if (End == std::string::npos) return {};
  const std::size_t AfterStart = End + KEndMarker.size();
  const std::size_t CommentEnd = Comment.find(KCommentEndMarker, AfterStart);
  if (CommentEnd == std::string::npos) return {};
  return {true, Comment.substr(BeforeStart, End - BeforeStart), Comment.substr(AfterStart, CommentEnd - AfterStart)};
}

std::uint8_t SFXCommentFlags(const TSFXComment& Comment) {
  // Each non-empty part sets its own bit; when both parts are empty the result is 0.
  return static_cast<std::uint8_t>((Comment.Before.empty() ? 0 : kSFXCommentBefore) |
                                   (Comment.After.empty() ? 0 : kSFXCommentAfter));
}

}  // namespace zindora
