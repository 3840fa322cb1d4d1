// Verse slides: lettering in the grey ramp (it reads under any palette and through every pulse),
// on rich backgrounds whose colours the show's fades and pulses animate.
#include <cmath>
#include <string>
#include <vector>

#include "kit.h"
#include "pictures.h"

namespace {

// The colours are packed as 0xRRGGBB. The background runs from light at the glow's centre through
// mid to deep, and gold serves the frame and nearly all the motifs.
struct VerseStyle {
  uint32_t deep, mid, light, gold;
  double glowX, glowY;
  uint32_t seed;
  int motif;  // 0 rays, 1 stars, 2 soft lights, 3 rising light, 4 cross of light, 5 dawn clouds
};

// Builds the colour in layers whose order matters: gradient and texture, then the motif, then the
// glow, and the frame last so that nothing tints it.
Rgb VerseBackground(const VerseStyle& s, double x, double y) {
  // The division makes the gradient 1.4 times as wide as it is high.
  double r = RoundLength((x - s.glowX) / 1.4, y - s.glowY);
  Rgb col = Gradient({{0, Hex(s.light) * 0.55}, {0.35, Hex(s.mid)}, {1, Hex(s.deep)}}, r / 170);
  double texture = Fbm(x / 50, y / 35, s.seed, 6);
  col = col * (0.8 + 0.35 * texture);
  switch (s.motif) {
    case 0: col = Screen(col, Hex(s.gold) * (0.5 * Rays(x, y, s.glowX, -20, s.seed + 1, 18))); break;
    // Truncating to whole pixels gives all samples within a pixel the same star.
    case 1: col = Screen(col, Hex(0xe8ecff) * StarAt(int(x), int(y), s.seed + 2, 0.01)); break;
    case 2:
      for (int i = 0; i < 14; ++i) {
        // Each disc comes from hashes of its number and the seed, so every call finds the same
        // fourteen without storing them.
        double bx = HashUnit(i, 0, s.seed) * 320, by = HashUnit(i, 1, s.seed) * 179;
        double br = 8 + 18 * HashUnit(i, 2, s.seed);
        double disc = Coverage((RoundLength(x - bx, y - by) - br) / 2.5);
        col = Screen(col, Hex(s.gold) * (0.22 * disc * (0.6 + 0.4 * HashUnit(i, 3, s.seed))));
      }
      break;
    // The glow is centred on row 200, below the picture, so only its upper part shows.
    case 3: col = Screen(col, Hex(s.gold) * (0.7 * Glow(x, y, s.glowX, 200, 140))); break;
    case 4: {
      // The crossbar's row is fixed at 62 and does not follow glowY; the two slides with this
      // motif pass a glowY of 62 so that the glow sits in the crossing.
      double beam = std::exp(-std::fabs(x - s.glowX) / 6) * SmoothStep(179, 20, y) +
                    std::exp(-std::fabs(y - 62) / 5) * std::exp(-std::fabs(x - s.glowX) / 70);
      col = Screen(col, Hex(s.gold) * (0.45 * beam));
      break;
    }
    default: {
      double cloud = CloudDensity(x, y * 1.5, s.seed + 3, 60, 0.55);
      col = Mix(col, Mix(Hex(s.mid), Hex(s.gold), Glow(x, y, s.glowX, s.glowY, 200)), cloud * 0.6);
    }
  }
  col = Screen(col, Hex(s.light) * (0.35 * Glow(x, y, s.glowX, s.glowY, 110)));
  // A fine gilt frame: a double line with small diamonds at the corners.
  double outer = std::fabs(BoxDistance(x, y, 8, 8, 312, 171));
  double inner = std::fabs(BoxDistance(x, y, 12, 12, 308, 167));
  // Taking the maximum keeps overlapping lines and diamonds from adding up past full cover.
  double frame = std::max(Coverage((outer - 0.5) * 1.5), Coverage((inner - 0.3) * 2.0) * 0.7);
  for (double cx : {12.0, 308.0})
    for (double cy : {12.0, 167.0}) {
      // The sum of the two offsets gives a diamond reaching 5 pixels from its centre along each
      // axis.
      double diamond = std::fabs(x - cx) + std::fabs(y - cy) - 5;
      frame = std::max(frame, Coverage(diamond));
    }
  double sheen = 0.7 + 0.3 * std::sin(x / 9 + y / 13);
  // Mixing replaces the background, so the frame keeps its gold even over a bright motif.
  col = Mix(col, Hex(s.gold) * sheen, frame);
  return col;
}

void PaintVerse(Canvas& c, const VerseStyle& style, const std::vector<std::string>& lines, int size,
                const char* reference = nullptr) {
  Paint(c, [&](double x, double y) { return VerseBackground(style, x, y); }, 2);
  double gap = size * 1.25;
  // Centres the block of lines on row 89.5, raised by 6 when a reference follows. Three lines of
  // size 25 with a reference have a gap of 31.25, so they start at 89.5 - 31.25 - 6 = 52.25 and
  // end at 114.75; the reference then goes to 114.75 + 22.5 + 8 = 145.25.
  double first = 89.5 - gap * (double(lines.size()) - 1) / 2 - (reference ? 6 : 0);
  SetLettering(c, SERIF_ITALIC_FONT, size, lines, 160, first, gap);
  if (reference)
    SetLettering(c, SERIF_FONT, 13, {reference}, 160, first + gap * (double(lines.size()) - 1) + size * 0.9 + 8, 0, 11);
}

}  // namespace

void PaintGreater(Canvas& c) {
  PaintVerse(c, {0x12040c, 0x4a1230, 0xf0a0b0, 0xe0b050, 160, 40, 501, 0}, {"Greater love"}, 40);
}

void PaintHasno(Canvas& c) {
  PaintVerse(c, {0x02040e, 0x10245a, 0x90b0f0, 0xd8c070, 160, 150, 502, 1}, {"hath no man"}, 40);
}

void PaintThanthis(Canvas& c) {
  PaintVerse(c, {0x020c0e, 0x0e3a40, 0x90e0d0, 0xe8c878, 120, 80, 503, 2}, {"than this,"}, 42);
}

void PaintThathe(Canvas& c) {
  // Two lines of size 36 are 45 rows apart, at rows 67 and 112.
  PaintVerse(c, {0x0e0602, 0x4a2a0a, 0xffd090, 0xf0c060, 160, 170, 504, 3}, {"that a man", "lay down"}, 36);
}

void PaintHislife(Canvas& c) {
  PaintVerse(c, {0x0e0204, 0x5a0a10, 0xff9070, 0xf0b060, 160, 62, 505, 4}, {"his life"}, 46);
}

void PaintForhis(Canvas& c) {
  // One line with a reference is placed at row 83.5, and the reference at 83.5 + 34.2 + 8 = 125.7.
  PaintVerse(c, {0x0a0a24, 0x5a3a6a, 0xffc8a0, 0xf0c070, 160, 160, 506, 5}, {"for his friends."}, 38,
             "JOHN 15:13");
}

void PaintGoddem(Canvas& c) {
  PaintVerse(c, {0x040414, 0x1a2a6a, 0xffe0a0, 0xe8c060, 160, 90, 507, 0}, {"But God commendeth", "his love toward us,"}, 27);
}

void PaintWhilewe(Canvas& c) {
  PaintVerse(c, {0x06040a, 0x3a1a3a, 0xffd0b0, 0xe8b860, 160, 62, 508, 4},
             {"in that, while we were", "yet sinners,", "Christ died for us."}, 25, "ROMANS 5:8");
}
