/*
 * Turns a page of palette indices into 32-bit pixels in two steps. The DAC's 6-bit colours are
 * first packed into a 256-entry table for the output's pixel layout; the scaler then looks each
 * source pixel up there while stretching a chosen rectangle to the output size. The table has to
 * be rebuilt after a DAC change, before the next conversion.
 */
#include "platform/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace platform::detail {

// Reads 768 DAC bytes, each at most 63: a larger one would widen past eight bits and spill into a
// neighbouring channel. For example, 32 becomes 128 | 2 = 130.
void BuildColourTable(const uint8_t* dac, const PixelLayout& layout, uint32_t* table) {
  // 63 becomes 255 and 0 stays 0: the top bits repeat in the bottom ones.
  auto widen = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
  for (int i = 0; i < 256; ++i) {
    table[i] = layout.opaque | widen(dac[i * 3]) << layout.redShift |
               widen(dac[i * 3 + 1]) << layout.greenShift |
               widen(dac[i * 3 + 2]) << layout.blueShift;
  }
}

namespace {

// One source row where each source pixel becomes exactly `factor` output pixels.
template <int factor>
void WidenRow(const uint8_t* source, const uint32_t* table, uint32_t* out, int firstColumn,
              int lastColumn) {
  for (int x = firstColumn; x <= lastColumn; ++x) {
    const uint32_t pixel = table[source[x]];
    for (int i = 0; i < factor; ++i) out[x * factor + i] = pixel;
  }
}

}  // namespace

// Row and column bounds are inclusive source coordinates, clamped to the screen. out points at the
// whole output's first pixel, not the rectangle's, and pixels outside the rectangle stay
// untouched.
void ConvertPageScaled(const uint8_t* page0, const uint32_t* table, uint8_t* out, int pitchBytes,
                       int width, int height, int firstRow, int lastRow, int firstColumn,
                       int lastColumn) {
  if (width <= 0 || height <= 0) return;
  firstColumn = std::max(firstColumn, 0);
  lastColumn = std::min(lastColumn, kScreenWidth - 1);
  const int outFirst = ScaledColumnStart(firstColumn, width);
  const int outEnd = ScaledColumnStart(lastColumn + 1, width);
  if (outFirst >= outEnd) return;
  // A window a whole number of times as wide as the screen (the usual case) needs no column table.
  const int factor = width % kScreenWidth == 0 ? width / kScreenWidth : 0;
  std::vector<int> columns;
  // Indexed by absolute output column. At width 800, column 5 reads source column 5 * 320 / 800 =
  // 2.
  if (factor == 0 || factor > 4) {
    columns.resize(static_cast<size_t>(outEnd));
    for (int c = outFirst; c < outEnd; ++c)
      columns[static_cast<size_t>(c)] = c * kScreenWidth / width;
  }
  const size_t spanBytes = static_cast<size_t>(outEnd - outFirst) * 4;
  for (int y = std::max(firstRow, 0); y <= std::min(lastRow, kScreenHeight - 1); ++y) {
    const int outRow = ScaledRowStart(y, height);
    const int rowsOfThisLine = ScaledRowStart(y + 1, height) - outRow;
    // When shrinking, some source rows get no output row.
    if (rowsOfThisLine <= 0) continue;
    const uint8_t* source = page0 + y * kScreenWidth;
    auto* first = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(outRow) * pitchBytes);
    // A filled column table forces the default case, even for whole factors above 4.
    switch (columns.empty() ? factor : 0) {
      case 1:
        WidenRow<1>(source, table, first, firstColumn, lastColumn);
        break;
      case 2:
        WidenRow<2>(source, table, first, firstColumn, lastColumn);
        break;
      case 3:
        WidenRow<3>(source, table, first, firstColumn, lastColumn);
        break;
      case 4:
        WidenRow<4>(source, table, first, firstColumn, lastColumn);
        break;
      default:
        for (int c = outFirst; c < outEnd; ++c)
          first[c] = table[source[columns[static_cast<size_t>(c)]]];
    }
    for (int i = 1; i < rowsOfThisLine; ++i) {
      std::memcpy(out + static_cast<ptrdiff_t>(outRow + i) * pitchBytes + outFirst * 4,
                  first + outFirst, spanBytes);
    }
  }
}

}  // namespace platform::detail
