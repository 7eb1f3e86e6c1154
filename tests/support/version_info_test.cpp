/*
 * Tests ReadVersionInfo against PE images that the fixture helpers build in memory. A version
 * resource is serialised from a tree of blocks, placed between an icon and a manifest resource,
 * written to a temporary program file and read back into a TVersionInfo, whose lines are then
 * compared. FullLines gives the expected report order, which differs from the order the strings
 * are stored in, and OnlyLines picks a subset of it. The reader is fed PE32 and PE32+ headers,
 * case-varied keys, non-ASCII values, truncated files and single-field corruptions, and each must
 * give the expected lines or none at all.
 */
#include "support/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "pe_fixture.h"

namespace zindora {
namespace {

using TLines = std::vector<TVersionInfo::TLine>;
using test::TPeKind;

// Resource type ids of the three root directory entries; the reader has to pick KVersionType and
// pass over the other two.
constexpr std::uint32_t KIconType = 3;
constexpr std::uint32_t KVersionType = 16;
constexpr std::uint32_t KManifestType = 24;
// Language id every fixture resource is stored under; it is also the language half of the
// translation pair in VersionResource.
constexpr std::uint32_t KEnglishUs = 0x0409;

// The strings of the usual stub, deliberately not in the order they are
// reported, with one key nobody asks for.
std::vector<test::TVersionNode> StandardStrings() {
  // PrivateBuild is stored here but absent from FullLines, so the reader must drop keys it does
  // not report.
  return {test::TextValue(u"TagInfoSize", u"315"),
          test::TextValue(u"ProductVersion", u"1.2"),
          test::TextValue(u"CompanyName", u"Zindora Project"),
          test::TextValue(u"PrivateBuild", u"not reported"),
          test::TextValue(u"SFXCodeSize", u"40960"),
          test::TextValue(u"FileDescription", u"Zindora self-extractor"),
          test::TextValue(u"Comment", u"stub"),
          test::TextValue(u"FileVersion", u"1.2.0.7"),
          test::TextValue(u"InternalName", u"zsfx"),
          test::TextValue(u"Author", u"Zindora team"),
          test::TextValue(u"LegalCopyright", u"Copyright 2024"),
          test::TextValue(u"OriginalFileName", u"zsfx.exe"),
          test::TextValue(u"ProductName", u"Zindora")};
}

// Expected report for StandardStrings: the usual keys first in a fixed order, then Author,
// Comment, SFXCodeSize and TagInfoSize.
const TLines& FullLines() {
  // A function-local static, so OnlyLines and the test cases can use the lines without copying
  // them each time.
  static const TLines Lines{{"CompanyName", "Zindora Project"},
                            {"FileDescription", "Zindora self-extractor"},
                            {"FileVersion", "1.2.0.7"},
                            {"InternalName", "zsfx"},
                            {"LegalCopyright", "Copyright 2024"},
                            {"OriginalFileName", "zsfx.exe"},
                            {"ProductName", "Zindora"},
                            {"ProductVersion", "1.2"},
                            {"Author", "Zindora team"},
                            {"Comment", "stub"},
                            {"SFXCodeSize", "40960"},
                            {"TagInfoSize", "315"}};
  return Lines;
}

// Keeps FullLines' order, not the order of Names: {"TagInfoSize", "CompanyName"} gives CompanyName
// first, then TagInfoSize.
TLines OnlyLines(std::initializer_list<std::string> Names) {
  TLines Lines;
  std::ranges::copy_if(FullLines(), std::back_inserter(Lines), [Names](const TVersionInfo::TLine& Line) {
    return std::ranges::find(Names, Line.first) != Names.end();
  });
  return Lines;
}

// One string table keyed TableKey, plus a translation list holding the single pair 0x0409 /
// 0x04E4, which the default key spells as eight hex digits; any other key leaves the translation
// naming a table that is not there.
test::TSerialisedVersion VersionResource(std::vector<test::TVersionNode> Strings,
                                         std::u16string TableKey = u"040904e4") {
  return test::SerialiseVersion(
      test::VersionInfo({test::StringFileInfo({test::StringTable(std::move(TableKey), std::move(Strings))}),
                         test::VarFileInfo({{0x0409, 0x04E4}})}));
}

// The version resource sits between an icon and a manifest, so the reader
// has to pick its type out of the root directory.
test::TPeFixture ImageWithVersion(const test::TSerialisedVersion& Version, TPeKind Kind = TPeKind::Pe32) {
  // Built in type order icon, version, manifest, so the version resource is the second entry of
  // the fixture's Resources.
  return test::BuildPe(Kind, {{KIconType, 1, KEnglishUs, std::vector<std::uint8_t>(40, 0x11)},
                              {KVersionType, 1, KEnglishUs, Version.Bytes},
                              {KManifestType, 1, KEnglishUs, std::vector<std::uint8_t>(24, '<')}});
}
// Position of the version resource in Resources, following the order ImageWithVersion passes to
// BuildPe.
constexpr std::size_t KVersionIndex = 1;

class ReadVersionInfoTest : public ::testing::Test {
 protected:
  std::string WriteImage(const std::vector<std::uint8_t>& Bytes) {
    return FFolder.WriteFile("program.exe", std::string(Bytes.begin(), Bytes.end()));
  }

