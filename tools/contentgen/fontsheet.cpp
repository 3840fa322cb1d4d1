// "fonts.pcx": both fonts' glyphs, each filling exactly its rectangle of the glyph tables.
#include "fontsheet.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphics.h"
#include "text.h"

namespace {

// Resamples rows [srcTop, srcBottom) of a mask onto rows [dstTop, dstBottom) of a w-wide
// target, by area averaging, so thin strokes keep their weight.
void Resample(const TextMask& src, double srcTop, double srcBottom, std::vector<double>& dst, int w,
              int dstTop, int dstBottom) {
  double sx = double(src.width) / w, sy = (srcBottom - srcTop) / (dstBottom - dstTop);
  for (int y = dstTop; y < dstBottom; ++y)
    for (int x = 0; x < w; ++x) {
      double x0 = x * sx, x1 = (x + 1) * sx, y0 = srcTop + (y - dstTop) * sy, y1 = y0 + sy;
      double sum = 0, area = 0;
      for (int py = int(std::floor(y0)); py < int(std::ceil(y1)); ++py)
        for (int px = int(std::floor(x0)); px < int(std::ceil(x1)); ++px) {
          double wx = std::min(x1, px + 1.0) - std::max(x0, double(px));
          double wy = std::min(y1, py + 1.0) - std::max(y0, double(py));
          if (wx <= 0 || wy <= 0) continue;
          sum += src.At(px, py) * wx * wy;
          area += wx * wy;
        }
      dst[size_t(y) * w + x] = area > 0 ? sum / area : 0;
    }
}

// Coverage of one glyph fitted to w x h; `bodyRows` > 0 keeps the part above the baseline in
// that many rows and squeezes what hangs below into the rest (the tail of the Q).
std::vector<double> FitGlyph(const char* font, char ch, int w, int h, int bodyRows) {
  TextMask m = CropToInk(RenderText(font, 192, std::string(1, ch)));
  std::vector<double> out(size_t(w) * h, 0);
  if (bodyRows > 0 && m.baseline < m.height) {
    Resample(m, 0, m.baseline, out, w, 0, bodyRows);
    Resample(m, m.baseline, m.height, out, w, bodyRows, h);
  } else {
    Resample(m, 0, m.height, out, w, 0, h);
  }
  return out;
}

void EnsureEdgesInked(std::vector<uint8_t>& levels, const std::vector<double>& cover, int w, int h) {
  auto fix = [&](int x0, int y0, int dx, int dy, int n) {
    int best = -1;
    double bestCover = -1;
    for (int i = 0; i < n; ++i) {
      size_t at = size_t(y0 + dy * i) * w + (x0 + dx * i);
      if (levels[at] > 0) return;
      if (cover[at] > bestCover) bestCover = cover[at], best = int(at);
    }
    levels[size_t(best)] = 2;
  };
  fix(0, 0, 1, 0, w);
  fix(0, h - 1, 1, 0, w);
  fix(0, 0, 0, 1, h);
  fix(w - 1, 0, 0, 1, h);
}

// Font 2's full stop and comma are drawn by hand: fitted outlines came out as blobs that read
// alike in the lyric strip. The full stop is a 2 x 2 dot of the letters' stroke weight on the
// baseline. The comma (the show draws both cells from the same row, and its cell ends a row
// above the baseline) is a head of the same weight two rows higher with a tail bending down to
// the left, so at 1x the two differ in height, in size and in shape; raised, the comma is also
// the apostrophe. Level 1 is ramp black on the strip: it marks the cells' corners so every
// glyph's ink spans its rectangle, which is how the pen's stops are checked.
struct HandGlyph {
  int cell, width, height;
  uint8_t levels[5][6];
};
constexpr HandGlyph kSmallPunctuation[] = {
    {27, 5, 5,
     {{1, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0},
      {0, 14, 15, 3, 0, 0},
      {0, 15, 14, 3, 0, 0}}},
    {28, 6, 4,
     {{1, 0, 8, 15, 10, 1},
      {0, 0, 14, 15, 15, 0},
      {0, 0, 0, 11, 14, 0},
      {0, 7, 14, 6, 0, 0}}},
};

}  // namespace

std::vector<uint8_t> GlyphLevels(int font, int cell, int w, int h) {
  char ch = cell <= 26 ? char('A' + cell - 1) : (cell == 27 ? '.' : ',');
  int bodyRows = ch == 'Q' ? 16 : 0;
  std::vector<uint8_t> levels(size_t(w) * h, 0);
  for (const HandGlyph& g : kSmallPunctuation)
    if (font == 2 && cell == g.cell && w == g.width && h == g.height) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) levels[size_t(y) * w + x] = g.levels[y][x];
      return levels;
    }
  if (font == 2) {
    // Clean capitals: antialiased straight through the ramp; the lyric strip is black.
    std::vector<double> cover = FitGlyph(SANS_FONT, ch, w, h, bodyRows);
    for (size_t i = 0; i < cover.size(); ++i)
      if (cover[i] > 0.04) levels[i] = uint8_t(std::clamp(int(std::lround(1 + 14 * std::pow(cover[i], 0.8))), 1, 15));
    EnsureEdgesInked(levels, cover, w, h);
    return levels;
  }
  // Display capitals: bevelled bright faces inside a one-pixel dark outline, so the title and
  // captions read over bright pictures as well as dark ones.
  std::vector<double> inner = FitGlyph(DISPLAY_FONT, ch, w - 2, h - 2, bodyRows ? bodyRows - 2 : 0);
  std::vector<double> cover(size_t(w) * h, 0);
  for (int y = 0; y < h - 2; ++y)
    for (int x = 0; x < w - 2; ++x) cover[size_t(y + 1) * w + x + 1] = inner[size_t(y) * (w - 2) + x];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double a = cover[size_t(y) * w + x];
      double halo = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h) halo = std::max(halo, cover[size_t(ny) * w + nx]);
        }
      double face = 15 - 5.0 * y / (h - 1);  // light from above
      double level = 0;
      if (a > 0.08) level = 1 + (face - 1) * std::pow(a, 0.7);
      else if (halo > 0.25) level = 1;
      levels[size_t(y) * w + x] = uint8_t(std::clamp(int(std::lround(level)), 0, 15));
    }
  EnsureEdgesInked(levels, cover, w, h);
  return levels;
}

void PaintFontSheet(std::vector<uint8_t>& pixels, Palette6& palette) {
  pixels.assign(size_t(kPictureWidth) * kPictureHeight, 0);
  for (int font = 1; font <= 2; ++font)
    for (int cell = 1; cell <= 28; ++cell) {
      const GlyphRect r = GlyphCell(uint8_t(font), uint8_t(cell));
      int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
      std::vector<uint8_t> levels = GlyphLevels(font, cell, w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(r.y1 + y) * kPictureWidth + r.x1 + x] = levels[size_t(y) * w + x];
    }
  // Entries 1..15 gild the title words while this palette is up; the rest continue the gold.
  palette.fill(0);
  for (int i = 1; i < 256; ++i) {
    double t = std::min(1.0, i / 15.0);
    Rgb c = Gradient({{0, Hex(0x2a1404)}, {0.35, Hex(0x8a5210)}, {0.7, Hex(0xe8b030)}, {1, Hex(0xfff4c0)}}, t);
    palette[size_t(i) * 3] = uint8_t(std::lround(c.r * 63));
    palette[size_t(i) * 3 + 1] = uint8_t(std::lround(c.g * 63));
    palette[size_t(i) * 3 + 2] = uint8_t(std::lround(c.b * 63));
  }
}
