/*
 * Keeps a small text record in a folder describing one copy extracted from a box file: the entry
 * it came from and the copy's size and change time when the record was written.
 * TakeCopyAsUnchanged reads those from the copy and writes the record; ReadOpenedCopyRecord parses
 * it back; HasCopyChanged compares the copy's current state with the stored one. HoldsChangedCopy
 * chains the last two. The record is "key value" lines under a fixed first line, with byte strings
 * as lowercase hex.
 */
#include "support/opened_copy_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "support/native_path.h"

namespace zindora {

namespace {

// The first line; a record of another layout is not taken for one of ours.
constexpr std::string_view kFormatLine = "zindora opened copy 1";
// A record file longer than this is read only up to this size.
constexpr std::size_t kLargestRecord = 64 * 1024;

// Names and paths are bytes of any value, newlines included: written as hex.
std::string ToHex(const std::string& Bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string Hex;
  Hex.reserve(Bytes.size() * 2);
  for (const unsigned char Byte : Bytes) {
    // High nibble first: byte 0x2F gives "2f".
    Hex += kDigits[Byte >> 4];
    Hex += kDigits[Byte & 15];
  }
  return Hex;
}

std::optional<std::string> FromHex(std::string_view Hex) {
  // An empty text gives an empty string, so a missing "box" or "name" field reads as empty.
  if (Hex.size() % 2 != 0) return std::nullopt;
  std::string Bytes(Hex.size() / 2, '\0');
  for (std::size_t Index = 0; Index < Bytes.size(); ++Index) {
    unsigned Value = 0;
    const char* First = Hex.data() + 2 * Index;
    // Each pair must parse as exactly two hex digits; upper-case digits are accepted too.
    if (std::from_chars(First, First + 2, Value, 16).ptr != First + 2) return std::nullopt;
    Bytes[Index] = static_cast<char>(Value);
  }
  return Bytes;
}

template <typename TNumber>
bool ParseNumber(std::string_view Text, TNumber& Value) {
  // The number must fill all of Text; an empty text, a sign "+" or a space is refused.
  return !Text.empty() &&
         std::from_chars(Text.data(), Text.data() + Text.size(), Value).ptr == Text.data() + Text.size();
}

// The date as the shortest text that reads back to the same double.
std::string DateText(double Date) {
  char Text[32];
  // Seventeen significant digits are enough to bring any double back unchanged through strtod.
  std::snprintf(Text, sizeof Text, "%.17g", Date);
  return Text;
}

std::string RecordText(const TOpenedCopyRecord& Record) {
  const TFileEntry& Entry = Record.Entry;
  std::string Text(kFormatLine);
  Text += "\ncopy " + ToHex(Record.CopyName);
  Text += "\nbox " + ToHex(Record.BoxFile);
  Text += "\nname " + ToHex(Entry.Name);
  Text += "\nsegment " + std::to_string(Entry.Segment);
  Text += "\noffset " + std::to_string(Entry.Offset);
  Text += "\nsize " + std::to_string(Entry.Size);
  Text += "\ncompressed " + std::to_string(Entry.CompressedSize);
  Text += "\ndate " + DateText(Entry.Date);
  Text += "\nflags " + std::to_string(Entry.Flags.Bits());
  Text += "\ncopy-size " + std::to_string(Record.Size);
  Text += "\ncopy-modified " + std::to_string(Record.ModifiedNs);
  // The closing newline is needed: RecordFields takes a last line without one as cut short.
  Text += '\n';
  return Text;
}

// "key value" lines after the format line; nothing when it is not one of ours.
std::optional<std::map<std::string, std::string, std::less<>>> RecordFields(std::string_view Text) {
  // The format line must be followed by a newline, so a first line such as "zindora opened copy
  // 10" is refused.
  if (!Text.starts_with(kFormatLine) || Text.size() == kFormatLine.size() || Text[kFormatLine.size()] != '\n')
    return std::nullopt;
  std::map<std::string, std::string, std::less<>> Fields;
  Text.remove_prefix(kFormatLine.size() + 1);
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    if (End == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view Line = Text.substr(0, End);
    const std::size_t Space = Line.find(' ');
    if (Space == std::string_view::npos) return std::nullopt;
    // emplace keeps the first value of a repeated key; the value is everything after the first
    // space.
    Fields.emplace(std::string(Line.substr(0, Space)), std::string(Line.substr(Space + 1)));
    Text.remove_prefix(End + 1);
  }
  return Fields;
}

std::optional<TOpenedCopyRecord> ParseRecord(std::string_view Text) {
  const auto Fields = RecordFields(Text);
  if (!Fields) return std::nullopt;
  // A missing key gives an empty view, which ParseNumber refuses.
  const auto Field = [&Fields](std::string_view Key) -> std::string_view {
    const auto Found = Fields->find(Key);
    return Found == Fields->end() ? std::string_view() : std::string_view(Found->second);
  };
  TOpenedCopyRecord Record;
  TFileEntry& Entry = Record.Entry;
  const std::optional<std::string> CopyName = FromHex(Field("copy"));
  const std::optional<std::string> BoxFile = FromHex(Field("box"));
  const std::optional<std::string> Name = FromHex(Field("name"));
  std::uint8_t Flags = 0;
  const std::string Date(Field("date"));
  char* DateEnd = nullptr;
  // The date counts only when its text is non-empty and strtod read all of it, as checked below.
  Entry.Date = std::strtod(Date.c_str(), &DateEnd);
  // The copy name must be a single non-empty name without "/", so the copy always lies directly in
  // Folder.
  const bool Complete = CopyName && !CopyName->empty() && CopyName->find('/') == std::string::npos && BoxFile && Name &&
                        ParseNumber(Field("segment"), Entry.Segment) && ParseNumber(Field("offset"), Entry.Offset) &&
                        ParseNumber(Field("size"), Entry.Size) &&
                        ParseNumber(Field("compressed"), Entry.CompressedSize) && ParseNumber(Field("flags"), Flags) &&
                        !Date.empty() && *DateEnd == '\0' && ParseNumber(Field("copy-size"), Record.Size) &&
                        ParseNumber(Field("copy-modified"), Record.ModifiedNs);
  if (!Complete) return std::nullopt;
  Record.CopyName = *CopyName;
  Record.BoxFile = *BoxFile;
  Entry.Name = *Name;
  Entry.Flags = TFileEntryFlags::FromBits(Flags);
  return Record;
}

// The copy's size and time of last change; nothing when it is gone.
std::optional<std::pair<std::int64_t, std::int64_t>> CopyState(const std::string& Folder, const std::string& CopyName) {
  struct stat Info {};
  // stat follows symbolic links, so a linked copy reports the target's size and time.
  if (::stat(JoinPath(Folder, CopyName).c_str(), &Info) != 0) return std::nullopt;
  return std::pair<std::int64_t, std::int64_t>{Info.st_size,
                                               std::int64_t{Info.st_mtim.tv_sec} * 1000000000 + Info.st_mtim.tv_nsec};
}

bool WriteWhole(int Handle, const std::string& Text) {
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t Written = ::write(Handle, Text.data() + Done, Text.size() - Done);
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    if (Written <= 0) return false;
    Done += static_cast<std::size_t>(Written);
  }
  return true;
}

}  // namespace

