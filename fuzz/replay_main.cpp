// Replays stored inputs through a fuzz target without libFuzzer: every file
// of each folder named on the command line (a missing folder is skipped), so
// the ordinary test run repeats the seed corpus and every crash found so far.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int ArgCount, char** Args) {
  int Replayed = 0;
  for (int Index = 1; Index < ArgCount; ++Index) {
    const std::filesystem::path Folder = Args[Index];
    if (!std::filesystem::is_directory(Folder)) continue;
    for (const auto& Item : std::filesystem::directory_iterator(Folder)) {
      if (!Item.is_regular_file()) continue;
      std::ifstream In(Item.path(), std::ios::binary);
      const std::vector<std::uint8_t> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
      std::printf("%s\n", Item.path().c_str());
      std::fflush(stdout);  // the last name printed is the input that crashed
      LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
      ++Replayed;
    }
  }
  std::printf("%d inputs replayed\n", Replayed);
  return Replayed > 0 ? 0 : 1;
}
