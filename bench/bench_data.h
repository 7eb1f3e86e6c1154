// Deterministic inputs for the benchmarks: text-like bytes that compress
// about as well as prose or source code, and noise that does not compress.
// The same size always gives the same bytes, so runs stay comparable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace zindora::bench {

using TBytes = std::vector<std::uint8_t>;

// Words drawn from a small vocabulary with a skewed choice, in lines.
inline TBytes TextLikeBytes(std::size_t Size) {
  static constexpr std::string_view kWords[] = {
      "the",     "archive", "block",  "of",     "and",      "entry", "file",   "to",         "a",
      "is",      "header",  "stream", "return", "checksum", "in",    "folder", "compressed", "with",
      "segment", "key",     "for",    "size",   "if",       "name",  "data",   "std::size_t"};
  std::mt19937 Random(1);
  std::geometric_distribution<std::size_t> Pick(0.15);
  TBytes Result;
  Result.reserve(Size + 16);
  std::size_t LineLength = 0;
  while (Result.size() < Size) {
    const std::string_view Word = kWords[Pick(Random) % std::size(kWords)];
    Result.insert(Result.end(), Word.begin(), Word.end());
    LineLength += Word.size() + 1;
    Result.push_back(LineLength > 72 ? '\n' : ' ');
    if (LineLength > 72) LineLength = 0;
  }
  Result.resize(Size);
  return Result;
}

inline TBytes NoiseBytes(std::size_t Size) {
  std::mt19937 Random(2);
  TBytes Result(Size);
  for (auto& Byte : Result) Byte = static_cast<std::uint8_t>(Random());
  return Result;
}

}  // namespace zindora::bench