// Fills Record's Size and ModifiedNs from the copy as it is now and writes the whole record; false
// when the copy is gone or writing fails.
bool TakeCopyAsUnchanged(const std::string& Folder, TOpenedCopyRecord& Record) {
  const auto State = CopyState(Folder, Record.CopyName);
  if (!State) return false;
  Record.Size = State->first;
  Record.ModifiedNs = State->second;
  // Written aside and renamed over the old one: a process killed meanwhile
  // leaves the old record or the new one, never half of one.
  const std::string Target = JoinPath(Folder, kOpenedCopyRecordName);
  const std::string Aside = Target + ".new";
  // O_NOFOLLOW makes the open fail when the aside name is a symbolic link; 0600 leaves the record
  // to its owner.
  const int Handle = ::open(Aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Handle < 0) return false;
  const bool Written = WriteWhole(Handle, RecordText(Record));
  // The result of close is checked as well, since a write error can surface only there.
  const bool Closed = ::close(Handle) == 0;
  if (Written && Closed && ::rename(Aside.c_str(), Target.c_str()) == 0) return true;
  (void)::unlink(Aside.c_str());
  return false;
}

std::optional<TOpenedCopyRecord> ReadOpenedCopyRecord(const std::string& Folder) {
  const int Handle = ::open(JoinPath(Folder, kOpenedCopyRecordName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (Handle < 0) return std::nullopt;
  std::string Text(kLargestRecord, '\0');
  std::size_t Done = 0;
  ssize_t Got = 0;
  // Stops at end of file, a read error, or kLargestRecord bytes.
  while (Done < Text.size() && (Got = ::read(Handle, Text.data() + Done, Text.size() - Done)) > 0)
    Done += static_cast<std::size_t>(Got);
  ::close(Handle);
  // A read error discards whatever was read.
  if (Got < 0) return std::nullopt;
  Text.resize(Done);
  return ParseRecord(Text);
}

bool HasCopyChanged(const std::string& Folder, const TOpenedCopyRecord& Record) {
  const auto State = CopyState(Folder, Record.CopyName);
  // A copy that is gone counts as unchanged, as does a folder without a readable record in
  // HoldsChangedCopy.
  return State && (State->first != Record.Size || State->second != Record.ModifiedNs);
}

bool HoldsChangedCopy(const std::string& Folder) {
  const std::optional<TOpenedCopyRecord> Record = ReadOpenedCopyRecord(Folder);
  return Record && HasCopyChanged(Folder, *Record);
}

}  // namespace zindora
