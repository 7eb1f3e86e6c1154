// Blowfish: ECB over a 64 KiB block in both directions, and the key
// schedule that is computed once per key.
#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "support/blowfish.h"

namespace zindora::bench {
namespace {

constexpr std::size_t kBlockLength = 65536;
constexpr std::string_view kKey = "correct horse battery";

using TEcbRun = void (TBlowfishSchedule::*)(std::uint8_t*, std::size_t) const;

void BM_Ecb(benchmark::State& State, TEcbRun Run) {
  const auto Schedule = TBlowfishSchedule::FromKey(kKey);
  TBytes Data = NoiseBytes(kBlockLength);
  for (auto _ : State) {
    (Schedule.*Run)(Data.data(), Data.size());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * kBlockLength));
}
BENCHMARK_CAPTURE(BM_Ecb, Encrypt, &TBlowfishSchedule::EncryptEcb);
BENCHMARK_CAPTURE(BM_Ecb, Decrypt, &TBlowfishSchedule::DecryptEcb);

void BM_KeySchedule(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(TBlowfishSchedule::FromKey(kKey));
}
BENCHMARK(BM_KeySchedule);

}  // namespace
}  // namespace zindora::bench
