// Extraction onto a real exFAT stick (skipped, with the reason, where none
// can be mounted): names it refuses go under their look-alikes, names it
// cannot tell apart never overwrite each other, and a later extraction
// finds both again under the overwrite rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "common/exfat_stick.h"
#include "engine/archiver.h"
#include "reader_test_support.h"

namespace zindora {
namespace {

using testing::TFixtureFile;
using TNamePairs = std::vector<std::pair<std::string, std::string>>;

TFixtureFile File(std::string Name, std::string Content) {
  TFixtureFile Result;
  Result.Name = std::move(Name);
  Result.Content = std::move(Content);
  return Result;
}

class StickExtraction : public testing::TFixtureArchiveTest {
 protected:
  // Every test is skipped when no exFAT stick can be mounted, and the stick's reason is reported;
  // Stick is a member, so it is already built when SetUp runs.
  void SetUp() override {
    if (!Stick.SkipReason().empty()) GTEST_SKIP() << Stick.SkipReason();
  }
  // Each test calls this before extracting: it writes the archive and extracts it below
  // Destination with raOverwrite as the default rule. Both callbacks store their paths relative to
  // Destination, so expectations can name files as they appear inside the archive.
  void Write(const std::vector<TFixtureFile>& Files) {
    WriteArchive(Files);
    Archive.SetExtractPath(Destination);
    Archive.SetRestoreAction(raOverwrite);
    testing::RecordErrors(Archive, Errors);
    Archive.OnNameReplaced = [this](TArchiverRoot&, const TFileEntry&, const std::string& Wanted,
                                    const std::string& Written) {
      Replaced.emplace_back(Relative(Wanted), Relative(Written));
    };
    Archive.OnExistingFileKept = [this](TArchiverRoot&, const TFileEntry&, const std::string& Wanted,
                                        const std::string& OnDisk) {
      Kept.emplace_back(Relative(Wanted), Relative(OnDisk));
    };
  }
  // Drops Destination and the slash after it: with Destination "/mnt/out", "/mnt/out/man/x" gives
  // "man/x". The path must start below Destination.
  [[nodiscard]] std::string Relative(const std::string& Path) const { return Path.substr(Destination.size() + 1); }
  [[nodiscard]] std::string Read(const std::string& Name) const {
    return testing::ReadWholeFile(Destination + "/" + Name);
  }
  [[nodiscard]] std::set<std::string> FilesOnStick() const { return testing::RegularFilesBelow(Destination); }

