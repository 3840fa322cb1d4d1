// Pages, the DAC and the drawing primitives. Page 0 is the screen; pages 1..PageCount are
// off-screen buffers of the same layout, pixel (x, y) at y * 320 + x.
#include <cstring>
#include <utility>

#include "graphics/graphics.h"
#include "graphics/graphics_internal.h"
#include "graphics/testing.h"
#include "platform/platform.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// A page's 65520 bytes run past the 64000 of the visible 320 x 200, up to pixel (239, 204). The
// unclipped operations can reach those extra rows, the clipped ones stop at row 199.
constexpr int kPageBytes = platform::kPageBytes;

graphics_detail::GraphicsState state;

// Null when the selected page was not allocated, so callers test the result before they draw.
uint8_t* Current() { return graphics_detail::PageAt(state.currentPage); }

void CurrentWritten() { graphics_detail::PageWritten(state.currentPage); }

// Tests the linear offset, not the column: (-1, 1) gives 319 and passes as the last pixel of row
// 0.
bool InPage(int32_t offset) { return offset >= 0 && offset < kPageBytes; }

// Assembled byte by byte, low byte first, so neither the block's alignment nor the host's byte
// order matters.
uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void WriteWord(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// x and y are the visible corner on the page; firstCol and firstRow are the source columns and
// rows skipped to reach it.
struct ClippedRect {
  int x, y, visibleW, visibleH, firstCol, firstRow;
};

// Clips the rectangle (x, y, w, h) to the screen's 320 x 200; false when nothing is left.
bool ClipRect(int x, int y, int w, int h, ClippedRect* clip) {
  if (x + w <= 0 || x >= kWidth || y + h <= 0 || y >= kHeight) return false;
  int visibleW = w;
  int visibleH = h;
  int firstCol = 0;
  int firstRow = 0;
  // The left edge is cut before the right, since the right test needs the moved x and the
  // shortened width. With x = -10 and w = 400, visibleW becomes 390 and firstCol 10, then visibleW
  // drops to 320.
  if (x < 0) {
    visibleW += x;
    firstCol = -x;
    x = 0;
  }
  if (x + visibleW > kWidth) visibleW = kWidth - x;
  if (y < 0) {
    visibleH += y;
    firstRow = -y;
    y = 0;
  }
  if (y + visibleH > kHeight) visibleH = kHeight - y;
  *clip = {x, y, visibleW, visibleH, firstCol, firstRow};
  return true;
}

// Hands each visible row of the block at (x, y) to putRow(to, from, count), clipped to the screen.
template <typename PutRow>
void PutRows(int16_t x, int16_t y, const uint8_t* block, PutRow putRow) {
  uint8_t* page = Current();
  const int w = ImageWidth(block);
  ClippedRect clip;
  if (page == nullptr || !ClipRect(x, y, w, ImageHeight(block), &clip)) return;
  for (int i = 0; i < clip.visibleH; ++i) {
    // Rows in the block stay w bytes apart however much is clipped; stepping by visibleW would
    // shear the picture.
    const uint8_t* from = block + kImageHeaderBytes + (clip.firstRow + i) * w + clip.firstCol;
    putRow(page + (clip.y + i) * kWidth + clip.x, from, clip.visibleW);
  }
  CurrentWritten();
}

// Starts at 1 because page 0 is the platform's screen memory, not an allocation made here. Nulling
// each entry makes PageAt report the page as absent and lets this run again without a double free.
void FreePages() {
  for (int i = 1; i <= kMaxOffscreenPages; ++i) {
    if (state.pages[i] != nullptr) platform::Free(state.pages[i]);
    state.pages[i] = nullptr;
  }
}

}  // namespace

namespace graphics_detail {

GraphicsState& State() { return state; }

uint8_t* PageAt(uint8_t page) {
  if (page > kMaxOffscreenPages) return nullptr;
  return state.pages[page];
}

}  // namespace graphics_detail

void InitGraphics(uint8_t pageCount) {
  state.ready = true;
  uint8_t n = pageCount > kMaxOffscreenPages ? kMaxOffscreenPages : pageCount;
  FreePages();  // a second InitGraphics must not leak the first one's pages
  state.pageCount = n;
  state.pages[0] = platform::ScreenMemory();
  state.currentPage = 0;
  for (int i = 1; i <= n; ++i) {
    state.pages[i] = static_cast<uint8_t*>(platform::Allocate(kPageBytes));
  }
  // The mode has to be read before the switch on the next line, as CloseGraphics restores this
  // value.
  state.savedVideoMode = platform::GetVideoMode();
  platform::SetVideoMode(platform::kGraphicsMode);
}

