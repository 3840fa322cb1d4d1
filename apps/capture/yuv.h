// Frames for the video encoder: page 0 and the DAC as 8-bit BT.709 limited-range YUV 4:2:0
// planes (Y, then Cb, then Cr), so that ffmpeg converts nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "images.h"

// Converts frames of one size. The row and column maps are made once; the colour table from the
// palette to Y, Cb and Cr is made again only when the DAC changes.
class YuvConverter {
 public:
  // width and height even; the picture is enlarged by nearest neighbour, as the stills are.
  YuvConverter(int width, int height);
  size_t FrameBytes() const { return frameBytes; }
  // Writes FrameBytes() bytes to out.
  void Convert(const FrameCopy& frame, uint8_t* out);

 private:
  void SetPalette(const uint8_t* dac);

  int width, height;
  size_t frameBytes;
  std::vector<int> columns;     // source column of each output column
  std::vector<int> rowOffsets;  // source offset of each output row
  bool havePalette = false;
  uint8_t paletteDac[768] = {};
  uint8_t luma[256] = {};
  int blue[256] = {}, red[256] = {};  // chroma of each colour, averaged over 2 x 2 pixels
  std::vector<int> blueSums, redSums;  // one chroma row's two source rows, summed per column
};
