#include "listing.h"

#include <cstdio>
#include <sstream>

#include "entry_patterns.h"
#include "support/block_crc.h"
#include "support/number_format.h"
#include "support/ole_time.h"

namespace zindora::cli {

namespace {

constexpr const char* kEntryFlagNames[] = {"efFile", "efEmptyFolder", "efLastPart", "efEncrypted"};
constexpr const char* kArchiveFlagNames[] = {"afCrypted", "afCompressed", "afSolid", "afReadOnly", "afFinalSegment"};

template <typename TFlags, std::size_t Count>
nlohmann::json FlagNames(TFlags Flags, const char* const (&Names)[Count]) {
  nlohmann::json Result = nlohmann::json::array();
  for (std::size_t Bit = 0; Bit < Count; ++Bit)
    if ((Flags.Bits() >> Bit) & 1u) Result.push_back(Names[Bit]);
  return Result;
}

std::string HexOf(const std::string& Bytes) {
  std::string Hex;
  char Digits[3];
  for (const unsigned char Byte : Bytes) {
    std::snprintf(Digits, sizeof Digits, "%02x", Byte);
    Hex += Digits;
  }
  return Hex;
}

std::string IsoDate(TDateTime Date) {
  std::string Text = DateTimeToString(Date);
  if (Text.size() > 10) Text[10] = 'T';
  return Text;
}

nlohmann::json InfoJson(const TArchiveInfo& Info) {
  return {{"file_count", Info.FileCount}, {"size", Info.Size}, {"compressed_size", Info.CompressedSize}};
}

}  // namespace

nlohmann::json EntryJson(const TFileEntry& Entry, const TNameEncoding& Encoding) {
  const std::string Name = Encoding.ToNative(Entry.Name);
  return {{"name", Name},
          {"path", EntryPath(Name)},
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
  std::snprintf(Line, sizeof Line, "%15s %15s %5s  %-19s  %s", "Size", "Stored", "Ratio", "Date", "Name");
  return Line;
}

std::string EntryLine(const TFileEntry& Entry, const TNameEncoding& Encoding) {
  char Line[128];
  std::snprintf(Line, sizeof Line, "%15s %15s %4d%%  %-19s  ", FormatThousands(Entry.Size).c_str(),
                FormatThousands(Entry.CompressedSize).c_str(), CompressionRatio(Entry.Size, Entry.CompressedSize),
                DateTimeToString(Entry.Date).c_str());
  return Line + EntryPath(Encoding.ToNative(Entry.Name)) + (Entry.Flags.Contains(efEmptyFolder) ? "/" : "") +
         (Entry.Flags.Contains(efEncrypted) ? " *" : "");
}

std::string HeaderText(const TArchiveHeader& Header, std::int32_t StartOffset, bool IsSolid,
                                     const TNameEncoding& Encoding) {
  std::ostringstream Text;
  const nlohmann::json Fields = HeaderJson(Header, StartOffset, IsSolid, Encoding);
  for (const auto& [Key, Value] : Fields.items())
    Text << Key << ": " << (Value.is_string() ? Value.get<std::string>() : Value.dump()) << '\n';
  return Text.str();
}

}  // namespace zindora::cli
