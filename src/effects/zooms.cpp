// Zoom effects: a captured rectangle redrawn on the screen every frame, scaled to a box that
// grows, shrinks or stays while the captured part changes; and the corner shrink of the screen.
#include <algorithm>

#include "effects/effects.h"
#include "effects/effects_internal.h"
#include "effects/testing.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"

using effects_detail::ReturnBlock;
using effects_detail::TakeBlock;

namespace {

struct Point {
  int16_t x;
  int16_t y;
};

// The top-left corner of a w x h box placed by the anchor rule around (anchorX, anchorY).
Point BoxCorner(uint8_t anchor, int16_t anchorX, uint8_t anchorY, int w, int h) {
  switch (anchor) {
    case 1:
      return {anchorX, anchorY};
    case 2:
      return {int16_t(anchorX - w), anchorY};
    case 3:
      return {anchorX, int16_t(anchorY - h)};
    case 4:
      return {int16_t(anchorX - w), int16_t(anchorY - h)};
    default:
      return {int16_t(anchorX - w / 2), int16_t(anchorY - h / 2)};
  }
}

// DrawLine with coordinates worked out in int; they go on as the 16-bit values every primitive
// takes, so a far-off one wraps the same way it always has.
void Line(int x1, int y1, int x2, int y2, uint8_t colour) {
  DrawLine(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), colour);
}

// Zoom captures get one spare pixel in each direction.
uint8_t* TakeZoomBlock(int w, int h) { return TakeBlock(uint32_t(w + 1) * uint32_t(h + 1) + 6); }

uint8_t* CaptureSource(uint8_t page, int16_t srcX, int16_t srcY, int16_t srcW, int16_t srcH) {
  SelectPage(page);
  uint8_t* block = TakeZoomBlock(srcW, srcH);
  GetImage(srcX, srcY, uint16_t(srcW), uint16_t(srcH), block);
  SelectPage(0);
  return block;
}

void PutBox(const uint8_t* block, uint8_t anchor, int16_t anchorX, uint8_t anchorY, int w, int h) {
  SetScaleSize(uint16_t(w), uint16_t(h));
  const Point corner = BoxCorner(anchor, anchorX, anchorY, w, h);
  PutImageScaled(corner.x, corner.y, block);
}

// Captures the cw x ch crop centred in the source rectangle and puts it as the final box.
void PutCentredCrop(uint8_t page, const ZoomBox& box, int cw, int ch, Point corner) {
  SelectPage(page);
  uint8_t* block = TakeZoomBlock(cw, ch);
  GetImage(int16_t(box.srcX + box.srcW / 2 - cw / 2), int16_t(box.srcY + box.srcH / 2 - ch / 2),
           uint16_t(cw), uint16_t(ch), block);
  SelectPage(0);
  PutImageScaled(corner.x, corner.y, block);
  ReturnBlock(block);
}

// The crops of the centre zooms are scaled into the fixed final box: its top-left corner.
Point FixedBox(const ZoomBox& box, uint8_t anchor) {
  SetScaleSize(uint16_t(box.finalW), uint16_t(box.finalH));
  return BoxCorner(anchor, box.anchorX, static_cast<uint8_t>(box.anchorY), box.finalW,
                   box.finalH);
}

}  // namespace

void GrowPicture(const ZoomBox& box, uint8_t anchor, uint8_t page) {
  const int16_t finalW = box.finalW, finalH = box.finalH, anchorX = box.anchorX;
  const auto anchorY = static_cast<uint8_t>(box.anchorY);
  const int16_t srcX = box.srcX, srcY = box.srcY, srcW = box.srcW, srcH = box.srcH;
  uint8_t* block = CaptureSource(page, srcX, srcY, srcW, srcH);
  uint8_t w = 0;
  uint8_t h = 0;
  do {
    // Widened before the clamp, so a final size of 255 ends instead of wrapping round.
    int nextW = w + 1;
    int nextH = h + 1;
    if (nextW > 130) {
      nextW += 1;
      nextH += 1;
    }
    w = static_cast<uint8_t>(std::min<int>(nextW, finalW));
    h = static_cast<uint8_t>(std::min<int>(nextH, finalH));
    PutBox(block, anchor, anchorX, anchorY, w, h);
    ShowTick();
  } while (w < finalW || h < finalH);
  ReturnBlock(block);
}

void ShrinkPicture(const ZoomBox& box, uint8_t anchor, uint8_t page) {
  const int16_t finalW = box.finalW, finalH = box.finalH, anchorX = box.anchorX;
  const auto anchorY = static_cast<uint8_t>(box.anchorY);
  const int16_t srcX = box.srcX, srcY = box.srcY, srcW = box.srcW, srcH = box.srcH;
  uint8_t* block = CaptureSource(page, srcX, srcY, srcW, srcH);
  uint8_t w = static_cast<uint8_t>(finalW - 1);
  uint8_t h = static_cast<uint8_t>(finalH - 1);
  do {
    --w;
    --h;
    PutBox(block, anchor, anchorX, anchorY, w, h);
    if (anchor == 0) {
      // Two pixels outside the box; the bottom and right lines reach one further to close the
      // frame, since a line leaves out its far end.
      const int x = anchorX;
      const int y = anchorY;
      const int a = w / 2;
      const int b = h / 2;
      Line(x - a - 2, y - b - 2, x - a - 2, y + b + 2, 0);
      Line(x - a - 2, y - b - 2, x + a + 2, y - b - 2, 0);
      Line(x - a - 2, y + b + 2, x + a + 3, y + b + 2, 0);
      Line(x + a + 2, y - b - 2, x + a + 2, y + b + 3, 0);
    }
    ShowTick();
  } while (w > 1);
  ReturnBlock(block);
}

