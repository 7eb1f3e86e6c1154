/*
 * Turns archive entries and headers into what the read commands print: JSON objects for scripts,
 * and for people fixed-width table lines, a totals footer and an aligned header report. The table
 * pieces share one column layout: SizeColumns sets the widths of size, stored size, ratio and
 * date, EntryTableHeader and TListingTotals::Lines repeat those widths, and EntryLine appends the
 * name. Names are stored in the archive's encoding and go through the given TNameEncoding before
 * they are shown. Flag sets become names by bit position, bit 0 taking the first name.
 */
#include "cli/listing.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "support/block_crc.h"
#include "support/number_format.h"
#include "support/ole_time.h"
#include "terminal/entry_patterns.h"

namespace zindora::cli {

namespace {

// Index i names bit i of an entry's flag bits; FlagNames reads no bit past the last name, so any
// higher bit set is left out of the JSON.
constexpr const char* kEntryFlagNames[] = {"efFile", "efEmptyFolder", "efLastPart", "efEncrypted"};
// The header's flag names, in the same bit order that FlagList below uses for its texts for
// people.
constexpr const char* kArchiveFlagNames[] = {"afCrypted", "afCompressed", "afSolid", "afReadOnly", "afFinalSegment"};

// Lists the names of the set bits, lowest bit first: flag bits of value 10 (bits 1 and 3) give the
// second and fourth names.
template <typename TFlags, std::size_t Count>
nlohmann::json FlagNames(TFlags Flags, const char* const (&Names)[Count]) {
  nlohmann::json Result = nlohmann::json::array();
  for (std::size_t Bit = 0; Bit < Count; ++Bit)
    if ((Flags.Bits() >> Bit) & 1u) Result.push_back(Names[Bit]);
  return Result;
}

// Two lowercase hex digits per byte, each byte read as unsigned so that values above 127 do not
// print as negative: bytes 0x0A and 0xFF give "0aff". Digits holds the two digits and the null
// snprintf writes.
std::string HexOf(const std::string& Bytes) {
  std::string Hex;
  char Digits[3];
  for (const unsigned char Byte : Bytes) {
    std::snprintf(Digits, sizeof Digits, "%02x", Byte);
    Hex += Digits;
  }
  return Hex;
}

// The character at index 10 of the engine's date text becomes 'T', the ISO 8601 date and time
// separator; text of ten characters or fewer comes back unchanged.
std::string IsoDate(TDateTime Date) {
  std::string Text = DateTimeToString(Date);
  if (Text.size() > 10) Text[10] = 'T';
  return Text;
}

// The flags for people: "compressed, final segment".
std::string FlagList(TArchiveFlags Flags) {
  // Text for bit i, in the bit order of kArchiveFlagNames: flags of value 5 (bits 0 and 2) give
  // "encrypted, solid".
  constexpr const char* kTexts[] = {"encrypted", "compressed", "solid", "read-only", "final segment"};
  std::string List;
  for (std::size_t Bit = 0; Bit < std::size(kTexts); ++Bit)
    if ((Flags.Bits() >> Bit) & 1u) List += (List.empty() ? "" : ", ") + std::string(kTexts[Bit]);
  return List.empty() ? "none" : List;
}

// The size, stored size, ratio and date columns of a table line.
std::string SizeColumns(std::int64_t Size, std::int64_t Stored, const std::string& Date) {
  // 15 + 1 + 15 + 1 + 5 ("%4d%%") + 2 + 19 + 2 = 60 characters before the name; EntryTableHeader
  // and TListingTotals::Lines must follow any change of width.
  char Line[128];
  std::snprintf(Line, sizeof Line, "%15s %15s %4d%%  %-19s  ", FormatThousands(Size).c_str(),
                FormatThousands(Stored).c_str(), CompressionRatio(Size, Stored), Date.c_str());
  return Line;
}

// The same three totals serve both the whole archive and the current segment in HeaderJson.
nlohmann::json InfoJson(const TArchiveInfo& Info) {
  return {{"file_count", Info.FileCount}, {"size", Info.Size}, {"compressed_size", Info.CompressedSize}};
}

}  // namespace

// name is the converted name and name_hex the stored bytes before conversion, so a name the
// encoding renders badly still shows what is stored; date is the raw value and mtime its text
// form.
nlohmann::json EntryJson(const TFileEntry& Entry, const TNameEncoding& Encoding) {
  const std::string Name = Encoding.ToNative(Entry.Name);
  return {{"name", Name},
          {"path", terminal::EntryPath(Name)},
          {"name_hex", HexOf(Entry.Name)},
          {"size", Entry.Size},
          {"compressed_size", Entry.CompressedSize},
          {"part_size", Entry.PartSize},
          {"part_compressed_size", Entry.PartCompressedSize},
          {"date", Entry.Date},
          {"mtime", IsoDate(Entry.Date)},
          {"attr", Entry.Attr},
          {"segment", Entry.Segment},
          {"offset", Entry.Offset},
          {"flags", FlagNames(Entry.Flags, kEntryFlagNames)},
          {"encrypted", Entry.Flags.Contains(efEncrypted)},
          {"empty_folder", Entry.Flags.Contains(efEmptyFolder)}};
}

nlohmann::json HeaderJson(const TArchiveHeader& Header, std::int32_t StartOffset, bool IsSolid,
                          const TNameEncoding& Encoding) {
  return {{"signature", Header.Signature},
          {"version", Header.Version},
          {"archive_id", Header.ArchiveID},
          {"block_size", Header.BlockSize},
          {"end_of_data", Header.EndOfData},
          {"segment", Header.Segment},
          {"flags", FlagNames(Header.ArchiveFlags, kArchiveFlagNames)},
          {"archive_info", InfoJson(Header.ArchiveInfo)},
          {"segment_info", InfoJson(Header.SegmentInfo)},
          {"comment", Encoding.ToNative(Header.Comment)},
          {"start_offset", StartOffset},
          {"solid", IsSolid}};
}

std::string EntryTableHeader() {
  char Line[128];
  // Ratio gets %5s because the data column prints %4d followed by a percent sign, five characters
  // in all.
  std::snprintf(Line, sizeof Line, "%15s %15s %5s  %-19s  %s", "Size", "Stored", "Ratio", "Date", "Name");
  return Line;
}

std::string EntryLine(const TFileEntry& Entry, const TNameEncoding& Encoding) {
  // An empty folder gets a trailing slash and an encrypted entry a trailing " *".
  return SizeColumns(Entry.Size, Entry.CompressedSize, DateTimeToString(Entry.Date)) +
         terminal::EntryPath(Encoding.ToNative(Entry.Name)) + (Entry.Flags.Contains(efEmptyFolder) ? "/" : "") +
         (Entry.Flags.Contains(efEncrypted) ? " *" : "");
}

void TListingTotals::Add(const TFileEntry& Entry) {
  // Only the file count skips empty folders; their sizes are added like any other entry's.
  if (!Entry.Flags.Contains(efEmptyFolder)) ++FFiles;
  FSize += Entry.Size;
  FStored += Entry.CompressedSize;
}

std::string TListingTotals::Lines() const {
  // Dashes under the size, stored and ratio columns, blanks under the date and eight dashes under
  // the name; the totals line reuses SizeColumns with an empty date so the sums fall under their
  // columns, and the count reads "1 file" but "0 files" or "2 files".
  return std::string(15, '-') + ' ' + std::string(15, '-') + ' ' + std::string(5, '-') + "  " + std::string(19, ' ') +
         "  " + std::string(8, '-') + '\n' + SizeColumns(FSize, FStored, "") + FormatThousands(FFiles) +
         (FFiles == 1 ? " file" : " files");
}

std::string HeaderText(const TArchiveHeader& Header, std::int32_t StartOffset, bool IsSolid,
                       const TNameEncoding& Encoding) {
  // Sizes are reals in the header: a damaged one may be any value, even one no integer holds.
  const auto Count = [](double Value) {
    // The largest finite double prints with %.0f as 309 digits, so 512 bytes hold any finite value
    // in full instead of forcing it into an integer type.
    char Digits[512];
    std::snprintf(Digits, sizeof Digits, "%.0f", Value);
    return GroupDigits(Digits);
  };
  const std::vector<std::pair<std::string, std::string>> Fields = {
      {"Signature", std::to_string(Header.Signature)},
      {"Version", std::to_string(Header.Version)},
      {"Archive ID", std::to_string(Header.ArchiveID)},
      {"Block size", FormatThousands(Header.BlockSize)},
      {"End of data", FormatThousands(Header.EndOfData)},
      {"Segment", std::to_string(Header.Segment)},
      {"Flags", FlagList(Header.ArchiveFlags)},
      {"Files", Count(Header.ArchiveInfo.FileCount)},
      {"Size", Count(Header.ArchiveInfo.Size)},
      {"Stored", Count(Header.ArchiveInfo.CompressedSize)},
      {"Files in segment", Count(Header.SegmentInfo.FileCount)},
      {"Size in segment", Count(Header.SegmentInfo.Size)},
      {"Stored in segment", Count(Header.SegmentInfo.CompressedSize)},
      {"Comment", Encoding.ToNative(Header.Comment)},
      {"Start offset", FormatThousands(StartOffset)},
      {"Solid", IsSolid ? "yes" : "no"}};
  // Width is the longest field name, "Stored in segment" with 17 characters; each name is followed
  // by a colon and Width - length + 1 spaces, so "Solid" gets 13 and every value starts in the
  // same column.
  std::size_t Width = 0;
  for (const auto& Field : Fields) Width = std::max(Width, Field.first.size());
  std::string Text;
  for (const auto& [Name, Value] : Fields)
    Text += Name + ":" + std::string(Width - Name.size() + 1, ' ') + Value + '\n';
  return Text;
}

}  // namespace zindora::cli
