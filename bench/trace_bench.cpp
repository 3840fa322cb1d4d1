// The trace's side of a frame: the CRC-32 of page 0 and of the DAC, zlib's against ours (native
// and sliced), and a whole trace line with and without a change of the screen.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "trace/testing.h"
#include "trace/trace.h"

namespace {

std::vector<uint8_t> Page() {
  std::vector<uint8_t> page(platform::kPageBytes);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320);
  return page;
}

void BM_PageCrcZlib(benchmark::State& state) {
  const std::vector<uint8_t> page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(0L, page.data(), platform::kScreenBytes));
  }
  state.SetBytesProcessed(state.iterations() * platform::kScreenBytes);
}
BENCHMARK(BM_PageCrcZlib);

void BM_PageCrc(benchmark::State& state) {
  const std::vector<uint8_t> page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(Crc32({page.data(), platform::kScreenBytes}));
  state.SetBytesProcessed(state.iterations() * platform::kScreenBytes);
}
BENCHMARK(BM_PageCrc);

// The browser build's form, timed natively.
void BM_PageCrcSliced(benchmark::State& state) {
  const std::vector<uint8_t> page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(SlicedCrc32({page.data(), platform::kScreenBytes}));
  state.SetBytesProcessed(state.iterations() * platform::kScreenBytes);
}
BENCHMARK(BM_PageCrcSliced);

void BM_DacCrc(benchmark::State& state) {
  const std::vector<uint8_t> page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(Crc32({page.data(), 768}));
  state.SetBytesProcessed(state.iterations() * 768);
}
BENCHMARK(BM_DacCrc);

// One trace line into /dev/null; argument 1: page 0 and the DAC changed, 0: a frame of a wait.
void BM_TraceLine(benchmark::State& state) {
  const std::vector<uint8_t> page = Page();
  FILE* sink = std::fopen("/dev/null", "w");
  TraceWriter writer(sink);
  const bool changed = state.range(0) != 0;
  platform::Frame frame{0, 1000, page.data(), page.data(), true, true};
  writer.Write(frame);
  for (auto _ : state) {
    frame.tick++;
    frame.page0Changed = changed;
    frame.dacChanged = changed;
    writer.Write(frame);
  }
  std::fclose(sink);
}
BENCHMARK(BM_TraceLine)->Arg(0)->Arg(1);

}  // namespace
