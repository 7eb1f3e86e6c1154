// The names written in place of those a destination refuses, and the
// numbered names that keep two entries of one extraction apart on a file
// system that ignores letter case.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "refused_names.h"
#include "support/name_case.h"
#include "written_names.h"

namespace zindora::detail {
namespace {

// An empty StandIns means the name needs no replacement.
struct TStandInCase {
  std::string Name;
  std::vector<std::string> StandIns;
};

TEST(StandInNames, ReplaceWhatExfatAndFatRefuseWithLookAlikesThenUnderscores) {
  // Each case gives the look-alike form first, then the underscore form, and replaces one
  // character for one. "what? " has six characters, so it becomes "what？␠" and "what__". The whole
  // trailing run of dots and spaces in "draft. ." is replaced; dots and spaces inside a name stay.
  const std::vector<TStandInCase> Cases = {
      {"Algorithm::Merge.3pm", {"Algorithm：：Merge.3pm", "Algorithm__Merge.3pm"}},
      {"\"*:<>?\\|", {"＂＊：＜＞？＼｜", "________"}},
      {"tab\there\x1f", {"tab␉here␟", "tab_here_"}},
      {"draft. .", {"draft．␠．", "draft___"}},
      {"what? ", {"what？␠", "what__"}},
      // Dots and spaces inside a name are no trouble anywhere.
      {"a. b.txt", {}},
      {"中文 名.txt", {}},
  };
  // Whole vectors are compared, so order and count both matter.
  for (const TStandInCase& Case : Cases) EXPECT_EQ(StandInNames(Case.Name), Case.StandIns) << Case.Name;
}

TEST(StandInNames, KeepNamesThatDifferApartAsLookAlikes) {
  const std::vector<std::string> Names = {"a:b",
                                          "a?b",
                                          "a|b",
                                          "a*b",
                                          "a\"b",
                                          "a<b",
                                          "a>b",
                                          "a\\b",
                                          "a\x01"
                                          "b"};
  std::set<std::string> LookAlikes;
  for (const std::string& Name : Names) LookAlikes.insert(StandInNames(Name).front());
  EXPECT_EQ(LookAlikes.size(), Names.size());
}

TEST(PlacedPath, FindsTheStandInsAnEarlierExtractionMade) {
  const testing::TTempFolder Scratch;
  Scratch.WriteFile("out/a：b/x：y.txt", "looked alike");
  Scratch.WriteFile("out/a：b/plain.txt", "plain");
  Scratch.WriteFile("out/q_r/s.txt", "underscored");
  const auto Exists = [](const std::string& Path) { return std::filesystem::exists(Path); };
  EXPECT_EQ(PlacedPath(Scratch / "out/a:b/x:y.txt", Exists), Scratch / "out/a：b/x：y.txt");
  EXPECT_EQ(PlacedPath(Scratch / "out/a:b/plain.txt", Exists), Scratch / "out/a：b/plain.txt");
  EXPECT_EQ(PlacedPath(Scratch / "out/q?r/s.txt", Exists), Scratch / "out/q_r/s.txt");
  // Not there under any name: the path as it is, to be made.
  EXPECT_EQ(PlacedPath(Scratch / "out/a:b/new:file", Exists), Scratch / "out/a:b/new:file");
  // When c:d exists in no form, the whole path comes back unchanged, including the components
  // after it.
  EXPECT_EQ(PlacedPath(Scratch / "out/c:d/x.txt", Exists), Scratch / "out/c:d/x.txt");
}

TEST(PlacedPath, AsksNothingOfTheFileSystemForOrdinaryNames) {
  int Asked = 0;
  // The comma expression counts each call and always answers false.
  const auto Exists = [&](const std::string&) { return ++Asked, false; };
  EXPECT_EQ(PlacedPath("/out/docs/a.b/read me.txt", Exists), "/out/docs/a.b/read me.txt");
  EXPECT_EQ(Asked, 0);
}

// Folding maps letters to upper case, as the check on invalid bytes shows ("x" becomes "X"),
// across Latin, Greek, Cyrillic and fullwidth letters.
TEST(FoldedCase, ComparesNamesAsACaseBlindFileSystemDoes) {
  EXPECT_EQ(FoldedCase("Case.TXT"), FoldedCase("case.txt"));
  EXPECT_EQ(FoldedCase("ÄÖÜ Ελλάδα Дом"), FoldedCase("äöü ελλάδα дом"));
  EXPECT_EQ(FoldedCase("Ａ：Ｂ"), FoldedCase("ａ：ｂ"));
  EXPECT_NE(FoldedCase("a.txt"), FoldedCase("b.txt"));
  // Bytes that are no UTF-8 stay, and stay apart.
  EXPECT_EQ(FoldedCase("x\xff\xfe"), "X\xff\xfe");
}

TEST(SpelledOnDisk, NamesTheFileAsItsFolderListsIt) {
  const testing::TTempFolder Scratch;
  Scratch.WriteFile("Case.txt", "there before");
  // Any spelling of an existing file gives the folder's own spelling. A missing file keeps the
  // spelling it was asked for.
  EXPECT_EQ(SpelledOnDisk(Scratch / "case.txt"), Scratch / "Case.txt");
  EXPECT_EQ(SpelledOnDisk(Scratch / "Case.txt"), Scratch / "Case.txt");
  EXPECT_EQ(SpelledOnDisk(Scratch / "other.txt"), Scratch / "other.txt");
}

TEST(NumberedName, GoesBeforeTheExtension) {
  EXPECT_EQ(NumberedName("/out/case.txt", 2), "/out/case (2).txt");
  // The number goes before the last extension only. A name with a leading dot and no other dot
  // counts as having no extension, so ".profile" becomes ".profile (2)".
  EXPECT_EQ(NumberedName("/out/archive.tar.gz", 3), "/out/archive.tar (3).gz");
  EXPECT_EQ(NumberedName("/out/README", 2), "/out/README (2)");
  EXPECT_EQ(NumberedName("/out/.profile", 2), "/out/.profile (2)");
}

// A destination that ignores letter case, as exFAT does: a name is taken
// when any spelling of it is.
class CaseBlindDestination : public ::testing::Test {
 protected:
  // Marks the written path's folded form as taken, and tells Names which wanted path went where.
  void Write(const std::string& Wanted, const std::string& Written) {
    Taken.insert(FoldedCase(Written));
    Names.Remember(Wanted, Written);
  }
  // The wanted path serves both as the entry's name and as its target.
  std::string PlaceOf(const std::string& Wanted) const { return Names.Unclashed(Wanted, Wanted, Exists); }

