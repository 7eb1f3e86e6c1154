// The directory walk: every entry record of an archive from bytes.
#include "engine/archiver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zindora;
  const std::string Name = fuzz::WriteScratchFile("box.diz", {Data, Size});
  {
    TArchiver Archive;
    fuzz::PrepareReader(Archive, Name);
    // The total is only gathered and never checked; the handler makes each entry record be passed
    // out as it is read.
    std::size_t NameBytes = 0;
    Archive.OnEnumeration = [&](TArchiverRoot&, const TFileEntry& Entry) { NameBytes += Entry.Name.size(); };
    fuzz::RunExpectingFailures([&] { Archive.EnumerateFiles(); });
  }
  // Runs once Archive is destroyed, so the next input starts without this box.diz.
  fuzz::ClearScratch();
  return 0;
}
