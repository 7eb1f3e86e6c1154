/*
 * Finds a note of a given owner and type in a little-endian ELF file, and splits version-style
 * note payloads into key/value pairs. ReadSectionHeaders picks the 32- or 64-bit field layout from
 * the identification bytes and reads the whole section header table. FindElfNote then reads each
 * note section of at most 64 KiB and walks its notes with FindInSection, returning the first match
 * in table order. Any failure, read errors included, yields no note.
 */
#include "support/elf_note.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "image_file.h"

namespace zindora {

namespace {

using detail::Get16;
using detail::Get32;
using detail::Get64;
using detail::TImageFile;

constexpr std::uint32_t KNoteSectionType = 7;  // SHT_NOTE
constexpr std::uint64_t KMaxNoteSectionSize = 64 * 1024;
constexpr std::size_t KNoteHeadSize = 12;  // namesz, descsz, type

struct TSectionHeader {
  std::uint32_t Type;
  std::uint64_t Offset;
  std::uint64_t Size;
  std::uint64_t Alignment;
};

// Where the fields of the ELF header and of a section header lie in one class.
struct TElfLayout {
  std::size_t HeaderSize;
  std::size_t TableOffsetField;
  std::size_t EntrySizeField;
  std::size_t EntryCountField;
  // The standard section header size for the class; shorter entries are rejected before any field
  // is read.
  std::size_t MinEntrySize;
  bool Wide;  // 64-bit fields

