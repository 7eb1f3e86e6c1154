// Small Windows program images built in memory, for tests of code that reads
// PE files: a version resource assembled from TVersionNode trees, and a PE32
// or PE32+ image with a one-instruction .text section and a .rsrc section
// holding the given resources. TPeFixture reports where each structure landed
// so that tests can cut or corrupt the image at exact places.
//
//   const auto Version = zindora::test::SerialiseVersion(zindora::test::VersionInfo({...}));
//   const auto Image = zindora::test::BuildPe(zindora::test::TPeKind::Pe32, {{16, 1, 0x0409, Version.Bytes}});
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zindora::test {

inline void Put16(std::vector<std::uint8_t>& Bytes, std::size_t Offset, std::uint32_t Value) {
  Bytes.at(Offset) = static_cast<std::uint8_t>(Value);
  Bytes.at(Offset + 1) = static_cast<std::uint8_t>(Value >> 8);
}
inline void Put32(std::vector<std::uint8_t>& Bytes, std::size_t Offset, std::uint32_t Value) {
  Put16(Bytes, Offset, Value & 0xFFFF);
  Put16(Bytes, Offset + 2, Value >> 16);
}
inline void Append16(std::vector<std::uint8_t>& Bytes, std::uint32_t Value) {
  Bytes.resize(Bytes.size() + 2);
  Put16(Bytes, Bytes.size() - 2, Value);
}
inline void Append32(std::vector<std::uint8_t>& Bytes, std::uint32_t Value) {
  Bytes.resize(Bytes.size() + 4);
  Put32(Bytes, Bytes.size() - 4, Value);
}
inline std::size_t AlignUp(std::size_t Value, std::size_t Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

// ---- version resource

// One block of VS_VERSIONINFO: wLength is computed, the rest is stored as given.
struct TVersionNode {
  std::u16string Key;
  std::uint16_t Type = 0;  // 1 text, 0 binary
  std::uint16_t ValueLength = 0;
  std::vector<std::uint8_t> Value;
  std::vector<TVersionNode> Children;
};

inline std::vector<std::uint8_t> Utf16Bytes(const std::u16string& Text) {
  std::vector<std::uint8_t> Bytes;
  for (const char16_t Unit : Text) Append16(Bytes, Unit);
  Append16(Bytes, 0);
  return Bytes;
}

// A String block; its value length counts characters with the NUL, as
// resource compilers write it.
inline TVersionNode TextValue(std::u16string Key, const std::u16string& Value) {
  return {std::move(Key), 1, static_cast<std::uint16_t>(Value.size() + 1), Utf16Bytes(Value), {}};
}

inline TVersionNode StringTable(std::u16string Key, std::vector<TVersionNode> Strings) {
  return {std::move(Key), 1, 0, {}, std::move(Strings)};
}

inline TVersionNode StringFileInfo(std::vector<TVersionNode> Tables) {
  return {u"StringFileInfo", 1, 0, {}, std::move(Tables)};
}

struct TTranslation {
  std::uint16_t Language;
  std::uint16_t CodePage;
};

inline TVersionNode VarFileInfo(const std::vector<TTranslation>& Translations) {
  TVersionNode Var{u"Translation", 0, 0, {}, {}};
  for (const TTranslation& Translation : Translations) {
    Append16(Var.Value, Translation.Language);
    Append16(Var.Value, Translation.CodePage);
  }
  Var.ValueLength = static_cast<std::uint16_t>(Var.Value.size());
  return {u"VarFileInfo", 1, 0, {}, {std::move(Var)}};
}

// The root block with a VS_FIXEDFILEINFO value.
inline TVersionNode VersionInfo(std::vector<TVersionNode> Children) {
  constexpr std::size_t FixedFileInfoSize = 52;
  TVersionNode Root{u"VS_VERSION_INFO", 0, FixedFileInfoSize, std::vector<std::uint8_t>(FixedFileInfoSize),
                    std::move(Children)};
  Put32(Root.Value, 0, 0xFEEF04BD);  // signature
  Put32(Root.Value, 4, 0x00010000);  // structure version
  return Root;
}

struct TSerialisedVersion {
  struct TBlockAt {
    std::size_t Block;  // offset of wLength
    std::size_t Value;  // offset of the value
  };
  std::vector<std::uint8_t> Bytes;
  std::map<std::u16string, TBlockAt> Blocks;  // first block of each key
};

inline void SerialiseNode(const TVersionNode& Node, TSerialisedVersion& Out) {
  std::vector<std::uint8_t>& Bytes = Out.Bytes;
  const std::size_t Start = Bytes.size();
  Append16(Bytes, 0);
  Append16(Bytes, Node.ValueLength);
  Append16(Bytes, Node.Type);
  const std::vector<std::uint8_t> Key = Utf16Bytes(Node.Key);
  Bytes.insert(Bytes.end(), Key.begin(), Key.end());
  Bytes.resize(AlignUp(Bytes.size(), 4));
  Out.Blocks.try_emplace(Node.Key, TSerialisedVersion::TBlockAt{Start, Bytes.size()});
  Bytes.insert(Bytes.end(), Node.Value.begin(), Node.Value.end());
  for (const TVersionNode& Child : Node.Children) {
    Bytes.resize(AlignUp(Bytes.size(), 4));
    SerialiseNode(Child, Out);
  }
  Put16(Bytes, Start, static_cast<std::uint32_t>(Bytes.size() - Start));
}

inline TSerialisedVersion SerialiseVersion(const TVersionNode& Root) {
  TSerialisedVersion Out;
  SerialiseNode(Root, Out);
  return Out;
}

// ---- PE image

enum class TPeKind { Pe32, Pe32Plus };

struct TResource {
  std::uint32_t Type;
  std::uint32_t Name;
  std::uint32_t Language;
  std::vector<std::uint8_t> Data;
};

struct TPeFixture {
  // File offsets of the parts of one resource.
  struct TResourceAt {
    std::size_t TypeEntry;          // its entry in the root directory
    std::size_t NameDirectory;      // the type's directory of names
    std::size_t LanguageDirectory;  // the name's directory of languages
    std::size_t DataEntry;
    std::size_t Data;
  };

  static constexpr std::size_t KPeHeader = 0x40;
  static constexpr std::size_t KOptionalHeader = KPeHeader + 24;
  static constexpr std::size_t KResourceSection = 0x400;
  static constexpr std::uint32_t KResourceRva = 0x2000;

  std::vector<std::uint8_t> Bytes;
  std::size_t SectionTable = 0;
  std::size_t ResourceDirectoryField = 0;  // data directory entry 2
  std::vector<TResourceAt> Resources;

  // The section header of .rsrc (the second section).
  [[nodiscard]] std::size_t ResourceSectionHeader() const { return SectionTable + 40; }
  // Offset of a file position inside .rsrc from the start of the resource
  // directory, as directory entries store it.
  [[nodiscard]] static std::uint32_t ResourceOffset(std::size_t FileOffset) {
    return static_cast<std::uint32_t>(FileOffset - KResourceSection);
  }
};

// Lays out .rsrc as: root directory (the types), then for each resource a
// directory of its names and one of its languages, one entry each, then all
// data entries, then the data (8-aligned). Resources keep the given order.
inline std::vector<std::uint8_t> BuildResourceSection(const std::vector<TResource>& Resources,
                                                      std::vector<TPeFixture::TResourceAt>& Where) {
  constexpr std::size_t DirectorySize = 16;
  constexpr std::size_t EntrySize = 8;
  constexpr std::size_t DataEntrySize = 16;
  constexpr std::size_t SubdirectoriesPerResource = 2;
  constexpr std::uint32_t Subdirectory = 0x80000000;
  const std::size_t Count = Resources.size();
  const std::size_t Subdirectories = DirectorySize + Count * EntrySize;
  const std::size_t DataEntries = Subdirectories + Count * SubdirectoriesPerResource * (DirectorySize + EntrySize);

  std::vector<std::uint8_t> Section(DataEntries + Count * DataEntrySize);
  // A directory header followed by its entries; all entries are numbered.
  const auto PutDirectory = [&Section](std::size_t At, std::size_t Entries) {
    Put16(Section, At + 14, static_cast<std::uint32_t>(Entries));
  };
  const auto PutEntry = [&Section](std::size_t At, std::uint32_t Name, std::size_t Target) {
    Put32(Section, At, Name);
    Put32(Section, At + 4, static_cast<std::uint32_t>(Target));
  };
  const auto InFile = [](std::size_t Offset) { return TPeFixture::KResourceSection + Offset; };
  PutDirectory(0, Count);
  for (std::size_t Index = 0; Index < Count; ++Index) {
    const TResource& Resource = Resources[Index];
    const std::size_t TypeEntry = DirectorySize + Index * EntrySize;
    const std::size_t NameDirectory = Subdirectories + Index * SubdirectoriesPerResource * (DirectorySize + EntrySize);
    const std::size_t LanguageDirectory = NameDirectory + DirectorySize + EntrySize;
    const std::size_t DataEntry = DataEntries + Index * DataEntrySize;
    const std::size_t DataAt = AlignUp(Section.size(), 8);
    PutEntry(TypeEntry, Resource.Type, Subdirectory | NameDirectory);
    PutDirectory(NameDirectory, 1);
    PutEntry(NameDirectory + DirectorySize, Resource.Name, Subdirectory | LanguageDirectory);
    PutDirectory(LanguageDirectory, 1);
    PutEntry(LanguageDirectory + DirectorySize, Resource.Language, DataEntry);
    Put32(Section, DataEntry, static_cast<std::uint32_t>(TPeFixture::KResourceRva + DataAt));
    Put32(Section, DataEntry + 4, static_cast<std::uint32_t>(Resource.Data.size()));
    Section.resize(DataAt);
    Section.insert(Section.end(), Resource.Data.begin(), Resource.Data.end());
    Where.push_back(
        {InFile(TypeEntry), InFile(NameDirectory), InFile(LanguageDirectory), InFile(DataEntry), InFile(DataAt)});
  }
  return Section;
}

// A complete image; without resources it has no .rsrc section and no
// resource directory.
inline TPeFixture BuildPe(TPeKind Kind, const std::vector<TResource>& Resources) {
  constexpr std::size_t FileAlignment = 0x200;
  constexpr std::size_t SectionAlignment = 0x1000;
  constexpr std::size_t TextSection = 0x200;
  constexpr std::uint32_t TextRva = 0x1000;
  const bool Plus = Kind == TPeKind::Pe32Plus;
  const std::size_t OptionalSize = Plus ? 240 : 224;
  const std::size_t Directories = TPeFixture::KOptionalHeader + (Plus ? 112 : 96);

  TPeFixture Image;
  const std::vector<std::uint8_t> Rsrc = BuildResourceSection(Resources, Image.Resources);
  const bool HasResources = !Resources.empty();
  Image.Bytes.resize(TPeFixture::KResourceSection + (HasResources ? AlignUp(Rsrc.size(), FileAlignment) : 0));
  std::vector<std::uint8_t>& Bytes = Image.Bytes;

  Bytes[0] = 'M';
  Bytes[1] = 'Z';
  Put32(Bytes, 0x3C, TPeFixture::KPeHeader);
  Put32(Bytes, TPeFixture::KPeHeader, 0x00004550);  // "PE\0\0"
  const std::size_t Coff = TPeFixture::KPeHeader + 4;
  Put16(Bytes, Coff, Plus ? 0x8664 : 0x014C);
  Put16(Bytes, Coff + 2, HasResources ? 2 : 1);
  Put16(Bytes, Coff + 16, static_cast<std::uint32_t>(OptionalSize));
  Put16(Bytes, Coff + 18, Plus ? 0x0022 : 0x0102);  // executable, 32-bit or large-address aware

  const std::size_t Optional = TPeFixture::KOptionalHeader;
  const std::size_t ImageSize =
      TextRva + SectionAlignment + (HasResources ? AlignUp(Rsrc.size(), SectionAlignment) : 0);
  Put16(Bytes, Optional, Plus ? 0x20B : 0x10B);
  Put32(Bytes, Optional + 4, FileAlignment);  // size of code
  Put32(Bytes, Optional + 16, TextRva);       // entry point
  Put32(Bytes, Optional + 20, TextRva);       // base of code
  Put32(Bytes, Optional + (Plus ? 24 : 28), 0x00400000);
  Put32(Bytes, Optional + 32, SectionAlignment);
  Put32(Bytes, Optional + 36, FileAlignment);
  Put16(Bytes, Optional + 40, 4);  // operating system version
  Put16(Bytes, Optional + 48, 4);  // subsystem version
  Put32(Bytes, Optional + 56, static_cast<std::uint32_t>(ImageSize));
  Put32(Bytes, Optional + 60, TextSection);  // size of headers
  Put16(Bytes, Optional + 68, 2);            // Windows GUI
  Put32(Bytes, Directories - 4, 16);         // data directory count
  Image.ResourceDirectoryField = Directories + 2 * 8;
  if (HasResources) {
    Put32(Bytes, Image.ResourceDirectoryField, TPeFixture::KResourceRva);
    Put32(Bytes, Image.ResourceDirectoryField + 4, static_cast<std::uint32_t>(Rsrc.size()));
  }

  Image.SectionTable = Optional + OptionalSize;
  const auto PutSection = [&Bytes](std::size_t At, const char* Name, std::size_t VirtualSize, std::uint32_t Rva,
                                   std::size_t RawOffset, std::uint32_t Flags) {
    for (std::size_t Index = 0; Name[Index] != '\0'; ++Index)
      Bytes[At + Index] = static_cast<std::uint8_t>(Name[Index]);
    Put32(Bytes, At + 8, static_cast<std::uint32_t>(VirtualSize));
    Put32(Bytes, At + 12, Rva);
    Put32(Bytes, At + 16, static_cast<std::uint32_t>(AlignUp(VirtualSize, FileAlignment)));
    Put32(Bytes, At + 20, static_cast<std::uint32_t>(RawOffset));
    Put32(Bytes, At + 36, Flags);
  };
  PutSection(Image.SectionTable, ".text", 1, TextRva, TextSection, 0x60000020);  // code, execute, read
  Bytes[TextSection] = 0xC3;                                                     // ret
  if (HasResources) {
    PutSection(Image.ResourceSectionHeader(), ".rsrc", Rsrc.size(), TPeFixture::KResourceRva,
               TPeFixture::KResourceSection, 0x40000040);  // initialised data, read
    std::copy(Rsrc.begin(), Rsrc.end(), Bytes.begin() + static_cast<std::ptrdiff_t>(TPeFixture::KResourceSection));
  }
  return Image;
}

}  // namespace zindora::test
