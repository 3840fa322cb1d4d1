/*
 * Turns palette-indexed 320 x 200 pages into enlarged planar video frames, updating one buffer in
 * place. For each frame the palette is compared first, then the source rows, both against the copy
 * of the previous frame, and that copy is then replaced. The luma plane is rebuilt from the rows
 * marked as changed, and the two chroma planes from the pairs of rows they average. Whatever is
 * skipped keeps its bytes from earlier calls, so frames must pass through one converter in
 * sequence and its buffer must not be altered between calls.
 */
#include "capture/yuv.h"

#include <cstring>

namespace {

// A DAC component 0..63 as 0..255, as the stills show it.
uint8_t Expand(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

}  // namespace

// Luma takes width x height bytes and each chroma plane a quarter of that, hence the factor 3 / 2:
// 960 x 720 needs 1036800 bytes.
YuvConverter::YuvConverter(int frameWidth, int frameHeight)
    : width(frameWidth),
      height(frameHeight),
      planes(static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight) * 3 / 2),
      columns(static_cast<size_t>(frameWidth)),
      sourceRows(static_cast<size_t>(frameHeight)) {
  for (int x = 0; x < width; ++x) columns[static_cast<size_t>(x)] = x * 320 / width;
  // The integer division repeats rows unevenly when the scale is not whole: at height 720, output
  // rows 0..3 and 4..7 show source rows 0 and 1, but source row 2 gets just 8..10.
  for (int y = 0; y < height; ++y) sourceRows[static_cast<size_t>(y)] = y * 200 / height;
}

bool YuvConverter::SetPalette(const uint8_t* dac) {
  // Without haveFrame, a first frame with an all-black palette would match the zeroed copy, and
  // the tables would stay 0 instead of 16 for luma and 128 for chroma.
  if (haveFrame && std::memcmp(last.dac, dac, 768) == 0) return false;
  for (int i = 0; i < 256; ++i) {
    // The mask keeps the six DAC bits, so Expand cannot exceed 255: 63 gives 255 and 32 gives 130.
    const double r = Expand(dac[i * 3] & 63) / 255.0;
    const double g = Expand(dac[i * 3 + 1] & 63) / 255.0;
    const double b = Expand(dac[i * 3 + 2] & 63) / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // Adding 0.5 before the cast rounds to nearest, as the sum is positive: black gives 16 and
    // white 235.
    luma[i] = static_cast<uint8_t>(16 + 219 * y + 0.5);
    // The divisor scales the difference to -0.5..0.5, so chroma spans 16..240: full blue has y =
    // 0.0722 and gives 128 + 112 = 240. The tables hold int because sums of four entries do not
    // fit a byte.
    blue[i] = static_cast<int>(128 + 224 * (b - y) / 1.8556 + 0.5);
    red[i] = static_cast<int>(128 + 224 * (r - y) / 1.5748 + 0.5);
  }
  return true;
}

const uint8_t* YuvConverter::Convert(const FrameCopy& frame) {
  // This and the row comparison must come before last is overwritten, since both need the previous
  // frame. A new palette marks every row, because equal indices may now mean other colours.
  const bool allChanged = SetPalette(frame.dac);
  for (size_t r = 0; r < 200; ++r)
    rowChanged[r] =
        allChanged || std::memcmp(last.page0 + r * 320, frame.page0 + r * 320, 320) != 0;
  std::memcpy(&last, &frame, sizeof last);
  haveFrame = true;

  // Local copies of the tables: the output bytes could alias the members, which would make the
  // compiler read them again for every pixel.
  uint8_t lumaOf[256];
  int blueOf[256], redOf[256];
  std::memcpy(lumaOf, luma, sizeof lumaOf);
  std::memcpy(blueOf, blue, sizeof blueOf);
  std::memcpy(redOf, red, sizeof redOf);
  const int* columnOf = columns.data();
  const size_t rowBytes = static_cast<size_t>(width);
  uint8_t* out = planes.data();
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    const size_t r = static_cast<size_t>(sourceRows[y]);
    if (!rowChanged[r]) continue;
    uint8_t* row = out + y * rowBytes;
    // The row above comes from the same source row, so it had the same changed flag and is already
    // up to date in this call.
    if (y > 0 && sourceRows[y - 1] == sourceRows[y]) {
      std::memcpy(row, row - rowBytes, rowBytes);  // a repeated source row
      continue;
    }
    uint8_t source[320];
    // Colours are looked up once per source column, then spread by the column map, which saves
    // repeated lookups when the picture is enlarged.
    for (size_t c = 0; c < 320; ++c) source[c] = lumaOf[frame.page0[r * 320 + c]];
    for (size_t x = 0; x < rowBytes; ++x) row[x] = source[columnOf[x]];
  }
  // Each chroma sample is the rounded mean of a 2 x 2 block; the block's two source rows are
  // summed once per source column, and a chroma row over the same two source rows is copied.
  const size_t chromaWidth = rowBytes / 2;
  uint8_t* bluePlane = out + rowBytes * static_cast<size_t>(height);
  uint8_t* redPlane = bluePlane + chromaWidth * static_cast<size_t>(height / 2);
  for (size_t y = 0; y < static_cast<size_t>(height / 2); ++y) {
    const size_t top = static_cast<size_t>(sourceRows[2 * y]);
    const size_t bottom = static_cast<size_t>(sourceRows[2 * y + 1]);
    // A chroma row may straddle two source rows, so it can be skipped only when neither changed:
    // at height 720, chroma row 5 covers output rows 10 and 11, which show source rows 2 and 3.
    if (!rowChanged[top] && !rowChanged[bottom]) continue;
    uint8_t* blueRow = bluePlane + y * chromaWidth;
    uint8_t* redRow = redPlane + y * chromaWidth;
    if (y > 0 && static_cast<size_t>(sourceRows[2 * y - 2]) == top &&
        static_cast<size_t>(sourceRows[2 * y - 1]) == bottom) {
      std::memcpy(blueRow, blueRow - chromaWidth, chromaWidth);
      std::memcpy(redRow, redRow - chromaWidth, chromaWidth);
      continue;
    }
    const uint8_t* topRow = frame.page0 + top * 320;
    const uint8_t* bottomRow = frame.page0 + bottom * 320;
    int blueSums[320], redSums[320];
    for (size_t c = 0; c < 320; ++c) {
      blueSums[c] = blueOf[topRow[c]] + blueOf[bottomRow[c]];
      redSums[c] = redOf[topRow[c]] + redOf[bottomRow[c]];
    }
    for (size_t x = 0; x < chromaWidth; ++x) {
      // The two columns may be the same one, which then counts twice: at width 960, x = 0 uses
      // source column 0 twice, while x = 1 uses columns 0 and 1.
      const int c0 = columnOf[2 * x], c1 = columnOf[2 * x + 1];
      // Adding 2 rounds the quarter to nearest, halves upward: 128, 128, 128 and 130 sum to 514,
      // and 516 / 4 = 129.
      blueRow[x] = static_cast<uint8_t>((blueSums[c0] + blueSums[c1] + 2) / 4);
      redRow[x] = static_cast<uint8_t>((redSums[c0] + redSums[c1] + 2) / 4);
    }
  }
  return out;
}
