// Segmented archives for the segment tests: written by the engine into a
// scratch folder from files whose contents the tests keep, plus the means to
// move, damage and inspect their segment files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive_image.h"
#include "common/temp_folder.h"
#include "common/test_data.h"
#include "engine/archive_name.h"
#include "engine/archiver.h"
#include "reader_test_support.h"

namespace zindora::testing {

// Reads the header of a segment file, lets Change edit it and writes it back
// in place (the comment must keep its length).
template <typename TChange>
void RewriteHeader(const std::string& FileName, TChange Change) {
  TArchiveHeader Header;
  {
    TFileStream In(FileName, TFileMode::Read);
    if (!ReadHeaderRecord(In, Header, kDefaultSignature)) throw std::runtime_error("no header in " + FileName);
  }
  Change(Header);
  TFileStream Out(FileName, TFileMode::ReadWrite);
  WriteHeaderRecord(Out, Header, kDefaultSignature, Header.SegmentInfo.FileCount, Header.UserData);
}

struct TSourceFile {
  std::string Name;
  std::string Content;
};

// Three files by default: a small text, 2 MB of noise that spans segments of
// 727040 bytes with blocks of 65536, and another small text.
inline std::vector<TSourceFile> DefaultSourceFiles() {
  return {{"first.txt", "the first file, whole in segment 1\n"},
          {"big.bin", Noise(2'000'000, 7)},
          {"last.txt", "the last file, after the big one\n"}};
}

class TSegmentedArchiveTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kBlockSize = 65536;
  static constexpr std::int32_t kMaxSegmentSize = 727040;

  // A writer of ArchiveName in English that stops at the first failure.
  void ConfigureWriter(TArchiver& Writer, std::int32_t BlockSize = kBlockSize,
                       std::int32_t MaxSegmentSize = kMaxSegmentSize) const {
    Writer.SetLanguage(lgEnglish);
    Writer.SetBlockSize(BlockSize);
    Writer.SetMaxSegmentSize(MaxSegmentSize);
    Writer.SetErrorAction(eaAbort);
    Writer.SetFileName(ArchiveName);
  }

  // Adds Sources to a new archive ArchiveName, one by one in order, with
  // the options Extra on top of the defaults.
  void WriteSegmented(const std::vector<TSourceFile>& Sources = DefaultSourceFiles(),
                      std::int32_t BlockSize = kBlockSize, std::int32_t MaxSegmentSize = kMaxSegmentSize,
                      TOptions Extra = {}) {
    TArchiver Writer;
    ConfigureWriter(Writer, BlockSize, MaxSegmentSize);
    Writer.SetOptions(TOptions::FromBits(Writer.Options().Bits() | Extra.Bits()));
    AddSources(Writer, Sources);
    Writer.Close();
  }

  void AddSources(TArchiver& Writer, const std::vector<TSourceFile>& Sources) {
    for (const TSourceFile& Source : Sources) {
      Contents[Source.Name] = Source.Content;
      ASSERT_TRUE(Writer.AddFiles({Scratch.WriteFile("in/" + Source.Name, Source.Content)}));
    }
  }

  [[nodiscard]] std::string SegmentName(std::uint32_t Segment) const {
    return SegmentFileName(SplitArchiveName(ArchiveName), Segment);
  }
  // The segment files beside the first, in order.
  [[nodiscard]] std::vector<std::string> SegmentFiles() const {
    std::vector<std::string> Names;
    for (std::uint32_t Segment = 1; std::filesystem::exists(SegmentName(Segment)); ++Segment)
      Names.push_back(SegmentName(Segment));
    return Names;
  }
  // Moves a segment file into Folder (created) below the scratch folder;
  // returns its new name.
  std::string MoveSegment(std::uint32_t Segment, const std::string& Folder) {
    std::filesystem::create_directories(Scratch / Folder);
    const std::string Target =
        Scratch / (Folder + "/" + std::filesystem::path(SegmentName(Segment)).filename().string());
    std::filesystem::rename(SegmentName(Segment), Target);
    return Target;
  }

  // Opens ArchiveName with Reader, which keeps the file list.
  void OpenWithFileList(TArchiver& Reader) const {
    Reader.SetOptions(Reader.Options().Include(oMaintainFileDirectory));
    Reader.SetFileName(ArchiveName);
    Reader.Open();
  }

  // Extracts everything with Reader into a fresh folder and expects exactly
  // the source files back.
  void ExpectExtractsEverything(TArchiver& Reader) {
    TTempFolder Destination;
    Reader.SetExtractPath(Destination.Path().string());
    Reader.SetErrorAction(eaAbort);
    Reader.ExtractFiles();
    std::set<std::string> Expected;
    for (const auto& [Name, Content] : Contents) {
      Expected.insert(Name);
      EXPECT_TRUE(ReadWholeFile(Destination / Name) == Content) << Name;
    }
    EXPECT_EQ(RegularFilesBelow(Destination.Path().string()), Expected);
  }

  TTempFolder Scratch;
  const std::string ArchiveName = Scratch / "base.diz";
  std::map<std::string, std::string> Contents;
};

}  // namespace zindora::testing