  // Destination is declared after Stick and is built from Stick.MountPoint(), so these two members
  // must keep this order.
  const testing::TExfatStick Stick{Scratch.Path()};
  const std::string Destination = Stick.MountPoint() + "/out";
  std::vector<testing::TRecordedError> Errors;
  // Hands out queued answers to overwrite questions and records what was asked about (AskedAbout)
  // and which file on disk was meant (AskedOver).
  testing::TOverwriteDialogs Dialogs;
  TNamePairs Replaced;
  TNamePairs Kept;
};

TEST_F(StickExtraction, RefusedNamesGoUnderTheirLookAlikesEachToldOnce) {
  Write({File("man\\Algorithm::Merge.3pm", "merge"), File("time 10:30\\a.txt", "a"), File("time 10:30\\b.txt", "b"),
         File("bell\x07.txt", "bell"), File("plain.txt", "plain")});
  Archive.ExtractFiles();
  // The message after << is only evaluated when the expectation fails, so front() is never read
  // from an empty vector.
  EXPECT_TRUE(Errors.empty()) << Errors.front().Message;
  EXPECT_EQ(FilesOnStick(), (std::set<std::string>{"man/Algorithm：：Merge.3pm", "time 10：30/a.txt",
                                                   "time 10：30/b.txt", "bell␇.txt", "plain.txt"}));
  EXPECT_EQ(Read("man/Algorithm：：Merge.3pm"), "merge");
  // "time 10:30" appears once even though it holds two files: the renamed folder is reported, not
  // each file inside it.
  EXPECT_EQ(Replaced, (TNamePairs{{"man/Algorithm::Merge.3pm", "man/Algorithm：：Merge.3pm"},
                                  {"time 10:30", "time 10：30"},
                                  {"bell\x07.txt", "bell␇.txt"}}));
}

TEST_F(StickExtraction, ALaterExtractionFindsTheLookAlikesUnderTheOverwriteRule) {
  Write({File("man\\Algorithm::Merge.3pm", "stored"), File("time 10:30\\a.txt", "stored")});
  Archive.ExtractFiles();
  // These writes go straight to the look-alike names, so the next extraction finds files already
  // there under the names it would produce.
  for (const char* Name : {"man/Algorithm：：Merge.3pm", "time 10：30/a.txt"})
    std::ofstream(Destination + "/" + Name) << "changed on the stick";

  Archive.SetRestoreAction(raSkip);
  Archive.ExtractFiles();
  EXPECT_EQ(Read("man/Algorithm：：Merge.3pm"), "changed on the stick");
  EXPECT_EQ(Read("time 10：30/a.txt"), "changed on the stick");
  // Under raSkip, Kept pairs each file's full archive path with its look-alike; the folder is not
  // reported separately, unlike Replaced.
  EXPECT_EQ(Kept, (TNamePairs{{"man/Algorithm::Merge.3pm", "man/Algorithm：：Merge.3pm"},
                              {"time 10:30/a.txt", "time 10：30/a.txt"}}));

  Archive.SetRestoreAction(raAsk);
  // Answers are used in question order: yes overwrites the merge page with "stored", and no keeps
  // the changed a.txt.
  Dialogs.OverwriteAnswers = {qrYes, qrNo};
  Archive.ExtractFiles();
  ASSERT_EQ(Dialogs.AskedOver.size(), 2u);
  EXPECT_TRUE(Dialogs.AskedOver[0].ends_with("Algorithm：：Merge.3pm")) << Dialogs.AskedOver[0];
  EXPECT_EQ(Read("man/Algorithm：：Merge.3pm"), "stored");
  EXPECT_EQ(Read("time 10：30/a.txt"), "changed on the stick");
  // Neither extraction creates a second copy beside a look-alike.
  EXPECT_EQ(FilesOnStick().size(), 2u);
}

TEST_F(StickExtraction, NamesThatDifferInCaseOnlyNeverOverwriteEachOther) {
  Write({File("Case.txt", "upper"), File("case.txt", "lower"), File("CASE.TXT", "capitals"),
         File("Docs\\x.txt", "first"), File("docs\\x.txt", "second")});
  Archive.ExtractFiles();
  // Case clashes get " (n)" before the extension, with n counting up from 2. "docs" has no
  // separate folder: its file goes into the existing "Docs" under a suffixed name.
  EXPECT_EQ(FilesOnStick(),
            (std::set<std::string>{"Case.txt", "case (2).txt", "CASE (3).TXT", "Docs/x.txt", "Docs/x (2).txt"}));
  EXPECT_EQ(Read("Case.txt"), "upper");
  EXPECT_EQ(Read("case (2).txt"), "lower");
  EXPECT_EQ(Read("CASE (3).TXT"), "capitals");
  EXPECT_EQ(Read("Docs/x (2).txt"), "second");
  // The pair for "docs/x.txt" keeps the archive's lower-case folder even though the file sits in
  // "Docs".
  EXPECT_EQ(Replaced,
            (TNamePairs{{"case.txt", "case (2).txt"}, {"CASE.TXT", "CASE (3).TXT"}, {"docs/x.txt", "docs/x (2).txt"}}));
}

TEST_F(StickExtraction, AFileThereBeforeUnderAnotherCaseIsAskedAboutWithBothNames) {
  Write({File("case.txt", "stored")});
  std::filesystem::create_directories(Destination);
  // This file exists before extraction, so the case clash is with the disk rather than with
  // another archive entry.
  std::ofstream(Destination + "/Case.txt") << "there before";
  Archive.SetRestoreAction(raAsk);
  Dialogs.OverwriteAnswers = {qrNo};
  Archive.ExtractFiles();
  EXPECT_EQ(Dialogs.AskedAbout, std::vector<std::string>{"case.txt"});
  ASSERT_EQ(Dialogs.AskedOver.size(), 1u);
  EXPECT_TRUE(Dialogs.AskedOver[0].ends_with("/Case.txt")) << Dialogs.AskedOver[0];
  EXPECT_EQ(Read("Case.txt"), "there before");
  // When the answer is no, the existing name is reported as kept and nothing is counted as
  // renamed.
  EXPECT_EQ(Kept, (TNamePairs{{"case.txt", "Case.txt"}}));
  EXPECT_TRUE(Replaced.empty());
}

}  // namespace
}  // namespace zindora
