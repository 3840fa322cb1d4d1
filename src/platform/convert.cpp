#include "platform/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace platform::detail {

void BuildColourTable(const uint8_t* dac, const PixelLayout& layout, uint32_t* table) {
  // 63 becomes 255 and 0 stays 0: the top bits repeat in the bottom ones.
  auto widen = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
  for (int i = 0; i < 256; ++i) {
    table[i] = layout.opaque | widen(dac[i * 3]) << layout.redShift |
               widen(dac[i * 3 + 1]) << layout.greenShift |
               widen(dac[i * 3 + 2]) << layout.blueShift;
  }
}

void ConvertPageScaled(const uint8_t* page0, const uint32_t* table, uint8_t* out, int pitchBytes,
                       int width, int height, int firstRow, int lastRow) {
  if (width <= 0 || height <= 0) return;
  std::vector<int> columns(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) columns[static_cast<size_t>(c)] = c * kScreenWidth / width;
  for (int y = std::max(firstRow, 0); y <= std::min(lastRow, kScreenHeight - 1); ++y) {
    const int outRow = ScaledRowStart(y, height);
    const int rowsOfThisLine = ScaledRowStart(y + 1, height) - outRow;
    if (rowsOfThisLine <= 0) continue;
    const uint8_t* source = page0 + y * kScreenWidth;
    auto* first = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(outRow) * pitchBytes);
    for (int c = 0; c < width; ++c) first[c] = table[source[columns[static_cast<size_t>(c)]]];
    for (int i = 1; i < rowsOfThisLine; ++i) {
      std::memcpy(out + static_cast<ptrdiff_t>(outRow + i) * pitchBytes, first,
                  static_cast<size_t>(width) * 4);
    }
  }
}

}  // namespace platform::detail
