// Self-extracting program detection: the input as a program file read with a
// generator attached, so its version information decides where the archive
// starts; then listed and checked.
#include "engine/archiver.h"
#include "engine/sfx_generator.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zindora;
  const std::string Name = fuzz::WriteScratchFile("box.exe", {Data, Size});
  {
    TCustomSFXGenerator Generator;
    TArchiver Archive;
    Archive.SetSFXGenerator(&Generator);
    fuzz::PrepareReader(Archive, Name);
    fuzz::RunExpectingFailures([&] { Archive.EnumerateFiles(); });
    fuzz::RunExpectingFailures([&] { Archive.CheckIntegrity(); });
  }
  fuzz::ClearScratch();
  return 0;
}
