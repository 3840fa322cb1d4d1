// Tile-grid reveals: the picture area as 32 x 18 cells of 10 x 10 pixels, copied from a page onto
// the screen in a pattern, a few cells per frame.
#include <cmath>
#include <iterator>

#include "effects/effects.h"
#include "effects/effects_internal.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "platform/platform.h"

using effects_detail::CopyTile;
using effects_detail::ReturnBlock;
using effects_detail::TakeBlock;

namespace {

constexpr int kColumns = 32;
constexpr int kRows = 18;
constexpr int kCells = kColumns * kRows;
constexpr uint32_t kTileBlockBytes = 10 * 10 + 6;

// A number 0..n-1 from the linear congruential generator.
uint32_t Random(uint32_t n) {
  uint32_t& seed = effects_detail::State().randomState;
  seed = seed * 134775813u + 1u;
  return static_cast<uint32_t>((uint64_t{seed} * n) >> 32);
}

bool InGrid(int c, int r) { return c >= 0 && c < kColumns && r >= 0 && r < kRows; }

// After each step of the paced wipes: d frame ticks, each followed by a 10 ms pause.
void StepPause(uint8_t delay) {
  for (int i = 0; i < delay; ++i) {
    ShowTick();
    platform::Pause(10);
  }
}

struct DiagonalWipe {
  int startC, startR;  // first start cell
  int alongC, alongR;  // the start cell's move along its first edge (31 moves)
  int thenC, thenR;    // then along the second edge (17 moves)
  int dc, dr;          // the diagonal's direction from its start cell
};

constexpr DiagonalWipe kDiagonalWipes[] = {
    {0, 0, +1, 0, 0, +1, -1, +1},
    {31, 0, -1, 0, 0, +1, +1, +1},
    {31, 17, -1, 0, 0, -1, +1, -1},
    {0, 17, +1, 0, 0, -1, -1, -1},
};

struct SoftEdgeWipe {
  bool columns;  // the lines are columns, else rows
  int front;     // where the front line starts
  int move;
  int end;  // the wipe ends when the front gets here
};

constexpr SoftEdgeWipe kSoftEdgeWipes[] = {
    {true, 0, +1, 36},
    {false, 0, +1, 22},
    {true, 31, -1, -5},
    {false, 16, -1, -5},
};

}  // namespace

void effects_detail::CopyTile(uint8_t page, int c, int r, int size) {
  SelectPage(page);
  uint8_t* block = TakeBlock(kTileBlockBytes);
  GetImage(int16_t(10 * c), int16_t(10 * r), uint16_t(size), uint16_t(size), block);
  SelectPage(0);
  PutImage(int16_t(10 * c), int16_t(10 * r), block);
  ReturnBlock(block);
}

void TileRingReveal(uint8_t page, uint8_t direction, uint8_t tileSize) {
  bool drawn[kColumns][kRows] = {};
  int count = 0;
  auto copy = [&](int c, int r) {
    CopyTile(page, c, r, tileSize);
    if (!drawn[c][r]) {
      drawn[c][r] = true;
      ++count;
    }
  };
  int left = 15, right = 16, top = 8, bottom = 9;
  if (direction == 0) left = 0, right = 31, top = 0, bottom = 17;
  bool toggle = true;
  do {
    if (left <= right) {
      for (int c = left; c <= right; ++c) {
        copy(c, top);
        copy(c, bottom);
      }
    }
    if (top <= bottom) {
      for (int r = top; r <= bottom; ++r) {
        copy(left, r);
        copy(right, r);
      }
    }
    // The columns move every frame, the rows every second frame.
    toggle = !toggle;
    const int grow = direction == 0 ? -1 : +1;
    left -= grow;
    right += grow;
    if (toggle) {
      top -= grow;
      bottom += grow;
    }
    if (left < 0) left = 0;
    if (right > 31) right = 31;
    if (top < 0) top = 0;
    if (bottom > 17) bottom = 17;
    ShowTick();
  } while (count < kCells);
}

void DiagonalTileWipe(uint8_t direction, uint8_t page, uint8_t tileSize, uint8_t delay) {
  if (direction >= std::size(kDiagonalWipes)) return;
  const DiagonalWipe& wipe = kDiagonalWipes[direction];
  int startC = wipe.startC;
  int startR = wipe.startR;
  for (int n = 0; n < 32 + 17; ++n) {
    for (int c = startC, r = startR; InGrid(c, r); c += wipe.dc, r += wipe.dr) {
      CopyTile(page, c, r, tileSize);
    }
    StepPause(delay);
    if (n < 31) {
      startC += wipe.alongC;
      startR += wipe.alongR;
    } else {
      startC += wipe.thenC;
      startR += wipe.thenR;
    }
  }
}

