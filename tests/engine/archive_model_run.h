// Drives one open archive component through a sequence of operations chosen
// by a source of choices (a seeded generator in the test suite, the input
// bytes in the fuzz target) and checks, after every step, the component's
// file list against a plain model of the entries it must hold: their order,
// names, kinds and sizes; every index a per-file handler receives must name
// the entry the handler is told about. At the end a fresh component reopens
// the archive, checks it and extracts everything for a byte comparison.
//
//   TSeededChoices Choices(Seed);
//   TArchiveModelRun Run(Choices, Folder.Path());
//   const std::string Failure = Run.Run(12);  // "" when the component agreed
//   if (!Failure.empty()) std::cerr << Run.Log() << Failure;
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/archiver.h"

namespace zindora::testing {

// Where the run's decisions come from: a number below Bound, any number.
class TChoices {
 public:
  virtual ~TChoices() = default;
  [[nodiscard]] virtual std::uint32_t Next(std::uint32_t Bound) = 0;
  // True once the source has nothing more to say (the run then ends early).
  [[nodiscard]] virtual bool Exhausted() const { return false; }
};

class TSeededChoices : public TChoices {
 public:
  explicit TSeededChoices(std::uint32_t Seed) : FGenerator(Seed) {}
  std::uint32_t Next(std::uint32_t Bound) override {
    return Bound == 0 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, Bound - 1)(FGenerator);
  }

 private:
  std::mt19937 FGenerator;
};

// Each byte of the input decides one choice; zeros follow once it is used up.
class TByteChoices : public TChoices {
 public:
  TByteChoices(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  std::uint32_t Next(std::uint32_t Bound) override {
    const std::uint32_t Byte = FPosition < FSize ? FData[FPosition] : 0;
    ++FPosition;
    return Bound == 0 ? 0 : Byte % Bound;
  }
  [[nodiscard]] bool Exhausted() const override { return FPosition >= FSize; }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPosition = 0;
};

class TArchiveModelRun {
 public:
  // Works in Folder, which must exist and be empty.
  TArchiveModelRun(TChoices& Choices, std::filesystem::path Folder);

  // Runs up to Steps operations; answers the first disagreement, or "".
  [[nodiscard]] std::string Run(int Steps);
  // The operations run so far, one line each.
  [[nodiscard]] const std::string& Log() const { return FLog; }

 private:
  struct TExpectedEntry {
    std::string Name;  // stored form, "\" between folders
    bool IsEmptyFolder = false;
    std::string Content;
  };
  // What a per-file handler was told during one walk.
  struct THandlerCalls {
    std::vector<std::string> EntryNames;  // from the entry handler, in order
    std::vector<std::int32_t> Indexes;    // from the index handler, in order
  };

  void SetUpComponent();
  void AddLooseFiles(bool Encrypted);
  void AddFolderTree();
  void WriteFolderTree(const std::filesystem::path& Folder, const std::string& StoredFolder, int Depth);
  void DeleteSome();
  void ExtractSome();
  void SetComment();
  void Reopen();
  [[nodiscard]] std::vector<bool> ChooseSome();
  [[nodiscard]] std::string MakeContent();

  void CheckList(const char* Where);
  void CheckHandlerCalls(const THandlerCalls& Calls, const char* Where);
  // Every chosen entry was written below Folder (the last of a name wins),
  // and nothing else.
  void CheckExtracted(const std::filesystem::path& Folder, const std::vector<bool>& Chosen, const char* Where);
  void CheckReopenedArchive();
  [[noreturn]] void Fail(const std::string& Text) const;

  TChoices& FChoices;
  std::filesystem::path FFolder;
  std::string FArchiveName;
  TArchiver FArchive;
  std::vector<TExpectedEntry> FExpected;
  std::string FLog;
  int FStep = 0;
};

}  // namespace zindora::testing
