#include "support/version_info.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>

#include "image_file.h"
#include "support/elf_note.h"
#include "support/file_stream.h"

namespace zindora {

namespace {

using detail::Get16;
using detail::Get32;
using detail::TImageFile;

constexpr std::array<std::string_view, 12> KVersionKeys{
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "OriginalFileName",
    "ProductName", "ProductVersion",  "Author",      "Comment",      "SFXCodeSize",    "TagInfoSize"};

constexpr std::uint32_t KResourceTypeVersion = 16;
// wLength of VS_VERSIONINFO is 16 bits, so nothing past this is ever read.
constexpr std::size_t KMaxVersionResourceSize = 0xFFFF;

constexpr char32_t AsciiLower(char32_t Character) {
  return Character >= U'A' && Character <= U'Z' ? Character + (U'a' - U'A') : Character;
}

bool SameAsciiText(std::string_view Left, std::string_view Right) {
  return std::ranges::equal(Left, Right, [](char A, char B) {
    return AsciiLower(static_cast<unsigned char>(A)) == AsciiLower(static_cast<unsigned char>(B));
  });
}

// Lines is the line vector of a TVersionInfo, const or not.
auto FindLine(auto& Lines, std::string_view Name) {
  return std::ranges::find_if(Lines,
                              [Name](const TVersionInfo::TLine& Line) { return SameAsciiText(Line.first, Name); });
}

void AppendUtf8(std::string& Out, char32_t CodePoint) {
  const auto Byte = [&Out](char32_t Value) { Out.push_back(static_cast<char>(Value)); };
  if (CodePoint < 0x80) {
    Byte(CodePoint);
  } else if (CodePoint < 0x800) {
    Byte(0xC0 | CodePoint >> 6);
    Byte(0x80 | (CodePoint & 0x3F));
  } else if (CodePoint < 0x10000) {
    Byte(0xE0 | CodePoint >> 12);
    Byte(0x80 | (CodePoint >> 6 & 0x3F));
    Byte(0x80 | (CodePoint & 0x3F));
  } else {
    Byte(0xF0 | CodePoint >> 18);
    Byte(0x80 | (CodePoint >> 12 & 0x3F));
    Byte(0x80 | (CodePoint >> 6 & 0x3F));
    Byte(0x80 | (CodePoint & 0x3F));
  }
}

// Unpaired surrogates become U+FFFD rather than invalid UTF-8.
std::string Utf16ToUtf8(std::u16string_view Text) {
  constexpr char32_t Replacement = 0xFFFD;
  const auto IsHigh = [](char32_t Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; };
  const auto IsLow = [](char32_t Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; };
  std::string Out;
  for (std::size_t Index = 0; Index < Text.size(); ++Index) {
    const char32_t Unit = Text[Index];
    if (IsHigh(Unit) && Index + 1 < Text.size() && IsLow(Text[Index + 1])) {
      AppendUtf8(Out, 0x10000 + ((Unit - 0xD800) << 10) + (Text[Index + 1] - 0xDC00));
      ++Index;
    } else {
      AppendUtf8(Out, IsHigh(Unit) || IsLow(Unit) ? Replacement : Unit);
    }
  }
  return Out;
}

// The part of a section that is both mapped and present in the file.
struct TSection {
  std::uint32_t VirtualAddress;
  std::uint32_t Size;
  std::uint32_t FileOffset;
};

// The headers of a PE image, enough to read data by relative virtual address.
class TPeImage {
 public:
  // std::nullopt unless File is a PE32 or PE32+ image with a resource directory.
  [[nodiscard]] static std::optional<TPeImage> Open(TImageFile& File);

  // Count bytes at Rva, when they lie wholly in the file data of one section.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadRva(std::uint64_t Rva, std::size_t Count) const {
    for (const TSection& Section : FSections) {
      if (Rva >= Section.VirtualAddress && Rva - Section.VirtualAddress <= Section.Size &&
          Count <= Section.Size - (Rva - Section.VirtualAddress))
        return FFile.ReadAt(Section.FileOffset + (Rva - Section.VirtualAddress), Count);
    }
    return std::nullopt;
  }

  [[nodiscard]] std::uint32_t ResourceRva() const { return FResourceRva; }

 private:
  TPeImage(TImageFile& File, std::vector<TSection> Sections, std::uint32_t ResourceRva)
      : FFile(File), FSections(std::move(Sections)), FResourceRva(ResourceRva) {}

