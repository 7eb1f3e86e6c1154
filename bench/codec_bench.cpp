// The block codec on one 64 KiB block at each zlib level the engine uses
// (1, 5, 6, 9; 0 stores), on text-like data and on noise.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_data.h"
#include "engine/block_codec.h"

namespace zindora::bench {
namespace {

// One 64 KiB block; BM_Decompress also treats a stream of exactly this length as stored raw.
constexpr std::int32_t kBlockLength = 65536;
// The work buffer of an archive: a block plus one percent.
constexpr std::int32_t kCapacity = kBlockLength + kBlockLength / 100;

// The second benchmark argument: inText is 0 and inNoise is 1, as Levels registers them.
enum TInput { inText, inNoise };

// Reads the input kind from range(1) and labels the run with it; the generators are seeded, so
// every run gets the same block.
TBytes InputOf(benchmark::State& State) {
  const bool IsText = State.range(1) == inText;
  State.SetLabel(IsText ? "text" : "noise");
  return IsText ? TextLikeBytes(kBlockLength) : NoiseBytes(kBlockLength);
}

// Aborts the whole run on a failed compress, so no timing is reported for work that did not
// happen.
std::int32_t CompressOnce(TBlockCompressor& Compressor, const TBytes& Input, TBytes& Output, int Level) {
  std::int32_t Size = 0;
  if (!Compressor.Compress(Output.data(), kCapacity, Size, Input.data(), kBlockLength, Level)) std::abort();
  return Size;
}

void BM_Compress(benchmark::State& State) {
  const TBytes Input = InputOf(State);
  const int Level = static_cast<int>(State.range(0));
  TBlockCompressor Compressor;
  TBytes Output(kCapacity);
  std::int32_t Size = 0;
  for (auto _ : State) {
    Size = CompressOnce(Compressor, Input, Output, Level);
    benchmark::DoNotOptimize(Output.data());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * kBlockLength);
  // Taken from the last iteration only: a block compressed to 16384 bytes reads 25, and one that
  // came out as long as its input reads 100.
  State.counters["stored%"] = 100.0 * Size / kBlockLength;
}

void BM_Decompress(benchmark::State& State) {
  const TBytes Input = InputOf(State);
  TBlockCompressor Compressor;
  TBytes Stream(kCapacity);
  const std::int32_t StreamSize = CompressOnce(Compressor, Input, Stream, static_cast<int>(State.range(0)));
  // A stream as long as its input was stored raw, as at level 0, so the case is skipped instead of
  // timing a decompressor with nothing to inflate.
  if (StreamSize == kBlockLength) {
    State.SkipWithError("stored raw: nothing to inflate");
    return;
  }
  TBlockDecompressor Decompressor;
  TBytes Output(kBlockLength);
  for (auto _ : State) {
    std::int32_t Size = 0;
    if (!Decompressor.Decompress(Output.data(), kBlockLength, Size, Stream.data(), StreamSize)) std::abort();
    benchmark::DoNotOptimize(Output.data());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * kBlockLength);
}

// Registers 10 cases, 2 inputs times 5 levels, with the level as range(0) and the input as
// range(1).
void Levels(benchmark::internal::Benchmark* Benchmark) {
  Benchmark->ArgNames({"level", "input"});
  for (const int Input : {inText, inNoise})
    for (const int Level : {0, 1, 5, 6, 9}) Benchmark->Args({Level, Input});
}
BENCHMARK(BM_Compress)->Apply(Levels);
BENCHMARK(BM_Decompress)->Apply(Levels);

}  // namespace
}  // namespace zindora::bench
