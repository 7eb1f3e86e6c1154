// The reference archives, read in place: every intact archive lists,
// extracts and checks as expected.json describes (the segmented one also
// from its last segment, and one segment on its own); the damaged ones fail
// exactly where their damage is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/archiver.h"
#include "engine_test_support.h"
#include "reader_test_support.h"

namespace zindora {
namespace {

using nlohmann::json;
using testing::TTempFolder;

// Parses expected.json on the first call and returns the same static document afterwards.
// IntactArchives also reads it while the test suite is instantiated, before any test runs.
const json& Expected() {
  static const json Document = json::parse(std::ifstream(testing::GoldenPath("expected.json")));
  return Document;
}

// Two hex digits make one byte, so "41e9" gives 0x41 then 0xE9; a lone trailing digit is dropped
// because the loop needs two characters left.
std::string BytesOfHex(const std::string& Hex) {
  std::string Bytes;
  for (std::size_t Index = 0; Index + 1 < Hex.size(); Index += 2)
    Bytes.push_back(static_cast<char>(std::stoi(Hex.substr(Index, 2), nullptr, 16)));
  return Bytes;
}

// A reader of the reference archive Name (its first segment) with the key
// expected.json gives for it.
class TGoldenReader {
 public:
  // at(Name) throws if expected.json has no such archive. English is set so that error texts can
  // be compared with the English strings below. Only a string "key" installs a key callback; any
  // other JSON value leaves OnRequestCryptKey as it was.
  explicit TGoldenReader(const std::string& Name) : FDescription(Expected().at(Name)) {
    Archive.SetLanguage(lgEnglish);
    Archive.SetFileName(testing::GoldenPath(FDescription.at("segments").at(0).get<std::string>()));
    if (FDescription.at("key").is_string()) {
      const std::string Key = FDescription.at("key").get<std::string>();
      // Key is captured by value, so the callback stays valid after the constructor returns.
      Archive.OnRequestCryptKey = [Key](TArchiverRoot&, std::string& Value) { Value = Key; };
    }
  }
  [[nodiscard]] const json& Description() const { return FDescription; }

  TArchiver Archive;