  TImageFile& FFile;
  std::vector<TSection> FSections;
  std::uint32_t FResourceRva;
};

std::optional<TPeImage> TPeImage::Open(TImageFile& File) {
  constexpr std::size_t DosHeaderSize = 64;
  constexpr std::size_t PeOffsetField = 0x3C;
  constexpr std::size_t FileHeaderSize = 24;  // signature + COFF header
  constexpr std::size_t SectionHeaderSize = 40;
  constexpr std::size_t DirectorySize = 8;
  constexpr std::uint32_t ResourceDirectoryIndex = 2;

  const auto Dos = File.ReadAt(0, DosHeaderSize);
  if (!Dos || (*Dos)[0] != 'M' || (*Dos)[1] != 'Z') return std::nullopt;
  const std::uint64_t PeOffset = Get32(*Dos, PeOffsetField);
  const auto Header = File.ReadAt(PeOffset, FileHeaderSize);
  if (!Header || Get32(*Header, 0) != 0x00004550) return std::nullopt;  // "PE\0\0"
  const std::uint16_t SectionCount = Get16(*Header, 6);
  const std::uint16_t OptionalSize = Get16(*Header, 20);

  const auto Optional = File.ReadAt(PeOffset + FileHeaderSize, OptionalSize);
  if (!Optional || Optional->size() < 2) return std::nullopt;
  std::size_t Directories = 0;
  switch (Get16(*Optional, 0)) {
    case 0x10B:  // PE32
      Directories = 96;
      break;
    case 0x20B:  // PE32+
      Directories = 112;
      break;
    default:
      return std::nullopt;
  }
  const std::size_t ResourceEntry = Directories + ResourceDirectoryIndex * DirectorySize;
  if (ResourceEntry + DirectorySize > Optional->size() || Get32(*Optional, Directories - 4) <= ResourceDirectoryIndex)
    return std::nullopt;
  const std::uint32_t ResourceRva = Get32(*Optional, ResourceEntry);
  if (ResourceRva == 0) return std::nullopt;

  const auto Table = File.ReadAt(PeOffset + FileHeaderSize + OptionalSize, SectionCount * SectionHeaderSize);
  if (!Table) return std::nullopt;
  std::vector<TSection> Sections;
  Sections.reserve(SectionCount);
  for (std::size_t At = 0; At < Table->size(); At += SectionHeaderSize) {
    const std::uint32_t VirtualSize = Get32(*Table, At + 8);
    const std::uint32_t RawSize = Get32(*Table, At + 16);
    // A zero virtual size means the raw size, as the loader reads it.
    const std::uint32_t Mapped = VirtualSize == 0 ? RawSize : std::min(VirtualSize, RawSize);
    Sections.push_back({Get32(*Table, At + 12), Mapped, Get32(*Table, At + 20)});
  }
  return TPeImage(File, std::move(Sections), ResourceRva);
}

// One entry of a resource directory. The offsets are relative to the start of
// the resource directory.
struct TResourceEntry {
  std::uint32_t Name;
  std::uint32_t Target;

  static constexpr std::uint32_t KSubdirectoryFlag = 0x80000000;
  [[nodiscard]] bool IsDirectory() const { return (Target & KSubdirectoryFlag) != 0; }
  [[nodiscard]] std::uint32_t Offset() const { return Target & ~KSubdirectoryFlag; }
};

// The resource tree is walked at its three fixed levels (type, name,
// language) and each level must have the expected kind, so an entry that
// points back up the tree cannot make the walk loop.
class TResourceTree {
 public:
  explicit TResourceTree(const TPeImage& Image) : FImage(Image) {}

  // The data of the first language of the first name of resource type Type,
  // cut to MaxSize bytes.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> Read(std::uint32_t Type, std::size_t MaxSize) const {
    const auto TypeEntry = FindById(0, Type);
    if (!TypeEntry || !TypeEntry->IsDirectory()) return std::nullopt;
    const auto NameEntry = FirstEntry(TypeEntry->Offset());
    if (!NameEntry || !NameEntry->IsDirectory()) return std::nullopt;
    const auto LanguageEntry = FirstEntry(NameEntry->Offset());
    if (!LanguageEntry || LanguageEntry->IsDirectory()) return std::nullopt;
    const auto DataEntry = ReadAt(LanguageEntry->Offset(), 8);
    if (!DataEntry) return std::nullopt;
    // The data entry holds an image address, not a directory offset.
    return FImage.ReadRva(Get32(*DataEntry, 0), std::min<std::size_t>(Get32(*DataEntry, 4), MaxSize));
  }

 private:
  static constexpr std::size_t KDirectoryHeaderSize = 16;
  static constexpr std::size_t KEntrySize = 8;

