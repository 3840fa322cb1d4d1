// Frames for the video encoder: page 0 and the DAC as 8-bit BT.709 limited-range YUV 4:2:0
// planes (Y, then Cb, then Cr), so that ffmpeg converts nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/images.h"

// Converts frames of one size into a buffer of its own. The row and column maps are made once,
// the colour table from the palette to Y, Cb and Cr again only when the DAC changes, and only the
// rows whose source rows changed since the frame before are converted again.
class YuvConverter {
 public:
  // width and height even; the picture is enlarged by nearest neighbour, as the stills are.
  YuvConverter(int width, int height);
  size_t FrameBytes() const { return planes.size(); }
  // The frame's FrameBytes() bytes, valid until the next call.
  const uint8_t* Convert(const FrameCopy& frame);

 private:
  bool SetPalette(const uint8_t* dac);  // true when the colour table changed

  int width, height;
  std::vector<uint8_t> planes;
  std::vector<int> columns;     // source column of each output column
  std::vector<int> sourceRows;  // source row of each output row
  bool haveFrame = false;
  FrameCopy last = {};  // the frame that planes holds
  bool rowChanged[200] = {};
  uint8_t luma[256] = {};
  int blue[256] = {}, red[256] = {};  // chroma of each colour, averaged over 2 x 2 pixels
};