 private:
  // A reference is enough because it points into the static document that Expected() keeps for the
  // whole run.
  const json& FDescription;
};

// Keeps only archives whose "errors" list is empty; the damaged ones are tested one by one further
// down.
std::vector<std::string> IntactArchives() {
  std::vector<std::string> Names;
  for (const auto& [Name, Description] : Expected().items())
    if (Description.at("errors").empty()) Names.push_back(Name);
  return Names;
}

// Each test builds a new reader for its parameter, so the archiver state of one test never reaches
// the next.
class GoldenArchive : public ::testing::TestWithParam<std::string> {
 protected:
  TGoldenReader Reader{GetParam()};
  testing::TScriptedDialogs Dialogs;  // any unexpected question is cancelled
};

// Entries are compared by position with the "files" array, so the archive must list them in the
// order expected.json records.
TEST_P(GoldenArchive, ListsItsEntriesAsStored) {
  Reader.Archive.SetOptions(Reader.Archive.Options().Include(oMaintainFileDirectory));
  Reader.Archive.Open();
  const json& Files = Reader.Description().at("files");
  ASSERT_EQ(Reader.Archive.FileCount(), static_cast<std::int32_t>(Files.size()));
  for (std::int32_t Index = 0; Index < Reader.Archive.FileCount(); ++Index) {
    const TFileEntry& Entry = Reader.Archive.Files(Index).Entry;
    const json& File = Files.at(static_cast<std::size_t>(Index));
    // The raw stored name is checked against NameHex, then its native decoding against Name, so
    // both the bytes and the encoding conversion are verified.
    EXPECT_EQ(Entry.Name, BytesOfHex(File.at("NameHex").get<std::string>()));
    EXPECT_EQ(Reader.Archive.NameEncoding().ToNative(Entry.Name), File.at("Name").get<std::string>());
    EXPECT_EQ(Entry.Size, File.at("Size").get<std::int32_t>());
    EXPECT_EQ(Entry.CompressedSize, File.at("CompressedSize").get<std::int32_t>());
    EXPECT_EQ(Entry.Flags.Bits(), File.at("Flags").get<std::uint8_t>());
  }
}

// eaAbort makes a failure on any file stop extraction instead of passing over it. The set
// comparison then rejects any extra regular file. Empty folders are never regular files, so they
// are checked separately from the efEmptyFolder bit.
TEST_P(GoldenArchive, ExtractsExactlyTheExpectedContents) {
  TTempFolder Destination;
  Reader.Archive.SetExtractPath(Destination.Path().string());
  Reader.Archive.SetErrorAction(eaAbort);
  Reader.Archive.ExtractFiles();
  std::set<std::string> ExpectedFiles;
  for (const auto& [Path, Hash] : Reader.Description().at("contents_sha256").items()) {
    ExpectedFiles.insert(Path);
    EXPECT_EQ(testing::Sha256OfFile(Destination / Path), Hash.get<std::string>()) << Path;
  }
  EXPECT_EQ(testing::RegularFilesBelow(Destination.Path().string()), ExpectedFiles);
  for (const json& File : Reader.Description().at("files")) {
    const std::string Name = File.at("Name").get<std::string>();
    if (File.at("Flags").get<int>() & (1 << efEmptyFolder)) {
      // For example, "docs\empty\." loses its last two characters to give "docs\empty", which then
      // becomes "docs/empty".
      std::string Folder = Name.substr(0, Name.size() - 2);  // without "\."
      std::replace(Folder.begin(), Folder.end(), '\\', '/');
      EXPECT_TRUE(std::filesystem::is_directory(Destination / Folder)) << Folder;
    }
  }
}

// Errors are recorded through a handler instead of being thrown. Percent must reach 100 when the
// header gives a positive compressed size and stay at 0 for an archive with no compressed data.
TEST_P(GoldenArchive, PassesTheIntegrityCheckWithoutWriting) {
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Reader.Archive, Errors);
  Reader.Archive.CheckIntegrity();
  EXPECT_TRUE(Errors.empty()) << Errors.front().Message;
  const bool HasData = Reader.Description().at("header").at("ArchiveInfo").at("CompressedSize").get<double>() > 0;
  EXPECT_EQ(Reader.Archive.Percent(), HasData ? 100 : 0);
}

// gtest parameter names allow only letters, digits and underscores, so "damaged-block" becomes
// "damaged_block".
INSTANTIATE_TEST_SUITE_P(Reference, GoldenArchive, ::testing::ValuesIn(IntactArchives()),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                           std::string Name = Info.param;
                           std::replace(Name.begin(), Name.end(), '-', '_');
                           return Name;
                         });

// A block with a bad CRC must yield exactly one recorded error, for bad.bin only. Every other
// listed file must still match its hash, and Percent must still reach 100.
TEST(GoldenDamagedArchive, ABadBlockFailsOnlyItsFile) {
  TGoldenReader Reader("damaged-block");
  TTempFolder Destination;
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Reader.Archive, Errors);
  Reader.Archive.SetLanguage(lgEnglish);
  Reader.Archive.SetExtractPath(Destination.Path().string());
  Reader.Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "bad.bin");
  EXPECT_EQ(Errors[0].Kind, "BadCRC");
  EXPECT_EQ(Errors[0].Message, "Bad CRC: data stored in the archive is corrupted");
  std::set<std::string> Extracted;
  for (const auto& [Path, Hash] : Reader.Description().at("contents_sha256").items()) {
    Extracted.insert(Path);
    EXPECT_EQ(testing::Sha256OfFile(Destination / Path), Hash.get<std::string>()) << Path;
  }
  // Neither bad.bin nor a half-written piece of it stays behind.
  EXPECT_EQ(testing::RegularFilesBelow(Destination.Path().string()), Extracted);
  EXPECT_EQ(Reader.Archive.Percent(), 100);

  // Cleared so that only the errors from the integrity check are counted.
  Errors.clear();
  Reader.Archive.CheckIntegrity();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Name, "bad.bin");
  EXPECT_EQ(Errors[0].Kind, "BadCRC");
}