  std::set<std::string> Taken;
  const std::function<bool(const std::string&)> Exists = [this](const std::string& Path) {
    return Taken.contains(FoldedCase(Path));
  };
  TWrittenNames Names;
};

TEST_F(CaseBlindDestination, AnEntryMeetingAFileOfThisExtractionGetsTheNextFreeNumber) {
  Write("/out/Case.txt", "/out/Case.txt");
  EXPECT_EQ(PlaceOf("/out/case.txt"), "/out/case (2).txt");
  Write("/out/case.txt", "/out/case (2).txt");
  // Both "Case.txt" and "case (2).txt" are taken, so the next spelling gets 3.
  EXPECT_EQ(PlaceOf("/out/CASE.txt"), "/out/CASE (3).txt");
  // Another folder holds other files.
  EXPECT_EQ(PlaceOf("/out/sub/case.txt"), "/out/sub/case.txt");
}

TEST_F(CaseBlindDestination, FoldersSpelledOtherwiseAreOneFolder) {
  Write("/out/Docs/x.txt", "/out/Docs/x.txt");
  EXPECT_EQ(PlaceOf("/out/docs/x.txt"), "/out/docs/x (2).txt");
  EXPECT_EQ(PlaceOf("/out/docs/y.txt"), "/out/docs/y.txt");
}

TEST_F(CaseBlindDestination, TheSameEntryNameAgainIsLeftToTheOverwriteRule) {
  Write("/out/a.txt", "/out/a.txt");
  // Asking again for a path already written under that exact name returns it unnumbered.
  EXPECT_EQ(PlaceOf("/out/a.txt"), "/out/a.txt");
}

TEST_F(CaseBlindDestination, FilesThatWereThereBeforeAreLeftToTheOverwriteRule) {
  Taken.insert(FoldedCase("/out/Old.txt"));
  // A file that was there before, and not written by this extraction, gets no number.
  EXPECT_EQ(PlaceOf("/out/old.txt"), "/out/old.txt");
}

TEST_F(CaseBlindDestination, AStandInIsNoPlaceForAnEntryOfThatVeryName) {
  // "a:b" went to "a：b"; an entry really named "a：b" is another file.
  Write("/out/a:b", "/out/a：b");
  EXPECT_EQ(PlaceOf("/out/a：b"), "/out/a：b (2)");
  // The entry actually named a:b still gets the look-alike path it was given before.
  EXPECT_EQ(Names.Unclashed("/out/a:b", "/out/a：b", Exists), "/out/a：b");
}

// FAT (as Windows) drops trailing dots and spaces: "notes." is "notes".
TEST(TrailingDotsDroppingDestination, AnEntryMeetingAFileOfThisExtractionGetsANumber) {
  TWrittenNames Names;
  Names.Remember("/out/notes", "/out/notes");
  // Any path starting with "/out/notes" and containing no "(" counts as taken, which mimics a file
  // system that drops trailing dots and spaces.
  const auto Exists = [](const std::string& Path) {
    return Path.starts_with("/out/notes") && Path.find('(') == std::string::npos;
  };
  // The number goes before the trailing dot, giving "notes (2).". For the trailing space, it
  // becomes "notes  (2)", keeping the original space before " (2)".
  EXPECT_EQ(Names.Unclashed("/out/notes.", "/out/notes.", Exists), "/out/notes (2).");
  EXPECT_EQ(Names.Unclashed("/out/notes ", "/out/notes ", Exists), "/out/notes  (2)");
}

TEST(CaseKeepingDestination, WritesEverySpellingUnderItsOwnName) {
  TWrittenNames Names;
  Names.Remember("/out/Case.txt", "/out/Case.txt");
  const auto Exists = [](const std::string& Path) { return Path == "/out/Case.txt"; };
  // Exists matches only the exact spelling, so "case.txt" keeps its own name next to "Case.txt".
  EXPECT_EQ(Names.Unclashed("/out/case.txt", "/out/case.txt", Exists), "/out/case.txt");
}

}  // namespace
}  // namespace zindora::detail
