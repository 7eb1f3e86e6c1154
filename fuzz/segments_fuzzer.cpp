// The segment walk: the input cut into two or three segment files (box.diz,
// box-002.diz, box-003.diz), opened at the first or the last segment, then
// listed and checked. Input: one byte (bit 0: three segments, bit 1: open the
// last), the lengths of all but the last segment (32-bit little-endian), then
// the segments' bytes.
#include <algorithm>
#include <array>

#include "engine/archiver.h"
#include "fuzz_support.h"

namespace {

constexpr std::array<const char*, 3> kSegmentNames = {"box.diz", "box-002.diz", "box-003.diz"};

std::size_t TakeLength(std::span<const std::uint8_t>& Input) {
  std::size_t Length = 0;
  for (std::size_t Index = 0; Index < 4 && Index < Input.size(); ++Index)
    Length |= std::size_t{Input[Index]} << (8 * Index);
  Input = Input.subspan(std::min<std::size_t>(4, Input.size()));
  return std::min(Length, Input.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zindora;
  if (Size == 0) return 0;
  std::span<const std::uint8_t> Input(Data + 1, Size - 1);
  const std::size_t Count = (Data[0] & 1) ? 3 : 2;
  std::array<std::span<const std::uint8_t>, 3> Segments{};
  for (std::size_t Index = 0; Index + 1 < Count; ++Index) {
    const std::size_t Length = TakeLength(Input);
    Segments[Index] = Input.first(Length);
    Input = Input.subspan(Length);
  }
  Segments[Count - 1] = Input;
  for (std::size_t Index = 0; Index < Count; ++Index) fuzz::WriteScratchFile(kSegmentNames[Index], Segments[Index]);
  {
    TArchiver Archive;
    fuzz::PrepareReader(Archive, fuzz::ScratchPath(kSegmentNames[(Data[0] & 2) ? Count - 1 : 0]));
    fuzz::RunExpectingFailures([&] { Archive.EnumerateFiles(); });
    fuzz::RunExpectingFailures([&] { Archive.CheckIntegrity(); });
  }
  fuzz::ClearScratch();
  return 0;
}