// Truncation throws EArchiver with the "damaged" message instead of a per-file error. The archiver
// is no longer busy afterwards, and first.txt, which comes before the cut, is fully extracted.
TEST(GoldenDamagedArchive, ATruncatedArchiveYieldsWhatPrecedesTheCut) {
  TGoldenReader Reader("truncated");
  TTempFolder Destination;
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Reader.Archive, Errors);
  Reader.Archive.SetExtractPath(Destination.Path().string());
  const std::string Damaged = "The archive " + testing::GoldenPath("truncated.diz") + " is damaged";
  try {
    Reader.Archive.ExtractFiles();
    ADD_FAILURE() << "a truncated archive extracted without complaint";
  } catch (const EArchiver& Error) {
    EXPECT_EQ(std::string(Error.what()), Damaged);
  }
  EXPECT_FALSE(Reader.Archive.IsBusy());
  EXPECT_EQ(testing::RegularFilesBelow(Destination.Path().string()), std::set<std::string>{"first.txt"});
  EXPECT_EQ(testing::Sha256OfFile(Destination / "first.txt"),
            Reader.Description().at("contents_sha256").at("first.txt").get<std::string>());

  // Checking and enumerating stop at the same cut. The entries read before it remain in the list.
  EXPECT_THROW(Reader.Archive.CheckIntegrity(), EArchiver);
  Reader.Archive.SetOptions(Reader.Archive.Options().Include(oMaintainFileDirectory));
  EXPECT_THROW(Reader.Archive.EnumerateFiles(), EArchiver);
  ASSERT_EQ(Reader.Archive.FileCount(), 1);  // the entries before the damage stay listed
  EXPECT_EQ(Reader.Archive.Files(0).Entry.Name, "first.txt");
  EXPECT_TRUE(Errors.empty());  // the damage ends the walk; it is no single file's failure
}

// Without an error handler and with eaAbort, the bad key itself surfaces as EArchiverBadKey. With
// a recording handler, each file reports BadKey and no file is written.
TEST(GoldenEncryptedArchive, AWrongKeyIsABadKeyForEveryFile) {
  TGoldenReader Reader("crypted");
  Reader.Archive.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "not the key"; };
  TTempFolder Destination;
  Reader.Archive.SetExtractPath(Destination.Path().string());
  Reader.Archive.SetErrorAction(eaAbort);
  EXPECT_THROW(Reader.Archive.ExtractFiles(), EArchiverBadKey);  // no handler: the error itself
  EXPECT_FALSE(Reader.Archive.IsBusy());

  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Reader.Archive, Errors);
  Reader.Archive.ExtractFiles();
  ASSERT_EQ(Errors.size(), Reader.Description().at("files").size());
  for (const testing::TRecordedError& Error : Errors) EXPECT_EQ(Error.Kind, "BadKey") << Error.Name;
  EXPECT_TRUE(testing::RegularFilesBelow(Destination.Path().string()).empty());
}

// Extracts with Reader into Destination and compares with expected.json.
void ExpectExtractsTheExpectedContents(TGoldenReader& Reader, const TTempFolder& Destination) {
  Reader.Archive.SetExtractPath(Destination.Path().string());
  Reader.Archive.SetErrorAction(eaAbort);
  Reader.Archive.ExtractFiles();
  for (const auto& [Path, Hash] : Reader.Description().at("contents_sha256").items())
    EXPECT_EQ(testing::Sha256OfFile(Destination / Path), Hash.get<std::string>()) << Path;
}

