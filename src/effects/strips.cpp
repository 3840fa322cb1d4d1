// Line, strip and panel effects: reveals that copy single rows and columns from a page, wipes and
// slides of the screen itself, a rising slice, a scrolling window and four orbiting panels.
#include <cmath>

#include "effects/effects.h"
#include "effects/effects_internal.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"

using effects_detail::CopyStrip;
using effects_detail::ForEachEntry;
using effects_detail::PartWay;
using effects_detail::ReturnBlock;
using effects_detail::TakeBlock;

namespace {

// Both bounds are inclusive, so {0, 160, 0, 89} is 161 columns by 90 rows.
struct Quadrant {
  int16_t x1, x2, y1, y2;
};

// Column 160 belongs to both halves.
constexpr Quadrant kQuadrants[] = {
    {0, 160, 0, 89},
    {160, 319, 90, 179},
    {0, 160, 90, 179},
    {160, 319, 0, 89},
};

struct Panel {
  int16_t screenX, screenY;
};

// Top-left corners on the screen. With panels of 80 x 60 they leave a cross four pixels wide
// between them: columns 158..161 and rows 88..91.
constexpr Panel kPanels[] = {
    {78, 28},
    {162, 28},
    {78, 92},
    {162, 92},
};

constexpr int16_t kPanelWidth = 80;
constexpr int16_t kPanelHeight = 60;

// Takes (x, y, w, h) of the selected page and puts it at (destX, destY) of the same page.
void MoveOnPage(int16_t x, int16_t y, uint16_t w, uint16_t h, int16_t destX, int16_t destY) {
  // The whole rectangle is captured before any of it is put back, so source and destination may
  // overlap, as they do in the one-row shifts of SlideColumnsAway.
  uint8_t* block = TakeBlock(uint32_t{w} * h + kImageHeaderBytes);
  GetImage(x, y, w, h, block);
  PutImage(destX, destY, block);
  ReturnBlock(block);
}

}  // namespace

// Each frame copies the one-pixel outline of all four boxes, then moves every side in by one. All
// boxes are 90 rows high, so testing q[0] is enough: it runs from rows 0..89 to rows 44..45, 45
// frames. That last outline is two rows high and leaves no hole.
void QuadrantBoxReveal(uint8_t page) {
  Quadrant q[4];
  for (int n = 0; n < 4; ++n) q[n] = kQuadrants[n];
  do {
    for (Quadrant& b : q) {
      const uint16_t w = uint16_t(b.x2 - b.x1 + 1);
      const uint16_t h = uint16_t(b.y2 - b.y1 + 1);
      struct Strip {
        int16_t x, y;
        uint16_t w, h;
      };
      const Strip strips[4] = {
          {b.x1, b.y1, w, 1}, {b.x1, b.y2, w, 1}, {b.x1, b.y1, 1, h}, {b.x2, b.y1, 1, h}};
      uint8_t* blocks[4];
      SelectPage(page);
      for (int s = 0; s < 4; ++s) {
        blocks[s] = TakeBlock(uint32_t{strips[s].w} * strips[s].h + kImageHeaderBytes);
        GetImage(strips[s].x, strips[s].y, strips[s].w, strips[s].h, blocks[s]);
      }
      SelectPage(0);
      for (int s = 0; s < 4; ++s) {
        PutImage(strips[s].x, strips[s].y, blocks[s]);
        ReturnBlock(blocks[s]);
      }
      ++b.x1;
      --b.x2;
      ++b.y1;
      --b.y2;
    }
    ShowTick();
  } while (q[0].y2 > q[0].y1);
}

// Even rows, then even columns, then odd rows: 90 + 160 + 90 = 340 strips, two to a frame, so 170
// frames. The two row passes alone cover all 180 rows; the columns only show parts of the odd rows
// early.
void InterlaceReveal(uint8_t page) {
  // Every second strip ends a frame, counted across all three passes.
  bool toggle = false;
  auto copy = [&](int16_t x, int16_t y, uint16_t w, uint16_t h) {
    CopyStrip(page, x, y, w, h, x, y);
    if (toggle) ShowTick();
    toggle = !toggle;
  };
  for (int16_t y = 0; y <= 178; y += 2) copy(0, y, 320, 1);
  for (int16_t x = 0; x <= 318; x += 2) copy(x, 0, 1, 178);
  for (int16_t y = 1; y <= 179; y += 2) copy(0, y, 320, 1);
}