void SoftEdgeTileWipe(uint8_t direction, uint8_t page, uint8_t delay) {
  if (direction >= std::size(kSoftEdgeWipes)) return;
  const SoftEdgeWipe& wipe = kSoftEdgeWipes[direction];
  int front = wipe.front;
  do {
    for (int k = 0; k <= 4; ++k) {
      const int line = front - k * wipe.move;
      const int size = 2 + 2 * k;
      if (wipe.columns && line >= 0 && line < kColumns) {
        for (int r = 0; r < kRows; ++r) CopyTile(page, line, r, size);
      } else if (!wipe.columns && line >= 0 && line < kRows) {
        for (int c = 0; c < kColumns; ++c) CopyTile(page, c, line, size);
      }
    }
    front += wipe.move;
    StepPause(delay);
  } while (front != wipe.end);
}

void BouncingCursorReveal(uint8_t orientation, uint8_t page, uint8_t delay) {
  if (orientation > 1) return;
  const bool columns = orientation == 1;
  const int cursors = columns ? kColumns : kRows;
  const int limit = columns ? kRows : kColumns;  // a cursor's positions are 0..limit-1
  int position[kColumns];
  int direction[kColumns];
  for (int q = 0; q < cursors; ++q) {
    // The sine is rounded to -1, 0 or 1 first, so the cursors start at an edge or the middle.
    const double turn = columns ? q / 31.0 * 6.28 : q / 17.0 * 6.28;
    const double half = columns ? 8.5 : 15.5;
    position[q] = static_cast<int>(std::trunc(half + half * std::round(std::sin(turn))));
    direction[q] = q <= (columns ? 6 : 4) ? -1 : +1;
  }
  uint8_t size[kColumns][kRows] = {};
  uint16_t total = 0;
  do {
    for (int q = 0; q < cursors; ++q) {
      const int c = columns ? q : position[q];
      const int r = columns ? position[q] : q;
      if (size[c][r] < 10) {
        size[c][r] += 2;
        total += 2;
      }
      CopyTile(page, c, r, size[c][r]);
      position[q] += direction[q];
      if (position[q] == -1) {
        position[q] = 0;
        direction[q] = +1;
      } else if (position[q] == limit) {
        position[q] = limit - 1;
        direction[q] = -1;
      }
    }
    StepPause(delay);
  } while (total < kCells * 10);
}

void RandomTileReveal(uint8_t page) {
  struct Cell {
    int8_t c, r;
  };
  Cell order[kCells + 1];  // entries 1..576; c = -1 marks an empty entry
  for (Cell& cell : order) cell = {-1, -1};
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      uint32_t k;
      do {
        k = Random(kCells) + 1;
      } while (order[k].c >= 0);
      order[k] = {int8_t(c), int8_t(r)};
    }
  }
  for (int k = 1; k <= kCells;) {
    for (int n = 0; n < 4; ++n, ++k) CopyTile(page, order[k].c, order[k].r, 10);
    ShowTick();
  }
}

void WedgeTileReveal(uint8_t page) {
  SelectPage(0);
  for (int s = 15; s >= -17; --s) {
    for (int r = 0; r < kRows; ++r) {
      const int c = s + r;
      if (c >= 0 && c <= 15) {
        FillRect(int16_t(10 * c), int16_t(10 * r), 10, 10, 0);
        FillRect(int16_t(10 * (31 - c)), int16_t(10 * r), 10, 10, 0);
      }
    }
    ShowTick();
  }
  ApplyPalette(16, 255, page);
  for (int s = 15; s >= -17; --s) {
    for (int r = 0; r < kRows; ++r) {
      const int c = s + r;
      if (c >= 0 && c <= 15) {
        CopyTile(page, c, r, 10);
        CopyTile(page, 31 - c, r, 10);
      }
    }
    ShowTick();
  }
}

void CentreCurtainReveal(uint8_t page) {
  SelectPage(0);
  for (int n = 159; n >= 0; --n) {
    // A line leaves out its far end, so these blacken rows 0..178.
    DrawLine(int16_t(n), 0, int16_t(n), 179, 0);
    DrawLine(int16_t(319 - n), 0, int16_t(319 - n), 179, 0);
    ShowTick();
  }
  ApplyPalette(16, 255, page);
  for (int n = 15; n >= 0; --n) {
    for (int r = 0; r < kRows; ++r) {
      CopyTile(page, n, r, 10);
      CopyTile(page, 31 - n, r, 10);
    }
    ShowTick();
  }
}
