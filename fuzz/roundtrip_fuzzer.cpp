// The round trip: the input decoded as options and a few small files, which
// are added to a new archive, checked and extracted by a fresh component;
// every file must come back with its bytes. Input: an options byte (bit 0
// compress, bit 1 encrypted archive, bit 2 encrypted files, bit 3 solid,
// bits 4-6 compression level, bit 7 segments), a block size byte, then per
// file a name choice byte, a 16-bit little-endian length and the contents.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/archiver.h"
#include "fuzz_support.h"

namespace {

using namespace zindora;

constexpr std::size_t kMaxFiles = 6;
constexpr std::size_t kMaxFileSize = 16384;
constexpr std::array<const char*, 6> kNames = {"a.txt", "sub/b.bin", "Ärger.txt", "深圳/数据", "x y.dat", "sub/deep/c"};

struct TRoundTrip {
  TOptions Options = kDefaultOptions;
  TCompressionLevel Level = clNormal;
  std::int32_t BlockSize = kMinBlockSize;
  bool Segmented = false;
  std::map<std::string, std::string> Files;  // relative path -> contents
};

TRoundTrip Decode(std::span<const std::uint8_t> Input) {
  TRoundTrip Trip;
  const std::uint8_t Flags = Input[0];
  Trip.Options.Set(oCompress, Flags & 1).Set(oCrypt, Flags & 2).Set(oEncryptFiles, Flags & 4);
  Trip.Options.Set(oCreateSolidArchives, Flags & 8);
  Trip.Level = static_cast<TCompressionLevel>(((Flags >> 4) & 7) % 5);
  Trip.Segmented = Flags & 0x80;
  Trip.BlockSize = kMinBlockSize * (1 + Input[1] % 8);
  Input = Input.subspan(2);
  while (Input.size() >= 3 && Trip.Files.size() < kMaxFiles) {
    const std::string Name = std::string(kNames[Input[0] % kNames.size()]) + std::to_string(Trip.Files.size());
    const std::size_t Length =
        std::min<std::size_t>({std::size_t{Input[1]} | std::size_t{Input[2]} << 8, Input.size() - 3, kMaxFileSize});
    Trip.Files[Name] = std::string(reinterpret_cast<const char*>(Input.data() + 3), Length);
    Input = Input.subspan(3 + Length);
  }
  return Trip;
}

std::string ReadAll(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Adds the files; false when the engine refused the combination of options.
bool Pack(const TRoundTrip& Trip, const std::string& Source, const std::string& Name) {
  for (const auto& [Path, Contents] : Trip.Files) {
    const std::filesystem::path Target = std::filesystem::path(Source) / Path;
    std::filesystem::create_directories(Target.parent_path());
    std::ofstream(Target, std::ios::binary) << Contents;
  }
  TArchiver Archive;
  fuzz::PrepareReader(Archive, Name);
  Archive.SetOptions(Trip.Options);
  Archive.SetCompressionLevel(Trip.Level);
  Archive.SetBlockSize(Trip.BlockSize);
  Archive.SetPathStorage(psRelative);
  Archive.OnError = [](TArchiverRoot&, const std::exception& E, const TFileEntry& Entry, TErrorAction&) {
    fuzz::ReportFinding("adding " + Entry.Name + " failed: " + E.what());
  };
  bool Packed = false;
  fuzz::RunExpectingFailures([&] {
    if (Trip.Segmented) Archive.SetMaxSegmentSize(3 * Trip.BlockSize);
    Packed = Archive.AddFiles({Source + "/"});
    Archive.Close();
  });
  return Packed;
}

void CheckAndCompare(const TRoundTrip& Trip, const std::string& Name, const std::string& Destination) {
  TArchiver Archive;
  fuzz::PrepareReader(Archive, Name);
  Archive.SetExtractPath(Destination);
  Archive.OnError = [](TArchiverRoot&, const std::exception& E, const TFileEntry& Entry, TErrorAction&) {
    fuzz::ReportFinding("reading back " + Entry.Name + " failed: " + E.what());
  };
  try {
    Archive.CheckIntegrity();
    Archive.ExtractFiles();
  } catch (const std::exception& E) {
    fuzz::ReportFinding(std::string("an archive just written cannot be read: ") + E.what());
  }
  for (const auto& [Path, Contents] : Trip.Files) {
    const auto Extracted = std::filesystem::path(Destination) / Path;
    if (!std::filesystem::is_regular_file(Extracted)) fuzz::ReportFinding(Path + " was not extracted");
    if (ReadAll(Extracted) != Contents) fuzz::ReportFinding(Path + " came back with other bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const TRoundTrip Trip = Decode({Data, Size});
  const std::string Name = fuzz::ScratchPath("box.diz");
  if (Pack(Trip, fuzz::ScratchPath("in"), Name)) CheckAndCompare(Trip, Name, fuzz::ScratchPath("out"));
  fuzz::ClearScratch();
  return 0;
}
