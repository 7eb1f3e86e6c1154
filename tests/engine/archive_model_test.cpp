// Seeded random sequences of adds, deletes, extractions, comments and
// reopenings on one open component, each step checked against a plain model
// of the entries (see archive_model_run.h). ZINDORA_MODEL_RUNS sets how many
// sequences run; the fuzz target "model" runs many more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "archive_model_run.h"
#include "common/temp_folder.h"

namespace zindora {
namespace {

// Thousands of small boxes are written, replaced and synced: in memory where
// the machine has a memory file system, since the disk is not what is tested.
std::filesystem::path WorkPlace() {
  std::error_code Error;
  return std::filesystem::is_directory("/dev/shm", Error) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
}

int RunCount() {
  const char* Value = std::getenv("ZINDORA_MODEL_RUNS");
  return Value != nullptr ? std::atoi(Value) : 2000;
}

TEST(ArchiveModel, TheFileListAndEveryHandlerIndexFollowTheRecords) {
  for (int Seed = 1; Seed <= RunCount(); ++Seed) {
    const testing::TTempFolder Folder(WorkPlace());
    testing::TSeededChoices Choices(static_cast<std::uint32_t>(Seed));
    testing::TArchiveModelRun Run(Choices, Folder.Path());
    const std::string Failure = Run.Run(10);
    ASSERT_EQ(Failure, "") << "seed " << Seed << ", operations:\n" << Run.Log();
  }
}

}  // namespace
}  // namespace zindora
