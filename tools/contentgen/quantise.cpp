/*
 * Reduces canvases of floating-point colour to indexes into a 256-entry palette with 6-bit
 * channels. ChooseColours gathers the pixels into histogram cells, splits them into boxes, refines
 * the boxes' means and returns the colours sorted by brightness; PlaceColours writes them into a
 * palette, and MapPixels then matches each pixel to the nearest entry in a given range. Pixels
 * with a grey level of 0 or more bypass all this and take entries 0 to 15, which GreyRampPalette
 * fills. The colours must therefore be placed before mapping, and outside those sixteen entries.
 */
#include "quantise.h"

#include <algorithm>
#include <cmath>

namespace {

struct Entry {
  double r, g, b;  // mean 8-bit colour of one histogram cell
  double weight;
  // The cell's number, unique to it, which settles ties when entries are sorted.
  uint32_t key;
};

// Squared distance weighted roughly by the eye's sensitivity.
double Distance(double r1, double g1, double b1, double r2, double g2, double b2) {
  double dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  // A difference of 10 in green costs 400 but in blue only 200. MeasureBox uses the same 3, 4 and
  // 2, so keep them in step.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

uint8_t To8(double v) { return uint8_t(std::lround(Clamp01(v) * 255.0)); }

std::vector<Entry> Histogram(const std::vector<const Canvas*>& canvases) {
  // Four running values for each of 2^18 cells: the three channel sums and the pixel count.
  std::vector<double> sums(size_t(1) << 18 << 2, 0.0);
  for (const Canvas* canvas : canvases) {
    for (size_t i = 0; i < canvas->pixels.size(); ++i) {
      // Pixels in the grey ramp take none of the chosen colours, so they must not influence the
      // choice.
      if (canvas->grey[i] >= 0) continue;
      Rgb p = canvas->pixels[i];
      int r = To8(p.r), g = To8(p.g), b = To8(p.b);
      // The top 6 bits of each channel form the key, so red 255, green 0, blue 4 gives 63 * 4096 +
      // 1 = 258049. The sums keep all 8 bits, so a cell's mean is finer than the cell.
      size_t key = size_t(r >> 2) << 12 | size_t(g >> 2) << 6 | size_t(b >> 2);
      sums[key * 4 + 0] += r;
      sums[key * 4 + 1] += g;
      sums[key * 4 + 2] += b;
      sums[key * 4 + 3] += 1;
    }
  }
  std::vector<Entry> entries;
  for (uint32_t key = 0; key < (1u << 18); ++key) {
    double n = sums[key * 4 + 3];
    if (n > 0)
      entries.push_back({sums[key * 4] / n, sums[key * 4 + 1] / n, sums[key * 4 + 2] / n, n, key});
  }
  return entries;
}

// A half-open range of the shared entry list. Ranges never overlap, so sorting inside one box
// leaves the others intact.
struct Box {
  size_t begin, end;
  double error;  // weighted squared spread, the measure of which box to split next
  int axis;
};

double Channel(const Entry& e, int axis) { return axis == 0 ? e.r : (axis == 1 ? e.g : e.b); }

// The range must hold at least one entry; each entry has a positive weight, so the mean is then
// well defined.
Box MeasureBox(const std::vector<Entry>& entries, size_t begin, size_t end) {
  double w = 0, mean[3] = {0, 0, 0};
  for (size_t i = begin; i < end; ++i) {
    w += entries[i].weight;
    for (int a = 0; a < 3; ++a) mean[a] += Channel(entries[i], a) * entries[i].weight;
  }
  for (double& m : mean) m /= w;
  double var[3] = {0, 0, 0};
  for (size_t i = begin; i < end; ++i)
    for (int a = 0; a < 3; ++a) {
      double d = Channel(entries[i], a) - mean[a];
      var[a] += d * d * entries[i].weight;
    }
  const double scale[3] = {3, 4, 2};
  int axis = 0;
  // Picks the channel with the largest weighted spread, which is the one the box will be sorted
  // and cut along.
  for (int a = 1; a < 3; ++a)
    if (var[a] * scale[a] > var[axis] * scale[axis]) axis = a;
  double error = var[0] * 3 + var[1] * 4 + var[2] * 2;
  // A single entry cannot be split, and -1 keeps rounding residue from making it look as if it
  // could.
  if (end - begin < 2) error = -1;
  return {begin, end, error, axis};
}

}  // namespace

Palette6 GreyRampPalette() {
  Palette6 palette{};
  // The steps run 0, 4, 8 up to 60, and the entries after the sixteenth stay black.
  for (int i = 0; i < 16; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(4 * i);
  return palette;
}

std::vector<Colour6> ChooseColours(const std::vector<const Canvas*>& canvases, int count) {
  std::vector<Entry> entries = Histogram(canvases);
  std::vector<Box> boxes;
  if (!entries.empty()) boxes.push_back(MeasureBox(entries, 0, entries.size()));
  while (int(boxes.size()) < count) {
    size_t pick = 0;
    for (size_t i = 1; i < boxes.size(); ++i)
      if (boxes[i].error > boxes[pick].error) pick = i;
    // Stops early when there are no coloured pixels or no box has any spread left. The empty test
    // comes first because pick would then point at nothing.
    if (boxes.empty() || boxes[pick].error <= 0) break;
    Box box = boxes[pick];
    int axis = box.axis;
    std::sort(entries.begin() + long(box.begin), entries.begin() + long(box.end),
              [axis](const Entry& a, const Entry& b) {
                double ca = Channel(a, axis), cb = Channel(b, axis);
                // std::sort does not keep equal elements in order, so the key decides and the same
                // pictures give the same palette each time.
                return ca != cb ? ca < cb : a.key < b.key;
              });
    double total = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += entries[i].weight;
    double run = 0;
    size_t split = box.begin + 1;
    // Cuts where half the pixels are passed, but ends one entry early so that both sides get
    // something. Weights 1, 1 and 6 never reach the half of 4 before the last entry, so the cut
    // falls just before it.
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      run += entries[i].weight;
      split = i + 1;
      if (run >= total / 2) break;
    }
    // The lower part takes the old box's place and the upper part is appended, so each pass adds
    // exactly one box.
    boxes[pick] = MeasureBox(entries, box.begin, split);
    boxes.push_back(MeasureBox(entries, split, box.end));
  }

  std::vector<std::array<double, 3>> centres;
  for (const Box& box : boxes) {
    double w = 0, c[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
      w += entries[i].weight;
      for (int a = 0; a < 3; ++a) c[a] += Channel(entries[i], a) * entries[i].weight;
    }
    centres.push_back({c[0] / w, c[1] / w, c[2] / w});
  }
  // A few rounds of k-means pull the boxes' means onto the picture's real clusters.
  for (int round = 0; round < 6 && !centres.empty(); ++round) {
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (const Entry& e : entries) {
      size_t best = 0;
      double bestD = 1e30;
      for (size_t k = 0; k < centres.size(); ++k) {
        double d = Distance(e.r, e.g, e.b, centres[k][0], centres[k][1], centres[k][2]);
        if (d < bestD) bestD = d, best = k;
      }
      sums[best][0] += e.r * e.weight;
      sums[best][1] += e.g * e.weight;
      sums[best][2] += e.b * e.weight;
      sums[best][3] += e.weight;
    }
    // A centre that attracted no entries stays where it was, which also avoids dividing by zero.
    for (size_t k = 0; k < centres.size(); ++k)
      if (sums[k][3] > 0)
        centres[k] = {sums[k][0] / sums[k][3], sums[k][1] / sums[k][3], sums[k][2] / sums[k][3]};
  }

  std::vector<Colour6> colours;
  // Scales 0..255 to 0..63 with rounding, so 128 becomes 32. Close centres can end up as the same
  // colour.
  for (const auto& c : centres)
    colours.push_back({uint8_t(std::lround(c[0] * 63 / 255)), uint8_t(std::lround(c[1] * 63 / 255)),
                       uint8_t(std::lround(c[2] * 63 / 255))});
  // Unused entries repeat the darkest colour, so the count is always met.
  if (colours.empty()) colours.push_back({0, 0, 0});
  while (int(colours.size()) < count) colours.push_back(colours.front());
  // Darkest first: a picture shown through another picture's palette then keeps its light and
  // shade, only tinted, which is how the show's palette changes are meant to look.
  std::sort(colours.begin(), colours.end(), [](Colour6 a, Colour6 b) {
    // Brightness in whole numbers, so the comparison is exact; ties fall to red, green and blue in
    // turn for a fixed order.
    int la = 299 * a.r + 587 * a.g + 114 * a.b, lb = 299 * b.r + 587 * b.g + 114 * b.b;
    if (la != lb) return la < lb;
    if (a.r != b.r) return a.r < b.r;
    if (a.g != b.g) return a.g < b.g;
    return a.b < b.b;
  });
  return colours;
}

void PlaceColours(Palette6& palette, const std::vector<Colour6>& colours, int first) {
  // Colours that would land beyond entry 255 are dropped.
  for (size_t i = 0; i < colours.size() && first + int(i) < 256; ++i) {
    size_t e = size_t(first + int(i)) * 3;
    palette[e] = colours[i].r;
    palette[e + 1] = colours[i].g;
    palette[e + 2] = colours[i].b;
  }
}

// Grey pixels get an ordered dither and coloured ones pass their rounding error on to neighbours.
// The range from first to last must hold at least one entry.
std::vector<uint8_t> MapPixels(const Canvas& canvas, const Palette6& palette, int first, int last,
                               double ditherStrength) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  int w = canvas.width, h = canvas.height;
  std::vector<uint8_t> out(size_t(w) * h, 0);
  std::vector<double> pal8;
  for (int e = first; e <= last; ++e)
    for (int a = 0; a < 3; ++a) pal8.push_back(palette[size_t(e) * 3 + a] * 255.0 / 63.0);
  int count = last - first + 1;
  std::vector<Rgb> error(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    // Every second row runs right to left, so the error is not always pushed the same way and does
    // not form slanting trails.
    bool reverse = (y & 1) != 0;
    for (int i = 0; i < w; ++i) {
      int x = reverse ? w - 1 - i : i;
      size_t at = size_t(y) * w + x;
      double g = canvas.grey[at];
      if (g >= 0) {
        int level = 0;
        if (g > 0) {
          // The threshold pattern turns the fraction into a share of pixels: a level of 7.25
          // becomes 8 in 4 of every 16 cells and 7 in the rest.
          level = int(std::floor(g + (kBayer[y & 3][x & 3] + 0.5) / 16.0));
          // A level above 0 never drops to entry 0, which is kept for a grey of exactly 0.
          level = std::clamp(level, 1, 15);
        }
        out[at] = uint8_t(level);
        continue;
      }
      Rgb p = canvas.pixels[at];
      double r = Clamp01(p.r) * 255 + error[at].r, gg = Clamp01(p.g) * 255 + error[at].g,
             b = Clamp01(p.b) * 255 + error[at].b;
      // Keeps piled-up error from pushing a channel out of range, which would make the error
      // handed on grow further.
      r = std::clamp(r, 0.0, 255.0), gg = std::clamp(gg, 0.0, 255.0), b = std::clamp(b, 0.0, 255.0);
      int best = 0;
      double bestD = 1e30;
      for (int k = 0; k < count; ++k) {
        double d = Distance(r, gg, b, pal8[size_t(k) * 3], pal8[size_t(k) * 3 + 1], pal8[size_t(k) * 3 + 2]);
        if (d < bestD) bestD = d, best = k;
      }
      out[at] = uint8_t(first + best);
      // A strength of 0 gives plain nearest-colour matching, and 1 passes the whole error on.
      Rgb err{(r - pal8[size_t(best) * 3]) * ditherStrength, (gg - pal8[size_t(best) * 3 + 1]) * ditherStrength,
              (b - pal8[size_t(best) * 3 + 2]) * ditherStrength};
      int dir = reverse ? -1 : 1;
      auto spread = [&](int dx, int dy, double k) {
        // The sideways offset follows the row's direction, so error goes only to pixels not yet
        // visited.
        int nx = x + dx * dir, ny = y + dy;
        if (nx < 0 || nx >= w || ny >= h) return;
        size_t n = size_t(ny) * w + nx;
        // A grey pixel would never use the error, so the share meant for it is dropped.
        if (canvas.grey[n] >= 0) return;
        error[n] = error[n] + err * k;
      };
      spread(1, 0, 7.0 / 16);
      spread(-1, 1, 3.0 / 16);
      spread(0, 1, 5.0 / 16);
      spread(1, 1, 1.0 / 16);
    }
  }
  return out;
}
