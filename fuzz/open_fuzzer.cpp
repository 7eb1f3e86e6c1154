// Opening an archive from bytes: header, comment, solid unpacking, close.
#include "engine/archiver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zindora;
  const std::string Name = fuzz::WriteScratchFile("box.diz", {Data, Size});
  {
    TArchiver Archive;
    fuzz::PrepareReader(Archive, Name);
    // Open, the two queries and Close share one guard, so an engine failure at any step skips the
    // rest; the queries' answers are thrown away.
    fuzz::RunExpectingFailures([&] {
      Archive.Open();
      (void)Archive.IsEmpty();
      (void)Archive.IsSegmented();
      Archive.Close();
    });
  }
  // Runs after the block has destroyed Archive.
  fuzz::ClearScratch();
  return 0;
}