  [[nodiscard]] std::uint64_t Word(std::span<const std::uint8_t> Data, std::size_t Offset) const {
    return Wide ? Get64(Data, Offset) : Get32(Data, Offset);
  }
  [[nodiscard]] TSectionHeader Section(std::span<const std::uint8_t> Entry) const {
    const std::size_t Width = Wide ? 8 : 4;
    // sh_name, sh_type, then sh_flags, sh_addr, sh_offset, sh_size, sh_link,
    // sh_info and sh_addralign.
    const std::size_t OffsetField = 8 + 2 * Width;
    // For ELF32 this puts sh_offset at 16, sh_size at 20 and sh_addralign at 32; for ELF64 they
    // sit at 24, 32 and 48.
    return {Get32(Entry, 4), Word(Entry, OffsetField), Word(Entry, OffsetField + Width),
            Word(Entry, OffsetField + 2 * Width + 8)};
  }
};

constexpr TElfLayout KElf32{52, 0x20, 0x2E, 0x30, 0x28, false};
constexpr TElfLayout KElf64{64, 0x28, 0x3A, 0x3C, 0x40, true};

std::optional<std::vector<TSectionHeader>> ReadSectionHeaders(TImageFile& File) {
  const auto Ident = File.ReadAt(0, 6);
  if (!Ident || !std::ranges::equal(std::span(*Ident).first(4), std::array<std::uint8_t, 4>{0x7F, 'E', 'L', 'F'}))
    return std::nullopt;
  constexpr std::uint8_t LittleEndian = 1;
  // Byte 5 selects the byte order and byte 4 the class; big-endian files and unknown classes are
  // not read.
  if ((*Ident)[5] != LittleEndian) return std::nullopt;
  const TElfLayout* Layout = nullptr;
  switch ((*Ident)[4]) {
    case 1:
      Layout = &KElf32;
      break;
    case 2:
      Layout = &KElf64;
      break;
    default:
      return std::nullopt;
  }
  const auto Header = File.ReadAt(0, Layout->HeaderSize);
  if (!Header) return std::nullopt;
  const std::uint64_t TableOffset = Layout->Word(*Header, Layout->TableOffsetField);
  const std::size_t EntrySize = Get16(*Header, Layout->EntrySizeField);
  const std::size_t EntryCount = Get16(*Header, Layout->EntryCountField);
  if (EntrySize < Layout->MinEntrySize) return std::nullopt;
  // A zero entry count reads an empty table and gives an empty list. The table is an exact
  // multiple of EntrySize, so each subspan is a whole entry.
  const auto Table = File.ReadAt(TableOffset, EntrySize * EntryCount);
  if (!Table) return std::nullopt;
  std::vector<TSectionHeader> Sections;
  for (std::size_t At = 0; At < Table->size(); At += EntrySize)
    Sections.push_back(Layout->Section(std::span(*Table).subspan(At, EntrySize)));
  return Sections;
}

constexpr std::uint64_t AlignUp(std::uint64_t Value, std::uint64_t Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

// The notes of one section's bytes; a note that overruns the section ends the walk.
std::optional<TElfNote> FindInSection(std::span<const std::uint8_t> Data, const TSectionHeader& Section,
                                      std::string_view Owner, std::uint32_t Type) {
  // Notes are padded to 4 bytes, except in sections aligned to 8.
  const std::uint64_t Alignment = Section.Alignment == 8 ? 8 : 4;
  std::uint64_t At = 0;
  while (At + KNoteHeadSize <= Data.size()) {
    const std::uint64_t NameSize = Get32(Data, At);
    const std::uint64_t DescSize = Get32(Data, At + 4);
    const std::uint64_t NameStart = At + KNoteHeadSize;
    // The padding aligns the descriptor within the note, head included.
    const std::uint64_t DescStart = At + AlignUp(KNoteHeadSize + NameSize, Alignment);
    // With 4-byte alignment, a 5-byte name gives AlignUp(17, 4) = 20, so the descriptor starts 20
    // bytes into the note. DescStart is checked before the subtraction so it cannot wrap, and the
    // name, which ends at or before DescStart, is then in range too.
    if (DescStart > Data.size() || DescSize > Data.size() - DescStart) return std::nullopt;
    const auto Name = Data.subspan(NameStart, NameSize);
    // The size test runs first, so Name.back() is never reached with an empty name. The owner must
    // match exactly and end in a NUL.
    const bool OwnerMatches = NameSize == Owner.size() + 1 && Name.back() == 0 &&
                              std::ranges::equal(Name.first(Owner.size()), Owner, {}, {},
                                                 [](char Letter) { return static_cast<std::uint8_t>(Letter); });
    if (OwnerMatches && Get32(Data, At + 8) == Type) {
      const auto Desc = Data.subspan(DescStart, DescSize);
      // The offset returned is the descriptor's position in the file, not in the section.
      return TElfNote{Section.Offset + DescStart, {Desc.begin(), Desc.end()}};
    }
    At = DescStart + AlignUp(DescSize, Alignment);
  }
  return std::nullopt;
}

std::string TrimSpaces(std::string_view Text) {
  const std::size_t First = Text.find_first_not_of(' ');
  if (First == std::string_view::npos) return {};
  return std::string(Text.substr(First, Text.find_last_not_of(' ') - First + 1));
}

}  // namespace

std::optional<TElfNote> FindElfNote(const std::string& FileName, std::string_view Owner, std::uint32_t Type) {
  try {
    TImageFile File(FileName);
    const auto Sections = ReadSectionHeaders(File);
    if (!Sections) return std::nullopt;
    for (const TSectionHeader& Section : *Sections) {
      // Oversized note sections and ones that cannot be read are skipped rather than ending the
      // search.
      if (Section.Type != KNoteSectionType || Section.Size > KMaxNoteSectionSize) continue;
      const auto Data = File.ReadAt(Section.Offset, static_cast<std::size_t>(Section.Size));
      if (!Data) continue;
      if (auto Note = FindInSection(*Data, Section, Owner, Type)) return Note;
    }
  } catch (const EStreamError&) {
    // A file that cannot be opened or read carries no note.
  }
  return std::nullopt;
}

// The payload is a run of NUL-terminated "key=value" items that ends at the first empty item or
// the end of the data. Items without '=' are skipped, and only values are trimmed: "A= 1
// \0B=2\0\0" gives (A, 1) and (B, 2).
std::vector<std::pair<std::string, std::string>> ParseVersionNote(std::span<const std::uint8_t> Desc) {
  std::vector<std::pair<std::string, std::string>> Pairs;
  const std::string_view Text(reinterpret_cast<const char*>(Desc.data()), Desc.size());
  std::size_t At = 0;
  while (At < Text.size()) {
    const std::size_t End = std::min(Text.find('\0', At), Text.size());
    const std::string_view Item = Text.substr(At, End - At);
    if (Item.empty()) break;
    if (const std::size_t Equals = Item.find('='); Equals != std::string_view::npos)
      Pairs.emplace_back(std::string(Item.substr(0, Equals)), TrimSpaces(Item.substr(Equals + 1)));
    At = End + 1;
  }
  return Pairs;
}

}  // namespace zindora
