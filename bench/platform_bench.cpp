// Presenting page 0: the conversion of its bytes through the DAC into the texture's pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/convert.h"
#include "platform/platform.h"

namespace {

// Converts the 320x200 shown bytes of page 0 into rows of pitchBytes, one pixel for one: the
// floor under the window's enlarged conversion below.
void ConvertPage(const uint8_t* page0, const uint32_t* table, uint8_t* out, int pitchBytes) {
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    const uint8_t* source = page0 + y * platform::kScreenWidth;
    uint32_t row[platform::kScreenWidth];
    for (int x = 0; x < platform::kScreenWidth; ++x) row[x] = table[source[x]];
    std::memcpy(out + static_cast<ptrdiff_t>(y) * pitchBytes, row, sizeof row);
  }
}

void BM_ConvertPage0(benchmark::State& state) {
  std::vector<uint8_t> page(platform::kPageBytes);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320);
  std::vector<uint8_t> dac(768);
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i % 64);
  std::vector<uint8_t> texture(platform::kScreenBytes * 4);
  const platform::detail::PixelLayout argb{16, 8, 0, 0xff000000u};
  uint32_t table[256];
  for (auto _ : state) {
    platform::detail::BuildColourTable(dac.data(), argb, table);
    ConvertPage(page.data(), table, texture.data(), platform::kScreenWidth * 4);
    benchmark::DoNotOptimize(texture.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * platform::kScreenBytes);
}
BENCHMARK(BM_ConvertPage0);

}  // namespace

namespace {

// The same into a 1280x960 window, nearest pixels, as each present of the window does.
void BM_ConvertPage0Scaled(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  std::vector<uint8_t> page(platform::kPageBytes);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320);
  std::vector<uint8_t> dac(768);
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i % 64);
  std::vector<uint32_t> window(static_cast<size_t>(width) * height);
  const platform::detail::PixelLayout xrgb{16, 8, 0, 0};
  uint32_t table[256];
  for (auto _ : state) {
    platform::detail::BuildColourTable(dac.data(), xrgb, table);
    platform::detail::ConvertPageScaled(page.data(), table,
                                        reinterpret_cast<uint8_t*>(window.data()), width * 4,
                                        width, height);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertPage0Scaled)->Arg(1280)->Arg(1920);

}  // namespace
