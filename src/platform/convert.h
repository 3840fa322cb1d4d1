// Turning page 0 and the DAC into 32-bit pixels of a window's picture, for any backend.
#pragma once

#include <cstdint>

namespace platform::detail {

// Where the 8-bit components sit in a 32-bit pixel, and the bits that make it opaque.
struct PixelLayout {
  int redShift;
  int greenShift;
  int blueShift;
  uint32_t opaque;
};

// The 256 pixel values of the DAC's entries, each 6-bit component widened to 8 bits.
void BuildColourTable(const uint8_t* dac, const PixelLayout& layout, uint32_t* table);

// Nearest-pixel enlargement of page 0 into a 32-bit picture of width x height: output column c
// shows source column c * 320 / width, output row r source row r * 200 / height. Each source
// row is converted once and copied to every output row that shows it. Only the source pixels
// from firstRow to lastRow and firstColumn to lastColumn (inclusive) are drawn.
void ConvertPageScaled(const uint8_t* page0, const uint32_t* table, uint8_t* out, int pitchBytes,
                       int width, int height, int firstRow = 0, int lastRow = 199,
                       int firstColumn = 0, int lastColumn = 319);
// The first output row of a picture height rows high that shows source row y (y = 200 gives
// the height).
inline int ScaledRowStart(int y, int height) { return (y * height + 199) / 200; }
// The same for the columns of a picture width columns wide (x = 320 gives the width).
inline int ScaledColumnStart(int x, int width) { return (x * width + 319) / 320; }

}  // namespace platform::detail