// Uncovers four hw x hh rectangles that meet at (cx, cy). The first loop widens the upper right
// one to the right and the lower left one to the left; the second extends the lower right one
// downwards and the upper left one upwards. Meanwhile entries 16..255 move from the flat colour to
// the picture's own.
void PinwheelReveal(const Pinwheel& pinwheel) {
  const uint8_t red = pinwheel.red, green = pinwheel.green, blue = pinwheel.blue;
  const uint8_t page = pinwheel.page;
  const int16_t destX = pinwheel.destX, destY = pinwheel.destY;
  const int16_t x1 = pinwheel.x1, y1 = pinwheel.y1, x2 = pinwheel.x2, y2 = pinwheel.y2;
  const int16_t hw = int16_t((x2 - x1) / 2);
  const int16_t hh = int16_t((y2 - y1) / 2);
  const int16_t cx = int16_t((x2 + x1) / 2);
  const int16_t cy = int16_t((y2 + y1) / 2);
  const uint8_t flat[3] = {red, green, blue};
  // The page number is also the palette slot number, the pairing LoadPicture sets up when it saves
  // a picture's palette.
  const uint8_t* palette = effects_detail::SlotEntries(page);
  const int parts = hw + hh;
  // The running sum after m steps of (c - k) / parts, truncated exactly.
  auto writePalette = [&](int m) {
    ForEachEntry(16, 255, [&](uint8_t i) {
      const uint8_t* c = palette + i * 3;
      SetColor(i, PartWay(flat[0], c[0], m, parts), PartWay(flat[1], c[1], m, parts),
               PartWay(flat[2], c[2], m, parts));
    });
  };
  // Both loops count with a byte.
  const uint8_t columns = static_cast<uint8_t>(hw);
  const uint8_t rows = static_cast<uint8_t>(hh);
  // With 255 columns the byte wraps to 0 after the last one; the test against 0 ends the loop
  // there, where i <= columns alone would hold forever.
  for (uint8_t i = 1; i <= columns && i != 0; ++i) {
    CopyStrip(page, int16_t(cx + i - 1), y1, 1, uint16_t(hh), int16_t(destX + cx + i - 1),
              int16_t(destY + y1));
    CopyStrip(page, int16_t(cx - i), cy, 1, uint16_t(hh), int16_t(destX + cx - i),
              int16_t(destY + cy));
    writePalette(i);
    ShowTick();
  }
  for (uint8_t i = 1; i <= rows && i != 0; ++i) {
    CopyStrip(page, cx, int16_t(cy + i - 1), uint16_t(hw), 1, int16_t(destX + cx),
              int16_t(destY + cy + i - 1));
    CopyStrip(page, x1, int16_t(cy - i), uint16_t(hw), 1, int16_t(destX + x1),
              int16_t(destY + cy - i));
    // Goes on from the column count so the fade doesn't restart: with hw = 100 and hh = 50 the
    // rows take steps 101..150, and 150 is the full colour.
    writePalette(columns + i);
    ShowTick();
  }
}

// Blackens the selected page from its edges inwards. A round has two frames, the left and top
// sides moving in after the first and the right and bottom sides after the second.
void CloseToBlack() {
  int16_t left = 0;
  int16_t right = 319;
  uint8_t top = 0;
  uint8_t bottom = 179;
  do {
    // Column left and right on rows top..bottom, rows top and bottom on columns left..right-1.
    DrawLine(left, top, left, bottom + 1, 0);
    DrawLine(right, top, right, bottom + 1, 0);
    DrawLine(left, top, right, top, 0);
    DrawLine(left, bottom, right, bottom + 1, 0);
    ++left;
    ++top;
    ShowTick();
    // The sides may have just met: in the last round top goes from 89 to 90, which is bottom, and
    // no second frame is drawn.
    if (left < right && top < bottom) {
      DrawLine(left, top, left, bottom, 0);
      DrawLine(right, top, right, bottom, 0);
      DrawLine(left, top, right, top, 0);
      DrawLine(left, bottom, right, bottom, 0);
      --right;
      --bottom;
      ShowTick();
    }
  } while (left < right && top < bottom);
}

