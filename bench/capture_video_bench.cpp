// The conversion of one frame for the video: page 0 and the DAC to YUV 4:2:0 at the video's
// default size, 960 x 720, and at the smallest, 320 x 200.
#include <benchmark/benchmark.h>

#include <memory>

#include "capture/images.h"
#include "capture/yuv.h"

namespace {

std::unique_ptr<FrameCopy> PictureFrame(int seed) {
  auto frame = std::make_unique<FrameCopy>();
  for (int i = 0; i < 64000; ++i)
    frame->page0[i] = static_cast<uint8_t>(16 + (i * 7 + i / 320 + seed) % 240);
  for (int i = 0; i < 768; ++i) frame->dac[i] = static_cast<uint8_t>((i * 5) % 64);
  return frame;
}

// Every pixel new on every frame, under the same palette: a zoom or a new picture.
void BM_VideoFrameNewPicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  auto even = PictureFrame(0), odd = PictureFrame(1);
  YuvConverter converter(width, height);
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(converter.Convert(flip ? *odd : *even));
    flip = !flip;
  }
}
BENCHMARK(BM_VideoFrameNewPicture)->Args({960, 720})->Args({320, 200});

// A palette fade: the DAC changes on every frame, so every row is converted again.
void BM_VideoFrameFade(benchmark::State& state) {
  auto frame = PictureFrame(0);
  YuvConverter converter(960, 720);
  for (auto _ : state) {
    frame->dac[100] = static_cast<uint8_t>((frame->dac[100] + 1) & 63);
    benchmark::DoNotOptimize(converter.Convert(*frame));
  }
}
BENCHMARK(BM_VideoFrameFade);

// A new lyric line: rows 179 to 199 change, the rest of the picture stays.
void BM_VideoFrameLyricLine(benchmark::State& state) {
  auto frame = PictureFrame(0);
  YuvConverter converter(960, 720);
  for (auto _ : state) {
    for (int i = 179 * 320; i < 64000; ++i)
      frame->page0[i] = static_cast<uint8_t>(frame->page0[i] + 1);
    benchmark::DoNotOptimize(converter.Convert(*frame));
  }
}
BENCHMARK(BM_VideoFrameLyricLine);

}  // namespace