// Opening at segmented-003.diz must give the same listing, check and extraction as opening at the
// first segment. An empty Prompts list shows that no segment had to be asked for.
TEST(GoldenSegmentedArchive, ReadsTheSameWhenOpenedAtItsLastSegment) {
  TGoldenReader Reader("segmented");
  testing::TScriptedDialogs Dialogs;
  Reader.Archive.SetFileName(testing::GoldenPath("segmented-003.diz"));
  Reader.Archive.SetOptions(Reader.Archive.Options().Include(oMaintainFileDirectory));
  Reader.Archive.Open();
  ASSERT_EQ(Reader.Archive.FileCount(), 2);
  EXPECT_EQ(Reader.Archive.Files(0).Entry.Name, "big.bin");
  EXPECT_EQ(Reader.Archive.Files(0).Entry.Segment, 1);
  EXPECT_EQ(Reader.Archive.Files(0).Entry.CompressedSize, 50104);
  std::vector<testing::TRecordedError> Errors;
  testing::RecordErrors(Reader.Archive, Errors);
  Reader.Archive.CheckIntegrity();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Reader.Archive.Percent(), 100);
  TTempFolder Destination;
  ExpectExtractsTheExpectedContents(Reader, Destination);
  EXPECT_TRUE(Dialogs.Prompts.empty());
}

// A full extraction is made first so that the single-segment output can be compared with the real
// big.bin.
TEST(GoldenSegmentedArchive, OneSegmentOnItsOwnTouchesNoOtherFileAndCountsFiles) {
  TGoldenReader Whole("segmented");
  TTempFolder WholeDestination;
  ExpectExtractsTheExpectedContents(Whole, WholeDestination);
  const std::string BigFile = testing::ReadWholeFile(WholeDestination / "big.bin");

  TGoldenReader Reader("segmented");
  testing::TScriptedDialogs Dialogs;
  const std::string Second = testing::GoldenPath("segmented-002.diz");
  Reader.Archive.SetFileName(Second);
  Reader.Archive.SetOptions(Reader.Archive.Options().Include(oOpenSingleSegment).Include(oMaintainFileDirectory));
  int SegmentChanges = 0;
  std::set<std::int32_t> Percents;
  Reader.Archive.OnSegmentChanged = [&](TArchiverRoot&) { ++SegmentChanges; };
  // Each locate callback fails the test if it is called, since a lone segment must not look for
  // any other file.
  Reader.Archive.OnLocateSegment = [](TArchiverRoot&, std::int32_t, std::string&) { ADD_FAILURE() << "asked"; };
  Reader.Archive.OnLocateLastSegment = [](TArchiverRoot&, std::string&) { ADD_FAILURE() << "asked"; };
  Reader.Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) { Percents.insert(Percent); };
  Reader.Archive.Open();
  ASSERT_EQ(Reader.Archive.FileCount(), 1);  // the part of big.bin this segment holds
  EXPECT_EQ(Reader.Archive.Files(0).Entry.PartStart, 16384);

  TTempFolder Destination;
  Reader.Archive.SetExtractPath(Destination.Path().string());
  // Progress reported during Open is discarded, so only extraction's values are checked.
  Percents.clear();
  Reader.Archive.ExtractFiles();
  // Counted by files: its one file is not done while its blocks are read
  // (and no byte total is known for a lone segment).
  EXPECT_EQ(Percents, std::set<std::int32_t>{0});
  // The part is 32768 bytes long. The first 16384 bytes, before PartStart, are zero-filled, and
  // the rest equals bytes 16384 to 32767 of the whole file.
  const std::string Part = testing::ReadWholeFile(Destination / "big.bin");
  ASSERT_EQ(Part.size(), 32768u);
  EXPECT_EQ(Part.substr(0, 16384), std::string(16384, '\0'));
  // EXPECT_TRUE on == is used so that a failure does not print 16 KB of binary data.
  EXPECT_TRUE(Part.substr(16384) == BigFile.substr(16384, 16384));
  EXPECT_EQ(SegmentChanges, 0);
  EXPECT_EQ(Reader.Archive.FileName(), Second);
  EXPECT_TRUE(Dialogs.Prompts.empty());
}

}  // namespace
}  // namespace zindora