  // The stale line is set first, so every expected result also checks that ReadVersionInfo clears
  // the info: a failed read must leave no line at all, not the stale one.
  static TLines Read(const std::string& FileName) {
    TVersionInfo Info;
    Info.SetValue("Stale", "line from an earlier read");
    ReadVersionInfo(FileName, Info);
    return Info.Lines();
  }

  TLines ReadImage(const std::vector<std::uint8_t>& Bytes) { return Read(WriteImage(Bytes)); }

  testing::TTempFolder FFolder;
};

TEST_F(ReadVersionInfoTest, ReportsTheKnownKeysInTheirFixedOrder) {
  // Both header kinds must give the same lines, since the optional header layouts differ between
  // PE32 and PE32+.
  for (const TPeKind Kind : {TPeKind::Pe32, TPeKind::Pe32Plus}) {
    SCOPED_TRACE(Kind == TPeKind::Pe32 ? "PE32" : "PE32+");
    EXPECT_EQ(ReadImage(ImageWithVersion(VersionResource(StandardStrings()), Kind).Bytes), FullLines());
  }
}

TEST_F(ReadVersionInfoTest, MatchesKeysAndTableWithoutAsciiCase) {
  // Resource compilers keep the spelling they are given; Windows matches
  // these keys without case, and "OriginalFilename" is the usual spelling.
  const auto Version = VersionResource(
      {test::TextValue(u"OriginalFilename", u"zsfx.exe"), test::TextValue(u"sfxcodesize", u"40960")}, u"040904E4");
  // Keys are reported in the reader's own spelling, and the upper-case table key still matches the
  // lower-case hex of the translation.
  EXPECT_EQ(ReadImage(ImageWithVersion(Version).Bytes),
            (TLines{{"OriginalFileName", "zsfx.exe"}, {"SFXCodeSize", "40960"}}));
}

TEST_F(ReadVersionInfoTest, MissingAndEmptyValuesLeaveNoLine) {
  // An empty Comment counts as missing; the two remaining lines come out in the fixed order, not
  // the stored one.
  const auto Version = VersionResource({test::TextValue(u"TagInfoSize", u"315"), test::TextValue(u"Comment", u""),
                                        test::TextValue(u"CompanyName", u"Zindora Project")});
  EXPECT_EQ(ReadImage(ImageWithVersion(Version).Bytes),
            (TLines{{"CompanyName", "Zindora Project"}, {"TagInfoSize", "315"}}));
}

TEST_F(ReadVersionInfoTest, ConvertsValuesToUtf8) {
  // The lone high surrogate 0xD800 has no partner, so it cannot be encoded as it stands.
  const auto Version = VersionResource({test::TextValue(u"CompanyName", u"\u00A9 Zindora"),
                                        test::TextValue(u"FileDescription", u"clef \U0001D11E"),
                                        test::TextValue(u"FileVersion", u"lone \xD800 surrogate")});
  // U+00A9 becomes the two bytes C2 A9, the surrogate pair for U+1D11E becomes four bytes, and the
  // lone surrogate becomes the replacement character EF BF BD.
  EXPECT_EQ(ReadImage(ImageWithVersion(Version).Bytes), (TLines{{"CompanyName", "\xC2\xA9 Zindora"},
                                                                {"FileDescription", "clef \xF0\x9D\x84\x9E"},
                                                                {"FileVersion", "lone \xEF\xBF\xBD surrogate"}}));
}

TEST_F(ReadVersionInfoTest, UsesTheStringTableOfTheFirstTranslation) {
  // The table for the second translation is stored first; the reader must follow the first
  // translation pair, not take the first table.
  const auto Version = test::SerialiseVersion(test::VersionInfo(
      {test::StringFileInfo({test::StringTable(u"040704b0", {test::TextValue(u"CompanyName", u"Zindora GmbH")}),
                             test::StringTable(u"040904e4", {test::TextValue(u"CompanyName", u"Zindora Ltd")})}),
       test::VarFileInfo({{0x0409, 0x04E4}, {0x0407, 0x04B0}})}));
  EXPECT_EQ(ReadImage(ImageWithVersion(Version).Bytes), (TLines{{"CompanyName", "Zindora Ltd"}}));
}

TEST_F(ReadVersionInfoTest, GivesNothingWhenTheTranslationHasNoStringTable) {
  // The only table does not match the translation's pair, and the reader must not fall back to it.
  const auto Version = test::SerialiseVersion(
      test::VersionInfo({test::StringFileInfo({test::StringTable(u"040904e4", StandardStrings())}),
                         test::VarFileInfo({{0x0407, 0x04B0}})}));
  EXPECT_TRUE(ReadImage(ImageWithVersion(Version).Bytes).empty());
}

TEST_F(ReadVersionInfoTest, GivesNothingForImagesWithoutVersionResource) {
  // An image with no resources at all, then one whose only resource is an icon.
  EXPECT_TRUE(ReadImage(test::BuildPe(TPeKind::Pe32, {}).Bytes).empty());
  EXPECT_TRUE(
      ReadImage(test::BuildPe(TPeKind::Pe32, {{KIconType, 1, KEnglishUs, std::vector<std::uint8_t>(40, 0x11)}}).Bytes)
          .empty());
}

TEST_F(ReadVersionInfoTest, GivesNothingForFilesThatAreNoPrograms) {
  // The text file starts with "MZ", so the DOS signature alone must not make a file pass as a
  // program.
  const struct {
    const char* What;
    std::string FileName;
  } Cases[] = {
      {"missing file", FFolder / "missing.exe"},
      {"folder", FFolder.Path().string()},
      {"empty file", FFolder.WriteFile("empty.exe", "")},
      {"text file", FFolder.WriteFile("readme.txt", "MZ is how this text starts, but it is no program.\n")},
  };
  for (const auto& Case : Cases) EXPECT_TRUE(Read(Case.FileName).empty()) << Case.What;
}

TEST_F(ReadVersionInfoTest, TruncatedCopyGivesAllLinesOrNone) {
  const auto Version = VersionResource(StandardStrings());
  const auto Image = ImageWithVersion(Version);
  // Every structure the reader needs lies before the end of the version data.
  const std::size_t VersionEnd = Image.Resources[KVersionIndex].Data + Version.Bytes.size();
  const std::string FileName = WriteImage(Image.Bytes);
  // Cut-- > 0 tests before it decrements, so the body first sees the full length and last sees 0,
  // trying every length once.
  for (std::size_t Cut = Image.Bytes.size() + 1; Cut-- > 0;) {
    std::filesystem::resize_file(FileName, Cut);
    // Any length that still holds the whole version data reads in full; anything shorter must give
    // no lines, never a partial report.
    const TLines Expected = Cut >= VersionEnd ? FullLines() : TLines{};
    // ASSERT stops at the first failing length instead of reporting one failure per byte.
    ASSERT_EQ(Read(FileName), Expected) << "file cut to " << Cut << " bytes";
  }
}

TEST_F(ReadVersionInfoTest, CorruptedCopyGivesNoneOrTheLinesBeforeTheDamage) {
  using test::Put16;
  using test::Put32;
  using test::TPeFixture;
  using TBytes = std::vector<std::uint8_t>;
  const auto Version = VersionResource(StandardStrings());
  const auto Image = ImageWithVersion(Version);
  const auto& At = Image.Resources[KVersionIndex];
  // Block and Value turn the serialiser's offsets, which are relative to the version data, into
  // file offsets of a block's header or its value.
  const auto Block = [&](const std::u16string& Key) { return At.Data + Version.Blocks.at(Key).Block; };
  const auto Value = [&](const std::u16string& Key) { return At.Data + Version.Blocks.at(Key).Value; };
  // File offset of the root resource directory; Root + 14 is its count of id entries.
  const std::size_t Root = TPeFixture::KResourceSection;
  // Data directory entries are 8 bytes each and the resource entry is the third, so this steps
  // back to the start of the array and then 4 more bytes to the directory count. A count of 2
  // leaves the resource entry out.
  const std::size_t DirectoryCount = Image.ResourceDirectoryField - 2 * 8 - 4;
  // Section header of the resource section; the cases below write its virtual size (+8), raw size
  // (+16) and raw data pointer (+20).
  const std::size_t RsrcHeader = Image.ResourceSectionHeader();
  const TLines None;
  TLines WithoutTerminator = FullLines();
  // The case that overwrites ProductName's terminating zero with 'X' expects the value to run on
  // with that X.
  std::ranges::find(WithoutTerminator, "ProductName", &TVersionInfo::TLine::first)->second = "ZindoraX";

  const struct {
    const char* What;
    std::function<void(TBytes&)> Damage;
    TLines Expected;
  } Cases[] = {
      {"DOS signature", [](TBytes& B) { B[0] = 'X'; }, None},
      {"PE header offset beyond the file", [](TBytes& B) { Put32(B, 0x3C, 0x7FFFFFF0); }, None},
      {"PE header offset wrapping 32 bits", [](TBytes& B) { Put32(B, 0x3C, 0xFFFFFFFE); }, None},
      {"PE signature", [](TBytes& B) { Put32(B, TPeFixture::KPeHeader, 0x00004551); }, None},
      {"optional header magic", [](TBytes& B) { Put16(B, TPeFixture::KOptionalHeader, 0x0107); }, None},
      {"optional header longer than the file", [](TBytes& B) { Put16(B, TPeFixture::KPeHeader + 20, 0xFFFF); }, None},
      {"no resource data directory", [=](TBytes& B) { Put32(B, DirectoryCount, 2); }, None},
      {"section count beyond the file", [](TBytes& B) { Put16(B, TPeFixture::KPeHeader + 6, 0xFFFF); }, None},
      {"resource directory outside every section",
       [&](TBytes& B) { Put32(B, Image.ResourceDirectoryField, 0x00900000); }, None},
      {"resource section data beyond the file", [=](TBytes& B) { Put32(B, RsrcHeader + 20, 0xFFFFFE00); }, None},
      {"resource section sizes beyond the file",
       [=](TBytes& B) {
         // Huge virtual and raw sizes must still be bounded by the file, so every structure can be
         // read and all lines appear.
         Put32(B, RsrcHeader + 8, 0x7FFFFFFF);
         Put32(B, RsrcHeader + 16, 0x7FFFFFFF);
       },
       FullLines()},
      {"root entry count beyond its directory", [=](TBytes& B) { Put16(B, Root + 14, 0xFFFF); }, FullLines()},
      {"root entry count beyond its directory, no version type",
       [&](TBytes& B) {
         // An id entry count past the directory's end, together with a changed version type id,
         // means the scan must stop at the section bound and find no version.
         Put16(B, Root + 14, 0xFFFF);
         Put32(B, At.TypeEntry, KVersionType + 1);
       },
       None},
      {"version type pointing back at the root", [&](TBytes& B) { Put32(B, At.TypeEntry + 4, 0x80000000); }, None},
      {"version type pointing at a data entry",
       [&](TBytes& B) { Put32(B, At.TypeEntry + 4, TPeFixture::ResourceOffset(At.DataEntry)); }, None},
      {"version type pointing beyond the section", [&](TBytes& B) { Put32(B, At.TypeEntry + 4, 0xFFFFFFFF); }, None},
      {"name pointing at its own directory",
       [&](TBytes& B) { Put32(B, At.NameDirectory + 20, 0x80000000 | TPeFixture::ResourceOffset(At.NameDirectory)); },
       None},
      {"language marked as a directory",
       [&](TBytes& B) { Put32(B, At.LanguageDirectory + 20, 0x80000000 | TPeFixture::ResourceOffset(At.DataEntry)); },
       None},
      {"data address beyond the image", [&](TBytes& B) { Put32(B, At.DataEntry, 0x7FFFFFF0); }, None},
      {"data address wrapping 32 bits", [&](TBytes& B) { Put32(B, At.DataEntry, 0xFFFFFFF0); }, None},
      {"data size below a block header", [&](TBytes& B) { Put32(B, At.DataEntry + 4, 4); }, None},
      {"data size of 4 GiB", [&](TBytes& B) { Put32(B, At.DataEntry + 4, 0xFFFFFFFF); }, None},
      {"root block longer than the data", [&](TBytes& B) { Put16(B, Block(u"VS_VERSION_INFO"), 0xFFFF); }, None},
      {"root block shorter than its header", [&](TBytes& B) { Put16(B, Block(u"VS_VERSION_INFO"), 4); }, None},
      {"root key without terminator", [&](TBytes& B) { Put16(B, Block(u"VS_VERSION_INFO"), 10); }, None},
      {"string file info of length 0", [&](TBytes& B) { Put16(B, Block(u"StringFileInfo"), 0); }, None},
      {"empty translation", [&](TBytes& B) { Put16(B, Block(u"Translation") + 2, 0); }, None},
      {"translation naming a missing table", [&](TBytes& B) { Put16(B, Value(u"Translation"), 0x0407); }, None},
      {"string block running past its table", [&](TBytes& B) { Put16(B, Block(u"FileDescription"), 0xFFFF); },
       OnlyLines({"CompanyName", "ProductVersion", "SFXCodeSize", "TagInfoSize"})},
      {"string value length past its block", [&](TBytes& B) { Put16(B, Block(u"CompanyName") + 2, 0xFFFF); },
       FullLines()},
      {"string value without terminator", [&](TBytes& B) { Put16(B, Value(u"ProductName") + 2 * 7, 'X'); },
       WithoutTerminator},
  };
  // Each case damages a fresh copy of the image, so the damage from one case never carries into
  // the next.
  for (const auto& Case : Cases) {
    TBytes Bytes = Image.Bytes;
    Case.Damage(Bytes);
    EXPECT_EQ(ReadImage(Bytes), Case.Expected) << Case.What;
  }
}

// Checks TVersionInfo without reading a file: keys are matched and replaced regardless of ASCII
// case.
TEST(TVersionInfoTest, LooksUpAndReplacesLinesWithoutAsciiCase) {
  TVersionInfo Info;
  Info.SetValue("SFXCodeSize", "40960");
  Info.SetValue("TagInfoSize", "300");
  // Replaces the value 300 but keeps the line's first spelling, TagInfoSize.
  Info.SetValue("taginfosize", "315");
  EXPECT_EQ(Info.Lines(), (TLines{{"SFXCodeSize", "40960"}, {"TagInfoSize", "315"}}));
  EXPECT_EQ(Info.Value("sfxcodesize"), "40960");
  // A key that was never set gives nullopt rather than an empty string.
  EXPECT_EQ(Info.Value("Author"), std::nullopt);
  Info.Clear();
  EXPECT_TRUE(Info.Empty());
}

}  // namespace
}  // namespace zindora
