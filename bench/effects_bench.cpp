// The heaviest frame of each effect family, timed on the headless backend from the end of the
// frame before it to the end of its own frame tick. A frame at 70 Hz lasts 14.3 ms. Each
// iteration runs the whole effect, so the iteration count is fixed rather than time-driven.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "effects/effects.h"
#include "graphics/graphics.h"
#include "graphics/testing.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "effects/testing.h"
#include "pacing/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point FrameEnds[2];
uint32_t FrameSeen = 0;
uint32_t FrameWanted = 0;

void StartHeadlessShow() {
  ResetPacingState();
  ResetGraphicsState();
  ResetEffectsState();
  platform::HeadlessOptions options;
  options.frameHook = [](const platform::Frame&) {
    if (FrameSeen + 1 == FrameWanted) FrameEnds[0] = Clock::now();
    if (FrameSeen == FrameWanted) FrameEnds[1] = Clock::now();
    ++FrameSeen;
  };
  platform::StartHeadlessBackend(std::move(options));
  InitGraphics(3);
  StartClock();
  for (int page = 1; page <= 3; ++page) {
    uint8_t* memory = PageMemory(static_cast<uint8_t>(page));
    for (int i = 0; i < platform::kPageBytes; ++i) memory[i] = static_cast<uint8_t>(16 + i % 240);
  }
  for (int i = 0; i < 256; ++i)
    SetColor(static_cast<uint8_t>(i), i % 64, (i * 3) % 64, 63 - i % 64);
  SavePalette(1);
  SavePalette(2);
  SavePalette(3);
}

void StopHeadlessShow() {
  ResetPacingState();
  ResetGraphicsState();
  platform::StopBackend();
}

// Runs the effect once per iteration and reports the time of its frame number frame (from 0).
void TimeFrame(benchmark::State& state, const std::function<void()>& effect, uint32_t frame) {
  StartHeadlessShow();
  for (auto _ : state) {
    std::memset(PageMemory(0), 0, platform::kScreenBytes);
    FrameSeen = 0;
    FrameWanted = frame;
    const Clock::time_point start = Clock::now();
    effect();
    const Clock::time_point from = frame == 0 ? start : FrameEnds[0];
    state.SetIterationTime(std::chrono::duration<double>(FrameEnds[1] - from).count());
  }
  StopHeadlessShow();
}

void BM_ZoomFrame150(benchmark::State& state) {
  // The last crop of ZoomFromCentre: a 150 x 150 capture put as a 150 x 150 box.
  TimeFrame(
      state, [] { ZoomFromCentre({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1); }, 72);
}

void BM_RingFirstFrame100Tiles(benchmark::State& state) {
  TimeFrame(
      state, [] { TileRingReveal(3, 0, 10); }, 0);
}

void BM_SoftEdgeStep160Tiles(benchmark::State& state) {
  // Direction 1 with the front at row 10: five row lines of 32 tiles.
  TimeFrame(
      state, [] { SoftEdgeTileWipe(1, 2, 1); }, 10);
}

void BM_PaletteFrame720Values(benchmark::State& state) {
  TimeFrame(
      state, [] { MorphPalette(2); }, 5);
}

void BM_OrbitingPanelsFrame(benchmark::State& state) {
  TimeFrame(
      state, [] { OrbitingPanels(1, ShowTime() + 10); }, 2);
}

}  // namespace

BENCHMARK(BM_ZoomFrame150)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingFirstFrame100Tiles)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftEdgeStep160Tiles)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteFrame720Values)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrbitingPanelsFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
