// BlockCRC throughput over the lengths blocks have: small records, the
// default 64 KiB block and a large block.
#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "support/block_crc.h"

namespace zindora::bench {
namespace {

void BM_BlockCRC(benchmark::State& State) {
  const TBytes Data = NoiseBytes(static_cast<std::size_t>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(BlockCRC(kBlockCRCSeed, Data.data(), Data.size()));
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * State.range(0));
}
BENCHMARK(BM_BlockCRC)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20);

}  // namespace
}  // namespace zindora::bench
