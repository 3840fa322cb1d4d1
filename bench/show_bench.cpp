// The per-frame cost of recording a run: the trace line's two CRCs, and a whole frame tick with
// the recording frame hook on the headless backend.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "graphics/testing.h"
#include "pacing/testing.h"

namespace {

void BM_TraceLine(benchmark::State& state) {
  std::vector<uint8_t> page(platform::kScreenBytes), dac(768);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i & 63);
  char line[64];
  uint32_t n = 0;
  for (auto _ : state) {
    const uLong pageCrc = crc32(0L, page.data(), platform::kScreenBytes);
    const uLong dacCrc = crc32(0L, dac.data(), 768);
    std::snprintf(line, sizeof line, "%u %d %08lx %08lx\n", n++, 12345, pageCrc, dacCrc);
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(state.iterations() * (platform::kScreenBytes + 768));
}
BENCHMARK(BM_TraceLine);

// ShowTick paced by retrace with a hook that makes the trace line, as capture --trace does.
void BM_ShowTickRecorded(benchmark::State& state) {
  const bool record = state.range(0) != 0;
  ResetPacingState();
  ResetGraphicsState();
  platform::HeadlessOptions options;
  char line[64];
  if (record) {
    options.frameHook = [&line](const platform::Frame& frame) {
      const uLong pageCrc = crc32(0L, frame.page0, platform::kScreenBytes);
      const uLong dacCrc = crc32(0L, frame.dac, 768);
      std::snprintf(line, sizeof line, "%u %d %08lx %08lx\n", frame.tick, frame.showTime, pageCrc,
                    dacCrc);
      benchmark::DoNotOptimize(line);
    };
  }
  platform::StartHeadlessBackend(options);
  InitGraphics(3);
  SetRetraceSync(true);
  StartClock();
  for (auto _ : state) ShowTick();
  CloseGraphics();
  ResetPacingState();
  ResetGraphicsState();
  platform::StopBackend();
}
BENCHMARK(BM_ShowTickRecorded)->Arg(0)->Arg(1);

}  // namespace
