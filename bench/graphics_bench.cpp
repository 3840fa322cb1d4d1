/*
 * Times drawing one captured block at several sizes and copying small tiles between pages, on the
 * headless backend. Each benchmark runs its loop between StartGraphics and StopGraphics, which
 * keeps setup untimed. Page 1 is the source and page 0 the target, so SelectPage must precede each
 * switch between capturing and drawing.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace {

void StartGraphics() {
  platform::StartHeadlessBackend({});
  ResetGraphicsState();
  InitGraphics(3);
  for (uint8_t p = 1; p <= 3; ++p) std::memset(PageMemory(p), p * 40, platform::kPageBytes);
}

void StopGraphics() {
  ResetGraphicsState();
  platform::StopBackend();
}

// One frame of a zoom: a 150 x 150 capture drawn at a larger size.
void BM_PutImageScaled150(benchmark::State& state) {
  StartGraphics();
  // Six bytes beyond one per pixel, as in the tile benchmark's 106 bytes for 10 x 10.
  std::vector<uint8_t> block(6 + 150 * 150);
  SelectPage(1);
  GetImage(0, 0, 150, 150, block.data());
  SelectPage(0);
  SetScaleSize(static_cast<uint16_t>(state.range(0)), static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) {
    PutImageScaled(0, 0, block.data());
    benchmark::ClobberMemory();
  }
  StopGraphics();
}
// Reduced, unscaled and enlarged; 199 still fits the 200 rows from y = 0.
BENCHMARK(BM_PutImageScaled150)->Arg(75)->Arg(150)->Arg(199);

// One frame of a tile reveal: 100 tiles of 10 x 10, each through its own temporary block.
void BM_TileCopyFrame(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    for (int tile = 0; tile < 100; ++tile) {
      // Tile 57 lands at x = 7 * 32 = 224, y = 5 * 18 = 90; tile 99, at 288, 162, still ends
      // inside 320 x 200.
      int16_t x = static_cast<int16_t>((tile % 10) * 32);
      int16_t y = static_cast<int16_t>((tile / 10) * 18);
      uint8_t* block = AllocImageBlock(106);
      SelectPage(1);
      GetImage(x, y, 10, 10, block);
      SelectPage(0);
      PutImage(x, y, block);
      // Freed per tile, so the timing includes 100 allocations and one block is live at a time.
      FreeImageBlock(block);
    }
    benchmark::ClobberMemory();
  }
  StopGraphics();
}
BENCHMARK(BM_TileCopyFrame);

}  // namespace