// Works on the selected page for 88 frames. The picture moves one row per frame, down for
// direction 0 and otherwise up, while the black behind it gains two rows, so it is eaten away as
// it slides.
void SlideColumnsAway(int16_t x1, int16_t x2, uint8_t direction) {
  const uint16_t w = uint16_t(x2 - x1 + 1);
  for (int16_t n = 176; n >= 2; n -= 2) {
    if (direction == 0) {
      MoveOnPage(x1, int16_t(176 - n), w, uint16_t(n), x1, int16_t(177 - n));
      DrawLine(x1, int16_t(176 - n), x2, int16_t(176 - n), 0);
      DrawLine(x1, int16_t(177 - n), x2, int16_t(177 - n), 0);
    } else {
      MoveOnPage(x1, 1, w, uint16_t(n), x1, 0);
      DrawLine(x1, n, x2, n, 0);
      // Runs to row n but, mostly horizontal, stays on row n - 1.
      DrawLine(x1, int16_t(n - 1), x2, n, 0);
    }
    ShowTick();
  }
  // Clears what the loop leaves: rows 177..179, which it never touches, and column x2, which the
  // lines leave out as their far end.
  FillRect(x1, 0, int16_t(w), 180, 0);
}

// Direction 0 keeps the top at destY and shows the page's last i rows, so the picture drops in
// with row 199 first. Otherwise the first i rows end just above destY, and the picture rises from
// there.
void SlideColumnsIn(int16_t destX, int16_t destY, int16_t x1, int16_t x2, uint8_t page,
                    uint8_t direction) {
  const uint16_t w = uint16_t(x2 - x1 + 1);
  for (uint8_t i = 1; i <= 177; ++i) {
    if (direction == 0) {
      CopyStrip(page, x1, int16_t(200 - i), w, i, destX, destY);
    } else {
      CopyStrip(page, x1, 0, w, i, destX, int16_t(destY - i));
    }
    ShowTick();
  }
}

// The strip is read two columns at a time through bands of 320 columns stacked on the page. The
// end is tested after the advance, so endX = 0 with endBand = 1 stops after 160 frames, one full
// band. endX must be at most 318, the largest x the test sees.
void ScrollerWindow(uint8_t page, int16_t bandHeight, int16_t endX, int16_t endBand) {
  int16_t x = 0;
  int16_t band = 0;
  do {
    // MoveOnPage works on the selected page, so the screen has to be selected before the shift.
    SelectPage(0);
    MoveOnPage(82, 0, 159, uint16_t(bandHeight), 80, 0);
    CopyStrip(page, x, int16_t(band * bandHeight), 2, uint16_t(bandHeight), 236, 0);
    x = int16_t(x + 2);
    if (x == 320) {
      x = 0;
      band = int16_t(band + 1);
    }
    ShowTick();
  } while (!(x >= endX && band >= endBand));
}

void OrbitingPanels(uint8_t page, int32_t untilTime) {
  double angle = 0;
  do {
    // 6.28 stands for a full turn.
    angle += 0.017;
    if (angle > 6.28) angle -= 6.28;
    // The ranges keep every 80 x 60 cut inside the 320 x 180 picture: px is 0..160, q1 2..118 and
    // q2 60..120, so the furthest cut starts at column 240 or row 120.
    const int16_t px = int16_t(std::trunc(80 * std::sin(angle) + 80));
    const int16_t q1 = int16_t(std::trunc(58 * std::cos(angle) + 60));
    const int16_t q2 = int16_t(std::trunc(30 * std::cos(angle) + 90));
    const int16_t cutX[4] = {px, int16_t(240 - px), px, int16_t(240 - px)};
    const int16_t cutY[4] = {q1, q2, int16_t(118 - q1), int16_t(120 - q2)};
    for (int n = 0; n < 4; ++n) {
      CopyStrip(page, cutX[n], cutY[n], kPanelWidth, kPanelHeight, kPanels[n].screenX,
                kPanels[n].screenY);
    }
    ShowTick();
  } while (ShowTime() < untilTime);
}