  [[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadAt(std::uint64_t Offset, std::size_t Count) const {
    return FImage.ReadRva(FImage.ResourceRva() + Offset, Count);
  }

  [[nodiscard]] std::optional<std::uint32_t> EntryCount(std::uint32_t Directory) const {
    const auto Header = ReadAt(Directory, KDirectoryHeaderSize);
    if (!Header) return std::nullopt;
    return static_cast<std::uint32_t>(Get16(*Header, 12)) + Get16(*Header, 14);  // named + numbered
  }

  [[nodiscard]] std::optional<TResourceEntry> Entry(std::uint32_t Directory, std::uint32_t Index) const {
    const auto Bytes =
        ReadAt(std::uint64_t{Directory} + KDirectoryHeaderSize + std::uint64_t{Index} * KEntrySize, KEntrySize);
    if (!Bytes) return std::nullopt;
    return TResourceEntry{Get32(*Bytes, 0), Get32(*Bytes, 4)};
  }

  [[nodiscard]] std::optional<TResourceEntry> FirstEntry(std::uint32_t Directory) const {
    const auto Count = EntryCount(Directory);
    if (!Count || *Count == 0) return std::nullopt;
    return Entry(Directory, 0);
  }

  // Entries are read one at a time: a count larger than the directory ends
  // the search at the first entry outside the file instead of allocating.
  [[nodiscard]] std::optional<TResourceEntry> FindById(std::uint32_t Directory, std::uint32_t Id) const {
    const auto Count = EntryCount(Directory);
    for (std::uint32_t Index = 0; Count && Index < *Count; ++Index) {
      const auto Candidate = Entry(Directory, Index);
      if (!Candidate) return std::nullopt;
      if (Candidate->Name == Id) return Candidate;
    }
    return std::nullopt;
  }

  const TPeImage& FImage;
};

constexpr std::size_t Align4(std::size_t Offset) { return (Offset + 3) & ~std::size_t{3}; }

// One node of VS_VERSIONINFO, as byte offsets into the resource data.
struct TVersionBlock {
  std::size_t KeyStart;  // UTF-16 key without its NUL: [KeyStart, KeyEnd)
  std::size_t KeyEnd;
  std::uint16_t ValueLength;  // as stored: characters for text, bytes otherwise
  std::size_t ValueStart;
  std::size_t ValueEnd;
  std::size_t ChildrenStart;
  std::size_t End;
};

// The version resource as the nested key/value blocks it is made of. Every
// block must lie inside its parent and is at least a header long, so the
// scans below always advance and end.
class TVersionResource {
 public:
  explicit TVersionResource(std::vector<std::uint8_t> Data) : FData(std::move(Data)) {}

  [[nodiscard]] std::optional<TVersionBlock> Root() const { return Parse(0, FData.size()); }

  // The child found by following Path from Parent, keys compared without ASCII case.
  [[nodiscard]] std::optional<TVersionBlock> Find(const TVersionBlock& Parent,
                                                  std::initializer_list<std::string_view> Path) const {
    std::optional<TVersionBlock> Block = Parent;
    for (const std::string_view Key : Path) {
      if (!Block) break;
      Block = Child(*Block, Key);
    }
    return Block;
  }

  // A text value, read like the C string it is meant to be, but never past
  // its block.
  [[nodiscard]] std::string Text(const TVersionBlock& Block) const {
    std::u16string Units;
    for (std::size_t At = Block.ValueStart; Block.ValueLength != 0 && At + 2 <= Block.End; At += 2) {
      const std::uint16_t Unit = Get16(FData, At);
      if (Unit == 0) break;
      Units.push_back(static_cast<char16_t>(Unit));
    }
    return Utf16ToUtf8(Units);
  }

  [[nodiscard]] std::optional<std::uint32_t> FirstWord32(const TVersionBlock& Block) const {
    if (Block.ValueEnd - Block.ValueStart < 4) return std::nullopt;
    return Get32(FData, Block.ValueStart);
  }

 private:
  static constexpr std::size_t KHeaderSize = 6;  // wLength, wValueLength, wType
  static constexpr std::uint16_t KTextType = 1;

  [[nodiscard]] std::optional<TVersionBlock> Parse(std::size_t Offset, std::size_t Limit) const {
    if (Offset > Limit || Limit - Offset < KHeaderSize) return std::nullopt;
    const std::uint16_t Length = Get16(FData, Offset);
    if (Length < KHeaderSize || Length > Limit - Offset) return std::nullopt;
    TVersionBlock Block{};
    Block.End = Offset + Length;
    Block.ValueLength = Get16(FData, Offset + 2);
    Block.KeyStart = Offset + KHeaderSize;
    Block.KeyEnd = Block.KeyStart;
    for (;;) {
      if (Block.KeyEnd + 2 > Block.End) return std::nullopt;
      if (Get16(FData, Block.KeyEnd) == 0) break;
      Block.KeyEnd += 2;
    }
    const std::size_t ValueBytes =
        Get16(FData, Offset + 4) == KTextType ? std::size_t{Block.ValueLength} * 2 : Block.ValueLength;
    Block.ValueStart = std::min(Align4(Block.KeyEnd + 2), Block.End);
    Block.ValueEnd = std::min(Block.ValueStart + ValueBytes, Block.End);
    Block.ChildrenStart = std::min(Align4(Block.ValueEnd), Block.End);
    return Block;
  }

  [[nodiscard]] bool KeyIs(const TVersionBlock& Block, std::string_view Key) const {
    if (Block.KeyEnd - Block.KeyStart != Key.size() * 2) return false;
    for (std::size_t Index = 0; Index < Key.size(); ++Index) {
      if (AsciiLower(Get16(FData, Block.KeyStart + Index * 2)) != AsciiLower(static_cast<unsigned char>(Key[Index])))
        return false;
    }
    return true;
  }

  // A malformed child ends the search: what follows it cannot be located.
  [[nodiscard]] std::optional<TVersionBlock> Child(const TVersionBlock& Parent, std::string_view Key) const {
    std::size_t At = Parent.ChildrenStart;
    while (At < Parent.End) {
      const auto Candidate = Parse(At, Parent.End);
      if (!Candidate) return std::nullopt;
      if (KeyIs(*Candidate, Key)) return Candidate;
      At = Align4(Candidate->End);
    }
    return std::nullopt;
  }

  std::vector<std::uint8_t> FData;
};

// "040904e4" for the stored translation 0x04E40409: language first, code page second.
std::string StringTableKey(std::uint32_t Translation) {
  std::array<char, 9> Key{};
  std::snprintf(Key.data(), Key.size(), "%08x", (Translation << 16) | (Translation >> 16));
  return Key.data();
}

void FillFromResource(const TVersionResource& Resource, TVersionInfo& List) {
  const auto Root = Resource.Root();
  if (!Root) return;
  const auto Translation = Resource.Find(*Root, {"VarFileInfo", "Translation"});
  if (!Translation) return;
  const auto Code = Resource.FirstWord32(*Translation);
  if (!Code) return;
  const auto Table = Resource.Find(*Root, {"StringFileInfo", StringTableKey(*Code)});
  if (!Table) return;
  for (const std::string_view Key : KVersionKeys) {
    const auto Block = Resource.Find(*Table, {Key});
    if (!Block) continue;
    std::string Value = Resource.Text(*Block);
    if (!Value.empty()) List.SetValue(Key, std::move(Value));
  }
}

// The same keys in the same order as from a version resource.
void FillFromNote(std::span<const std::uint8_t> Desc, TVersionInfo& List) {
  const auto Pairs = ParseVersionNote(Desc);
  for (const std::string_view Key : KVersionKeys) {
    const auto Pair = FindLine(Pairs, Key);
    if (Pair != Pairs.end() && !Pair->second.empty()) List.SetValue(Key, Pair->second);
  }
}

}  // namespace

void TVersionInfo::SetValue(std::string_view Name, std::string Value) {
  if (const auto Line = FindLine(FLines, Name); Line != FLines.end())
    Line->second = std::move(Value);
  else
    FLines.emplace_back(std::string(Name), std::move(Value));
}

std::optional<std::string> TVersionInfo::Value(std::string_view Name) const {
  const auto Line = FindLine(FLines, Name);
  if (Line == FLines.end()) return std::nullopt;
  return Line->second;
}

void ReadVersionInfo(const std::string& FileName, TVersionInfo& List) {
  List.Clear();
  std::optional<std::vector<std::uint8_t>> Data;
  bool IsPeImage = false;
  try {
    TImageFile File(FileName);
    if (const auto Image = TPeImage::Open(File)) {
      IsPeImage = true;
      Data = TResourceTree(*Image).Read(KResourceTypeVersion, KMaxVersionResourceSize);
    }
  } catch (const EStreamError&) {
    // A file that cannot be opened or read has no version resource to offer.
    return;
  }
  if (Data) {
    FillFromResource(TVersionResource(std::move(*Data)), List);
  } else if (!IsPeImage) {
    if (const auto Note = FindElfNote(FileName, kVersionNoteOwner, kVersionNoteType)) FillFromNote(Note->Desc, List);
  }
}

}  // namespace zindora
