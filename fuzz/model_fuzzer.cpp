// The model run: the input decides a sequence of adds (loose files, folders
// with empty sub-folders, encrypted files), deletions and extractions of a
// chosen selection, comments and reopenings on one open component; after
// every step its file list, and every index its per-file handlers receive,
// must agree with a plain model of the entries (see archive_model_run.h).
// Each input byte answers one choice.
#include <filesystem>
#include <string>

#include "engine/archive_model_run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  zindora::fuzz::ClearScratch();
  const std::filesystem::path Folder = zindora::fuzz::ScratchPath("model");
  std::filesystem::create_directories(Folder);
  zindora::testing::TByteChoices Choices(Data, Size);
  zindora::testing::TArchiveModelRun Run(Choices, Folder);
  const std::string Failure = Run.Run(24);
  if (!Failure.empty()) zindora::fuzz::ReportFinding(Run.Log() + Failure);
  zindora::fuzz::ClearScratch();
  return 0;
}
