// Integrity check, then extraction into a scratch folder, of an archive from
// bytes. Whatever the names say, nothing may land outside that folder.
#include <filesystem>

#include "engine/archiver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zindora;
  const std::string Name = fuzz::WriteScratchFile("box.diz", {Data, Size});
  const std::string Destination = fuzz::ScratchPath("out");
  std::filesystem::create_directory(Destination);
  {
    TArchiver Archive;
    fuzz::PrepareReader(Archive, Name);
    Archive.SetExtractPath(Destination);
    Archive.OnError = [](TArchiverRoot&, const std::exception&, const TFileEntry&, TErrorAction& Action) {
      Action = eaContinue;
    };
    fuzz::RunExpectingFailures([&] { Archive.CheckIntegrity(); });
    fuzz::RunExpectingFailures([&] { Archive.ExtractFiles(); });
  }
  for (const auto& Item : std::filesystem::directory_iterator(std::filesystem::path(Name).parent_path())) {
    const auto Leaf = Item.path().filename();
    if (Leaf != "box.diz" && Leaf != "out")
      fuzz::ReportFinding("extraction wrote outside its folder: " + Leaf.string());
  }
  fuzz::ClearScratch();
  return 0;
}