void ZoomIntoCentre(const ZoomBox& box, uint8_t anchor, uint8_t page) {
  const Point corner = FixedBox(box, anchor);
  uint8_t cw = static_cast<uint8_t>(box.finalW);
  uint8_t ch = static_cast<uint8_t>(box.finalH);
  do {
    cw = static_cast<uint8_t>(cw - 2);
    ch = static_cast<uint8_t>(ch - 2);
    cw = static_cast<uint8_t>(std::min<int>(cw, box.srcW));  // the crop height is not limited
    PutCentredCrop(page, box, cw, ch, corner);
    ShowTick();
  } while (cw > 5 && ch > 5);
  FillRect(corner.x, corner.y, box.finalW, box.finalH, 0);
  ShowTick();
}

void ZoomFromCentre(const ZoomBox& box, uint8_t anchor, uint8_t page) {
  const Point corner = FixedBox(box, anchor);
  uint8_t cw = 5;
  uint8_t ch = 5;
  do {
    cw = static_cast<uint8_t>(std::min<int>(cw + 2, box.finalW));
    ch = static_cast<uint8_t>(std::min<int>(ch + 2, box.finalH));
    PutCentredCrop(page, box, cw, ch, corner);
    ShowTick();
  } while (cw < box.finalW || ch < box.finalH);
  ShowTick();
}

void ZoomFromCentreThenShrink(const CentreZoom& zoom) {
  ZoomFromCentre(zoom.box, 0, zoom.page);
  ShrinkPicture(zoom.box, 0, zoom.page);
}

namespace {

// The rectangle being shrunk and the corner rule: 0 centred on (x1, y1), 1..4 the top-left,
// top-right, bottom-left or bottom-right corner of x1..x2, y1..y2 stays fixed.
struct CornerShrink {
  int16_t x1, x2;
  uint8_t y1, y2;
  uint8_t corner;
};

// Puts the w x h scaled capture where the corner rule places it; other corners put nothing.
void PutShrunk(const CornerShrink& s, int16_t w, int16_t h, const uint8_t* block) {
  switch (s.corner) {
    case 0:
      PutImageScaled(int16_t(s.x1 - w / 2), int16_t(s.y1 - h / 2), block);
      break;
    case 1:
      PutImageScaled(s.x1, s.y1, block);
      break;
    case 2:
      PutImageScaled(int16_t(s.x2 - w), s.y1, block);
      break;
    case 3:
      PutImageScaled(s.x1, int16_t(s.y2 - h), block);
      break;
    case 4:
      PutImageScaled(int16_t(s.x2 - w), int16_t(s.y2 - h), block);
      break;
    default:
      break;
  }
}

// Frame line i (1..step) around the w x h picture, on its open sides.
void DrawFrameLine(const CornerShrink& s, int w, int h, int i, uint8_t c) {
  const int x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
  switch (s.corner) {
    case 0: {
      const int left = x1 - w / 2 - i;
      const int right = x1 + w / 2 + i;
      const int top = y1 - h / 2 - i;
      const int bottom = y1 + h / 2 + i;
      Line(left, top, left, bottom, c);
      Line(left, top, right, top, c);
      Line(left, bottom, right + 1, bottom, c);
      Line(right, top, right, bottom + 1, c);
      break;
    }
    case 1:
      Line(x1, y1 + h + i, x1 + w + i, y1 + h + i, c);
      Line(x1 + w + i, y1, x1 + w + i, y1 + h + i, c);
      break;
    case 2:
      Line(x2 - w - i, y1, x2 - w - i, y1 + h + i, c);
      Line(x2 - w - i, y1 + h + i, x2, y1 + h + i, c);
      break;
    case 3:
      Line(x1 + w + i, y2 - h - i, x1 + w + i, y2, c);
      Line(x1 + w + i, y2 - h - i, x1, y2 - h - i, c);
      break;
    case 4:
      Line(x2 - w - i, y2 - h - i, x2 - w - i, y2, c);
      Line(x2 - w - i, y2 - h - i, x2, y2 - h - i, c);
      break;
    default:
      break;
  }
}

}  // namespace

void ShrinkToCorner(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t corner,
                    uint8_t frameColour, uint8_t step) {
  const CornerShrink shrink{x1, x2, y1, y2, corner};
  int16_t w = int16_t(x2 - x1 + 1);
  int16_t h = int16_t(y2 - y1 + 1);
  uint8_t* block = TakeBlock(uint32_t(uint16_t(w)) * uint16_t(h) + kImageHeaderBytes);
  GetImage(x1, y1, uint16_t(w), uint16_t(h), block);
  do {
    w = int16_t(w - step);
    h = int16_t(h - step);
    // A step too large for what is left never reaches the scaled put as a size below 1.
    w = std::max<int16_t>(w, 1);
    h = std::max<int16_t>(h, 1);
    SetScaleSize(uint16_t(w), uint16_t(h));
    PutShrunk(shrink, w, h, block);
    for (int i = 1; i <= step; ++i) DrawFrameLine(shrink, w, h, i, frameColour);
    ShowTick();
    w = std::max<int16_t>(w, 2);
    h = std::max<int16_t>(h, 2);
  } while (w > 2 && h > 2);
  ReturnBlock(block);
}
