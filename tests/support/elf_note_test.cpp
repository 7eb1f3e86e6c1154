/*
 * Builds little-endian ELF images in memory with chosen note sections, writes them to a temporary
 * folder, and checks FindElfNote and ReadVersionInfo against them. BuildElf writes only what a
 * section-table reader needs: the identification bytes, file type, table offset, entry size and
 * count, and each section's type, offset, size and alignment. The main tests run once for 32-bit
 * and once for 64-bit images. A table of damages then alters a good 64-bit image, and each damaged
 * file must yield neither a note nor version lines. ParseVersionNote is also tested directly on
 * descriptor text.
 */
#include "support/elf_note.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "pe_fixture.h"
#include "support/version_info.h"

namespace zindora {
namespace {

using namespace std::string_literals;
using TBytes = std::vector<std::uint8_t>;
using TLines = std::vector<TVersionInfo::TLine>;

struct TNoteSpec {
  // Written with a terminating zero, so "Zindora" gives a name size of 8.
  std::string Owner;
  std::uint32_t Type;
  TBytes Desc;
};

struct TNoteSection {
  std::vector<TNoteSpec> Notes;
  // Unit used to pad both the name and the descriptor; it is also stored as the section's
  // alignment.
  std::uint64_t Alignment = 4;
};

enum class TElfClass { Elf32, Elf64 };

// Low half first, matching the little-endian data byte written into the header.
void Put64(TBytes& Bytes, std::size_t Offset, std::uint64_t Value) {
  test::Put32(Bytes, Offset, static_cast<std::uint32_t>(Value));
  test::Put32(Bytes, Offset + 4, static_cast<std::uint32_t>(Value >> 32));
}

// The descriptor is the string's bytes, including embedded zeros, with no terminator added.
TBytes Desc(const std::string& Text) { return {Text.begin(), Text.end()}; }

// Each note is the name size, descriptor size and type, then the name and the descriptor, each
// padded to Alignment. For example, "Zindora" ends its name at 12 + 8 = 20, which stays 20 under 4
// and becomes 24 under 8.
TBytes NoteBytes(const std::vector<TNoteSpec>& Notes, std::uint64_t Alignment) {
  TBytes Bytes;
  for (const TNoteSpec& Note : Notes) {
    test::Append32(Bytes, static_cast<std::uint32_t>(Note.Owner.size() + 1));
    test::Append32(Bytes, static_cast<std::uint32_t>(Note.Desc.size()));
    test::Append32(Bytes, Note.Type);
    Bytes.insert(Bytes.end(), Note.Owner.begin(), Note.Owner.end());
    // The + 1 makes room for the terminating zero, which the resize fills in.
    Bytes.resize(test::AlignUp(Bytes.size() + 1, Alignment));
    Bytes.insert(Bytes.end(), Note.Desc.begin(), Note.Desc.end());
    Bytes.resize(test::AlignUp(Bytes.size(), Alignment));
  }
  return Bytes;
}

// An ELF file of the given class: header, the note sections' data, then the
// section table (a null section, one PROGBITS section, the note sections).
struct TElfImage {
  TBytes Bytes;
  std::vector<std::size_t> SectionData;  // file offset of each note section's data
  // Start of the section table; the damage entries compute their offsets from it.
  std::size_t TableOffset = 0;
};

TElfImage BuildElf(TElfClass Class, const std::vector<TNoteSection>& Sections) {
  const bool Wide = Class == TElfClass::Elf64;
  const std::size_t HeaderSize = Wide ? 64 : 52;
  const std::size_t EntrySize = Wide ? 64 : 40;
  TElfImage Image;
  Image.Bytes.resize(HeaderSize);
  // Magic, class (1 for 32-bit, 2 for 64-bit), data encoding 1 for little-endian, and version 1.
  const std::uint8_t Ident[] = {0x7F, 'E', 'L', 'F', static_cast<std::uint8_t>(Wide ? 2 : 1), 1, 1};
  std::copy(std::begin(Ident), std::end(Ident), Image.Bytes.begin());
  // These four bytes sit at HeaderSize and form the .text section written below.
  Image.Bytes.insert(Image.Bytes.end(), {0x90, 0x90, 0x90, 0xC3});  // some code
  for (const TNoteSection& Section : Sections) {
    Image.Bytes.resize(test::AlignUp(Image.Bytes.size(), 8));
    Image.SectionData.push_back(Image.Bytes.size());
    const TBytes Data = NoteBytes(Section.Notes, Section.Alignment);
    Image.Bytes.insert(Image.Bytes.end(), Data.begin(), Data.end());
  }
  Image.Bytes.resize(test::AlignUp(Image.Bytes.size(), 8));
  Image.TableOffset = Image.Bytes.size();
  // Entry 0 stays all zero as the null section, .text takes entry 1, and the note sections take
  // entries 2 onward.
  const std::size_t Count = 2 + Sections.size();
  Image.Bytes.resize(Image.TableOffset + Count * EntrySize);
  const auto PutWord = [&](std::size_t Offset, std::uint64_t Value) {
    if (Wide)
      Put64(Image.Bytes, Offset, Value);
    else
      test::Put32(Image.Bytes, Offset, static_cast<std::uint32_t>(Value));
  };
  // Offset, size and alignment follow the name, type, flags and address fields. For 64-bit they
  // land at 24, 32 and 48; for 32-bit at 16, 20 and 32.
  const auto PutSection = [&](std::size_t Index, std::uint32_t Type, std::uint64_t Offset, std::uint64_t Size,
                              std::uint64_t Alignment) {
    const std::size_t At = Image.TableOffset + Index * EntrySize;
    const std::size_t Width = Wide ? 8 : 4;
    test::Put32(Image.Bytes, At + 4, Type);
    PutWord(At + 8 + 2 * Width, Offset);
    PutWord(At + 8 + 3 * Width, Size);
    PutWord(At + 8 + 4 * Width + 8, Alignment);
  };
  PutSection(1, 1, HeaderSize, 4, 16);  // .text
  for (std::size_t Index = 0; Index < Sections.size(); ++Index) {
    const std::size_t End = Index + 1 < Sections.size() ? Image.SectionData[Index + 1] : Image.TableOffset;
    const std::size_t Size = NoteBytes(Sections[Index].Notes, Sections[Index].Alignment).size();
    // Guards the layout itself: each section's data must end before the next section or the table
    // begins.
    EXPECT_LE(Image.SectionData[Index] + Size, End);
    PutSection(2 + Index, 7, Image.SectionData[Index], Size, Sections[Index].Alignment);
  }
  test::Put16(Image.Bytes, 16, 2);  // executable
  // e_shoff, e_shentsize and e_shnum sit at their standard offsets for each class; e_type is set
  // to executable just above.
  PutWord(Wide ? 0x28 : 0x20, Image.TableOffset);
  test::Put16(Image.Bytes, Wide ? 0x3A : 0x2E, static_cast<std::uint32_t>(EntrySize));
  test::Put16(Image.Bytes, Wide ? 0x3C : 0x30, static_cast<std::uint32_t>(Count));
  return Image;
}

// Zero-separated key=value strings: a value padded with spaces, an empty value, a string without
// "=", and a key in odd case, ended by zeros. The s suffix keeps the embedded zeros.
const std::string KStubDesc =
    "SFXCodeSize=40960           \0TagInfoSize=315\0ProductName=Zindora\0Comment=\0junk without equals\0"
    "fileDESCRIPTION= self-extractor \0\0\0"s;

// A GNU build-id note before ours, as linkers write them.
std::vector<TNoteSection> StubSections(std::uint64_t Alignment = 4) {
  // One section holding a build-id note with 20 bytes of descriptor, then the version note.
  return {{{{"GNU", 3, TBytes(20, 0xAB)}, {"Zindora", kVersionNoteType, Desc(KStubDesc)}}, Alignment}};
}

class ElfNotes : public ::testing::TestWithParam<TElfClass> {
 protected:
  // Every call writes the file "stub" and returns its path.
  std::string Write(const TBytes& Bytes) const {
    return Folder.WriteFile("stub", std::string(Bytes.begin(), Bytes.end()));
  }
  testing::TTempFolder Folder;
};

// DescOffset must point at the descriptor's own bytes in the file, so those bytes are compared
// with the image.
TEST_P(ElfNotes, TheVersionNoteIsFoundBehindOtherNotesWithItsPlaceInTheFile) {
  const TElfImage Image = BuildElf(GetParam(), StubSections());
  const auto Note = FindElfNote(Write(Image.Bytes), kVersionNoteOwner, kVersionNoteType);
  ASSERT_TRUE(Note);
  EXPECT_EQ(Note->Desc, Desc(KStubDesc));
  ASSERT_LE(Note->DescOffset + Note->Desc.size(), Image.Bytes.size());
  EXPECT_TRUE(std::equal(Note->Desc.begin(), Note->Desc.end(),
                         Image.Bytes.begin() + static_cast<std::ptrdiff_t>(Note->DescOffset)));
}

TEST_P(ElfNotes, ReadVersionInfoGivesTheKeysOfAVersionResourceInTheirOrder) {
  TVersionInfo Info;
  ReadVersionInfo(Write(BuildElf(GetParam(), StubSections()).Bytes), Info);
  // Keys regardless of case, spaces around values dropped, empty values and
  // strings without "=" passed over, order as for a version resource.
  EXPECT_EQ(Info.Lines(), (TLines{{"FileDescription", "self-extractor"},
                                  {"ProductName", "Zindora"},
                                  {"SFXCodeSize", "40960"},
                                  {"TagInfoSize", "315"}}));
}

// With alignment 8, the 20-byte build-id descriptor ends at 36, which pads to 40. The version note
// therefore starts 4 bytes later than with alignment 4.
TEST_P(ElfNotes, NotesInSectionsAlignedToEightAreFound) {
  const auto Note =
      FindElfNote(Write(BuildElf(GetParam(), StubSections(8)).Bytes), kVersionNoteOwner, kVersionNoteType);
  ASSERT_TRUE(Note);
  EXPECT_EQ(Note->Desc, Desc(KStubDesc));
}

// The owner is a prefix, an extension and an exact match with the type off by one, so none of the
// three may be found.
TEST_P(ElfNotes, OwnerAndTypeMustMatchExactly) {
  const std::vector<TNoteSection> Others{{{{"Zindor", kVersionNoteType, Desc("A=1")},
                                           {"Zindora2", kVersionNoteType, Desc("A=2")},
                                           {"Zindora", kVersionNoteType + 1, Desc("A=3")}}}};
  EXPECT_FALSE(FindElfNote(Write(BuildElf(GetParam(), Others).Bytes), kVersionNoteOwner, kVersionNoteType));
}

INSTANTIATE_TEST_SUITE_P(BothClasses, ElfNotes, ::testing::Values(TElfClass::Elf32, TElfClass::Elf64));

// Each damage, applied to a good 64-bit stub, must leave nothing found and
// nothing read out of bounds.
struct TDamage {
  const char* Name;
  // Mutates the freshly built image in place before it is written.
  void (*Apply)(TElfImage& Image);
};

// The offsets assume the 64-bit layout. 0x28 is the table offset and 0x3A the entry size.
// TableOffset + 2 * 64 + 32 is the first note section's size. SectionData[0] + 4 is the build-id
// note's descriptor size.
const TDamage KDamages[] = {
    {"not ELF", [](TElfImage& Image) { Image.Bytes[1] = 'X'; }},
    {"big-endian", [](TElfImage& Image) { Image.Bytes[5] = 2; }},
    {"unknown class", [](TElfImage& Image) { Image.Bytes[4] = 3; }},
    {"section table past the end", [](TElfImage& Image) { Put64(Image.Bytes, 0x28, Image.Bytes.size()); }},
    {"section entries too small", [](TElfImage& Image) { test::Put16(Image.Bytes, 0x3A, 16); }},
    {"cut inside the section table", [](TElfImage& Image) { Image.Bytes.resize(Image.TableOffset + 100); }},
    {"note section past the end",
     [](TElfImage& Image) { Put64(Image.Bytes, Image.TableOffset + 2 * 64 + 32, Image.Bytes.size()); }},
    {"descriptor overruns its section",
     [](TElfImage& Image) { test::Put32(Image.Bytes, Image.SectionData[0] + 4, 0xFFFFFFF0); }},
    {"header only", [](TElfImage& Image) { Image.Bytes.resize(10); }},
};

TEST(ElfNoteDamage, DamagedFilesHaveNoNoteAndNoVersionInfo) {
  testing::TTempFolder Folder;
  for (const TDamage& Damage : KDamages) {
    TElfImage Image = BuildElf(TElfClass::Elf64, StubSections());
    Damage.Apply(Image);
    const std::string Name = Folder.WriteFile("stub", std::string(Image.Bytes.begin(), Image.Bytes.end()));
    EXPECT_FALSE(FindElfNote(Name, kVersionNoteOwner, kVersionNoteType)) << Damage.Name;
    TVersionInfo Info;
    // A stale line is set first, so the emptiness check also proves that ReadVersionInfo clears
    // lines left over from before.
    Info.SetValue("Stale", "line");
    ReadVersionInfo(Name, Info);
    EXPECT_TRUE(Info.Empty()) << Damage.Name;
  }
}

TEST(ElfNoteDamage, AMissingFileHasNoNote) {
  EXPECT_FALSE(FindElfNote("/nonexistent/stub", kVersionNoteOwner, kVersionNoteType));
}

// Parsing ends at the first empty string, so D=4 after the double zero is dropped. Spaces around
// values are trimmed, and B keeps its empty value. A final pair with no trailing zero, as in
// "E=5", is still read.
TEST(VersionNoteText, PairsStopAtThePadding) {
  const std::string Text = "A= x \0B=\0C=3\0\0D=4\0"s;
  EXPECT_EQ(ParseVersionNote(Desc(Text)),
            (std::vector<std::pair<std::string, std::string>>{{"A", "x"}, {"B", ""}, {"C", "3"}}));
  EXPECT_EQ(ParseVersionNote(Desc("E=5")), (std::vector<std::pair<std::string, std::string>>{{"E", "5"}}));
}

}  // namespace
}  // namespace zindora