// The current page stays selected; if it was an off-screen one, Current() is null from here on and
// drawing does nothing.
void CloseGraphics() {
  FreePages();
  state.pageCount = 0;
  platform::SetVideoMode(state.savedVideoMode);
}

// Any number is accepted here; one without memory shows up as a null page when something draws.
void SelectPage(uint8_t page) { state.currentPage = page; }
uint8_t CurrentPage() { return state.currentPage; }
uint8_t PageCount() { return state.pageCount; }
bool GraphicsReady() { return state.ready; }

uint8_t* PageMemory(uint8_t page) { return graphics_detail::PageAt(page); }

void CopyRows(uint8_t destPage, int16_t firstRow, int16_t rowCount) {
  uint8_t* from = Current();
  uint8_t* to = graphics_detail::PageAt(destPage);
  if (from == nullptr || to == nullptr || from == to || rowCount <= 0) return;
  int32_t start = firstRow * kWidth;
  // The end is worked out from the unclamped start, so rows above the page shorten the copy:
  // firstRow -2 with rowCount 5 gives -640 to 960 and copies rows 0 to 2.
  int32_t end = start + rowCount * kWidth;
  if (start < 0) start = 0;
  if (end > kPageBytes) end = kPageBytes;
  if (start >= end) return;
  std::memcpy(to + start, from + start, static_cast<size_t>(end - start));
  graphics_detail::PageWritten(destPage);
}

void SetColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::SetDacEntry(index, red, green, blue);
}

// The three components stay in the shared state for DacRed, DacGreen and DacBlue until the next
// ReadColor.
void ReadColor(uint8_t index) {
  platform::GetDacEntry(index, &state.dacRed, &state.dacGreen, &state.dacBlue);
}

uint8_t DacRed() { return state.dacRed; }
uint8_t DacGreen() { return state.dacGreen; }
uint8_t DacBlue() { return state.dacBlue; }

void WaitRetrace() { platform::WaitRetrace(); }

void PutPixel(int16_t x, int16_t y, uint8_t color) {
  uint8_t* page = Current();
  int32_t offset = y * kWidth + x;
  // The waits put the same pixel on every pass: that is no change of the screen.
  if (page == nullptr || !InPage(offset) || page[offset] == color) return;
  page[offset] = color;
  CurrentWritten();
}

// Draws by stepping one offset along the longer axis while e gathers the shorter one. The ends are
// swapped so that x never decreases, leaving only the row direction to vary. The right-hand end
// (x2, y2 after the swap) is not drawn, and a line of zero length draws nothing.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
  uint8_t* page = Current();
  if (page == nullptr) return;
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int32_t dx = x2 - x1;
  int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
  int32_t rowStep = y1 > y2 ? -kWidth : kWidth;
  int32_t offset = y1 * kWidth + x1;
  int16_t e = 0;
  if (dx > dy) {
    for (int32_t i = 0; i < dx; ++i) {
      if (InPage(offset)) page[offset] = color;
      e = static_cast<int16_t>(e + dy);
      // From (0, 0) to (4, 2), e runs 2, 4, 6: the third step exceeds dx = 4 and changes row, so
      // the pixels are (0, 0), (1, 0), (2, 0) and (3, 1).
      if (e > dx) {
        e = static_cast<int16_t>(e - dx);
        offset += rowStep;
      }
      offset += 1;
    }
  } else {
    for (int32_t i = 0; i < dy; ++i) {
      if (InPage(offset)) page[offset] = color;
      e = static_cast<int16_t>(e + dx);
      // This branch compares with 0, so a slanted line moves sideways on its first step: (0, 0) to
      // (2, 4) gives (0, 0), (1, 1), (1, 2), (2, 3). A vertical line keeps e at 0 and its column.
      if (e > 0) {
        e = static_cast<int16_t>(e - dy);
        offset += 1;
      }
      offset += rowStep;
    }
  }
  if (dx != 0 || dy != 0) CurrentWritten();
}

void FillRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t color) {
  uint8_t* page = Current();
  if (page == nullptr || width <= 0 || height <= 0) return;
  for (int32_t row = y; row < y + height; ++row) {
    int32_t start = row * kWidth + x;
    // Clipping is by page bytes, so a row that passes column 319 carries on in the next: x = 310,
    // width 20 on row 0 also fills columns 0 to 9 of row 1.
    int32_t end = start + width;
    if (start < 0) start = 0;
    if (end > kPageBytes) end = kPageBytes;
    if (start < end) std::memset(page + start, color, static_cast<size_t>(end - start));
  }
  CurrentWritten();
}

// The block must hold 6 + width * height bytes. The header records the full size even when the
// rectangle is partly or wholly off screen, and pixels outside the screen keep what the block
// held.
void GetImage(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t* block) {
  WriteWord(block, width);
  WriteWord(block + 2, height);
  uint8_t* page = Current();
  ClippedRect clip;
  if (page == nullptr || !ClipRect(x, y, width, height, &clip)) return;
  for (int i = 0; i < clip.visibleH; ++i) {
    const uint8_t* from = page + (clip.y + i) * kWidth + clip.x;
    uint8_t* to = block + kImageHeaderBytes + (clip.firstRow + i) * width + clip.firstCol;
    std::memcpy(to, from, static_cast<size_t>(clip.visibleW));
  }
}

void PutImage(int16_t x, int16_t y, const uint8_t* block) {
  PutRows(x, y, block, [](uint8_t* to, const uint8_t* from, int count) {
    std::memcpy(to, from, static_cast<size_t>(count));
  });
}

void PutImageTransparent(int16_t x, int16_t y, const uint8_t* block) {
  PutRows(x, y, block, [](uint8_t* to, const uint8_t* from, int count) {
    for (int c = 0; c < count; ++c) {
      if (from[c] != 0) to[c] = from[c];
    }
  });
}

// A zero in either dimension makes PutImageScaled use the source's own size for it.
void SetScaleSize(uint16_t width, uint16_t height) {
  state.scaleWidth = width;
  state.scaleHeight = height;
}

// Each source row adds dstH to accV and is output once per srcH contained in it, which yields dstH
// rows in total; columns work the same way. Widening 2 columns to 5 repeats them 2 and 3 times;
// narrowing 4 to 2 keeps columns 1 and 3.
void PutImageScaled(int16_t x, int16_t y, const uint8_t* block) {
  uint8_t* page = Current();
  uint16_t srcW = ImageWidth(block);
  uint16_t srcH = ImageHeight(block);
  // An empty source would never satisfy the accumulators' loops.
  if (page == nullptr || srcW == 0 || srcH == 0) return;
  uint16_t dstW = state.scaleWidth != 0 ? state.scaleWidth : srcW;
  uint16_t dstH = state.scaleHeight != 0 ? state.scaleHeight : srcH;
  int32_t rowStart = y * kWidth + x;
  int32_t last = rowStart + (dstH - 1) * kWidth + dstW - 1;
  // Output that lies wholly in the page needs no test per pixel.
  bool inside = InPage(rowStart) && InPage(last);
  const uint8_t* source = block + kImageHeaderBytes;
  uint16_t accV = 0;
  for (uint16_t r = 0; r < srcH; ++r) {
    accV = static_cast<uint16_t>(accV + dstH);
    while (accV >= srcH) {
      accV = static_cast<uint16_t>(accV - srcH);
      const uint8_t* sourceRow = source + r * srcW;
      int32_t offset = rowStart;
      uint16_t accH = 0;
      for (uint16_t c = 0; c < srcW; ++c) {
        accH = static_cast<uint16_t>(accH + dstW);
        while (accH >= srcW) {
          accH = static_cast<uint16_t>(accH - srcW);
          if (inside || InPage(offset)) page[offset] = sourceRow[c];
          ++offset;
        }
      }
      // Advances per output row, not per source row, so skipped source rows leave no gaps.
      rowStart += kWidth;
    }
  }
  CurrentWritten();
}

uint16_t ImageWidth(const uint8_t* block) { return ReadWord(block); }
uint16_t ImageHeight(const uint8_t* block) { return ReadWord(block + 2); }

uint8_t* AllocImageBlock(uint32_t bytes) {
  return static_cast<uint8_t*>(platform::Allocate(bytes));
}

void FreeImageBlock(uint8_t* block) {
  if (block != nullptr) platform::Free(block);
}

// The frees come first because they find their memory through the pointers that the assignment
// wipes. Afterwards page 0 is null too, until InitGraphics runs again.
void ResetGraphicsState() {
  FreeFont();
  FreePcxBuffer();
  FreePages();
  state = graphics_detail::GraphicsState{};
}
