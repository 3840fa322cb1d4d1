/*
 * Converts a 320 x 200 palette picture to planar YUV 4:2:0 at the video's size. The constructor
 * works out once which source column and row each output pixel takes. Convert then brings the
 * palette tables up to date through SetPalette and writes the luma plane, the blue plane and the
 * red plane one after another. Width and height are taken to be even, as a chroma sample covers 2
 * x 2 pixels.
 */
#include "yuv.h"

#include <cstring>

namespace {

// A DAC component 0..63 as 0..255, as the stills show it.
uint8_t Expand(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

}  // namespace

YuvConverter::YuvConverter(int frameWidth, int frameHeight)
    : width(frameWidth),
      height(frameHeight),
      frameBytes(static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight) * 3 / 2),
      columns(static_cast<size_t>(frameWidth)),
      rowOffsets(static_cast<size_t>(frameHeight)),
      blueSums(320),
      redSums(320) {
  // At width 960, x 0 to 2 take column 0 and x 959 takes column 319.
  for (int x = 0; x < width; ++x) columns[static_cast<size_t>(x)] = x * 320 / width;
  for (int y = 0; y < height; ++y) rowOffsets[static_cast<size_t>(y)] = (y * 200 / height) * 320;
}

void YuvConverter::SetPalette(const uint8_t* dac) {
  // The tables are rebuilt only when the palette changes; havePalette forces the first build.
  if (havePalette && std::memcmp(paletteDac, dac, 768) == 0) return;
  std::memcpy(paletteDac, dac, 768);
  havePalette = true;
  for (int i = 0; i < 256; ++i) {
    const double r = Expand(dac[i * 3] & 63) / 255.0;
    const double g = Expand(dac[i * 3 + 1] & 63) / 255.0;
    const double b = Expand(dac[i * 3 + 2] & 63) / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // Video range: black gives 16 and white 16 + 219 = 235.
    luma[i] = static_cast<uint8_t>(16 + 219 * y + 0.5);
    // 1.8556 is 2 * (1 - 0.0722), which scales b - y to -0.5..0.5. Pure blue gives 128 + 112 =
    // 240.
    blue[i] = static_cast<int>(128 + 224 * (b - y) / 1.8556 + 0.5);
    red[i] = static_cast<int>(128 + 224 * (r - y) / 1.5748 + 0.5);
  }
}

void YuvConverter::Convert(const FrameCopy& frame, uint8_t* out) {
  SetPalette(frame.dac);
  const size_t rowBytes = static_cast<size_t>(width);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    uint8_t* row = out + y * rowBytes;
    if (y > 0 && rowOffsets[y] == rowOffsets[y - 1]) {
      std::memcpy(row, row - rowBytes, rowBytes);  // a repeated source row
      continue;
    }
    const uint8_t* source = frame.page0 + rowOffsets[y];
    for (size_t x = 0; x < rowBytes; ++x) row[x] = luma[source[columns[x]]];
  }
  // Each chroma sample is the rounded mean of a 2 x 2 block; the block's two source rows are
  // summed once per source column, and a chroma row over the same two source rows is copied.
  const size_t chromaWidth = rowBytes / 2;
  uint8_t* bluePlane = out + rowBytes * static_cast<size_t>(height);
  uint8_t* redPlane = bluePlane + chromaWidth * static_cast<size_t>(height / 2);
  for (size_t y = 0; y < static_cast<size_t>(height / 2); ++y) {
    const int top = rowOffsets[2 * y], bottom = rowOffsets[2 * y + 1];
    uint8_t* blueRow = bluePlane + y * chromaWidth;
    uint8_t* redRow = redPlane + y * chromaWidth;
    if (y > 0 && top == rowOffsets[2 * y - 2] && bottom == rowOffsets[2 * y - 1]) {
      std::memcpy(blueRow, blueRow - chromaWidth, chromaWidth);
      std::memcpy(redRow, redRow - chromaWidth, chromaWidth);
      continue;
    }
    const uint8_t* topRow = frame.page0 + top;
    const uint8_t* bottomRow = frame.page0 + bottom;
    for (size_t c = 0; c < 320; ++c) {
      blueSums[c] = blue[topRow[c]] + blue[bottomRow[c]];
      redSums[c] = red[topRow[c]] + red[bottomRow[c]];
    }
    for (size_t x = 0; x < chromaWidth; ++x) {
      const size_t c0 = static_cast<size_t>(columns[2 * x]);
      const size_t c1 = static_cast<size_t>(columns[2 * x + 1]);
      // Adding 2 rounds the division by 4. At width 960 sample 0 uses column 0 twice, and sample 1
      // mixes columns 0 and 1.
      blueRow[x] = static_cast<uint8_t>((blueSums[c0] + blueSums[c1] + 2) / 4);
      redRow[x] = static_cast<uint8_t>((redSums[c0] + redSums[c1] + 2) / 4);
    }
  }
}
