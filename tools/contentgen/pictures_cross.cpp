// Crosses. The c1 pictures are one motif seen closer and closer and share a palette; c4256 is a
// panorama read as two bands of 87 rows by the scroller, over 3c256.
#include <algorithm>
#include <cmath>

#include "kit.h"
#include "pictures.h"

namespace {

// Twilight sky shared by the three c1 pictures, so one palette serves them all.
Rgb TwilightSky(double x, double y, double sunX, double sunY, double scale) {
  Rgb col = Gradient({{0, Hex(0x141030)}, {0.45, Hex(0x4a2a5a)}, {0.75, Hex(0xc0583a)}, {0.92, Hex(0xf8b060)}},
                     y / 179.0);
  col = Screen(col, Hex(0xffe0a0) * (1.1 * Glow(x, y, sunX, sunY, 70 * scale)));
  double cloud = CloudDensity(x / scale, y / (scale * 0.8), 201, 60, 0.55);
  Rgb cloudCol = Mix(Hex(0x3a1a2a), Hex(0xf09060), Glow(x, y, sunX, sunY, 120 * scale));
  col = Mix(col, cloudCol, cloud * 0.85);
  col = Screen(col, Hex(0xffd890) * (0.35 * Rays(x, y, sunX, sunY, 202, 20)));
  return col;
}

Rgb WoodColour(double x, double y, double light, uint32_t seed) {
  return Mix(Hex(0x1a0e08), Hex(0x6a4020), Clamp01(light)) * WoodGrain(x, y, seed);
}

void CrossOnHill(Canvas& c, double scale, double cx, double hillTop) {
  Paint(c, [&](double x, double y) {
    Rgb col = TwilightSky(x, y, cx + 8 * scale, hillTop - 30 * scale, scale);
    double hill = hillTop + std::pow((x - cx) / (150 * scale), 2) * 60 * scale + (Fbm(x / 20, 0.2, 203, 4) - 0.5) * 6;
    if (y > hill - 1) col = Mix(col, Hex(0x120a10) * (0.7 + 0.3 * Fbm(x / 6, y / 4, 204, 3)), Coverage(hill - y));
    double top = hillTop - 120 * scale, beam = hillTop - 92 * scale;
    double d = CrossDistance(x, y, cx, top, hillTop + 4, beam, 34 * scale, 9 * scale);
    if (d < 1) {
      double rim = std::exp(d / (1.2 * scale)) * (x > cx ? 0.6 : 1.0);
      col = Mix(col, WoodColour(x * 1.5 / scale, y / scale, 0.15 + 0.8 * rim, 205), Coverage(d));
    }
    return col;
  }, 2);
}

}  // namespace

void PaintC1(Canvas& c) { CrossOnHill(c, 0.75, 160, 150); }

void PaintC1c(Canvas& c) { CrossOnHill(c, 1.35, 160, 190); }

void PaintC1d(Canvas& c) {
  // The crossing of the beams, near, with a linen cloth hanging over the crossbeam.
  Paint(c, [](double x, double y) {
    Rgb col = TwilightSky(x, y, 176, 40, 2.4);
    double d = CrossDistance(x, y, 160, -20, 200, 62, 200, 44);
    if (d < 1) {
      double rim = std::exp(d / 3) * 0.9;
      double light = 0.2 + 0.4 * Fbm(x / 30, y / 30, 211, 3) + rim;
      Rgb wood = WoodColour(x * 0.5, y * 0.35, light, 212);
      if (std::fabs(x - 160) < 22 && std::fabs(y - 62) < 20) wood = wood * 0.8;
      col = Mix(col, wood, Coverage(d));
    }
    // The cloth: draped over the beam, falling in folds to either side.
    auto cloth = [](double px, double py) {
      double sag = 40 + 0.0025 * (px - 160) * (px - 160);
      double lower = 120 + 30 * std::sin((px - 90) / 28) - 20 * std::fabs(px - 160) / 80;
      double inside = std::min(py - sag, lower - py);
      return std::min(inside, std::min(px - 70, 250 - px));
    };
    double cd = cloth(x, y);
    if (cd > -1) {
      double folds = 0.7 + 0.3 * std::sin(x / 5.5 + 2 * std::sin(y / 17) + Fbm(x / 20, y / 20, 213, 3) * 4);
      Rgb linen = Mix(Hex(0x8a7a6a), Hex(0xf4ecdc), folds * (0.6 + 0.4 * Glow(x, y, 176, 40, 160)));
      col = Mix(col, linen, Coverage(-cd));
    }
    return col;
  }, 2);
}

void PaintC4(Canvas& c) {
  // A panorama 640 pixels long: band 0 is rows 0..86 and band 1 rows 87..173.
  Paint(c, [](double px, double py) {
    double band = py < 87 ? 0 : 1;
    if (py >= 174) return Hex(0x000000);
    double x = px + band * 320, y = py - band * 87;
    Rgb col = Gradient({{0, Hex(0x1a1a40)}, {0.5, Hex(0x6a3a5a)}, {0.85, Hex(0xe08a5a)}}, y / 87.0);
    col = Screen(col, Hex(0xffd8a0) * (0.8 * Glow(x, y, 430, 64, 120)));
    double cloud = CloudDensity(x, y * 1.8, 221, 50, 0.58);
    col = Mix(col, Mix(Hex(0x3a2040), Hex(0xf0a070), Glow(x, y, 430, 64, 200)), cloud * 0.8);
    double far = RidgeRow(x, 66, 8, 40, 222);
    double near = RidgeRow(x, 80, 6, 30, 223) - 18 * std::exp(-std::pow((x - 430) / 40, 2));
    if (y > far) col = Mix(col, Hex(0x4a2a40), Coverage(far - y));
    // The city wall and towers on the far ridge to the left.
    if (x > 120 && x < 300) {
      double wall = far - 6 - ((int(x) / 9) % 3 == 0 ? 4 : 0) - (std::fmod(x, 47) < 8 ? 8 : 0);
      if (y > wall) col = Mix(col, Hex(0x3a2034), Coverage(wall - y));
    }
    if (y > near) col = Mix(col, Hex(0x140a14), Coverage(near - y));
    for (int k = -1; k <= 1; ++k) {
      double cx = 430 + k * 16, top = near - (k == 0 ? 24 : 18);
      double d = CrossDistance(x, y, cx, top, near + 2, top + 5, 5, 1.6);
      col = Mix(col, Hex(0x0a0408), Coverage(d * 2));
    }
    return col;
  }, 2);
}

void Paint3c(Canvas& c) {
  // Three crosses under a torn sky; they stand low, below the scroller's window.
  Paint(c, [](double x, double y) {
    Rgb col = Gradient({{0, Hex(0x0a0a1a)}, {0.4, Hex(0x2a1a3a)}, {0.75, Hex(0x8a3a2a)}, {0.9, Hex(0xd0803a)}},
                       y / 179.0);
    double cloud = CloudDensity(x, y * 1.3, 231, 55, 0.45);
    col = Mix(col, Mix(Hex(0x140c18), Hex(0x6a3a3a), y / 179.0), cloud * 0.9);
    col = Screen(col, Hex(0xffd8a0) * (0.8 * Rays(x, y, 160, 40, 232, 16) * (1 - cloud * 0.6)));
    col = Screen(col, Hex(0xffe8c0) * (0.7 * Glow(x, y, 160, 60, 40)));
    double hill = 158 + std::pow((x - 160) / 130.0, 2) * 30 + (Fbm(x / 18, 0.4, 233, 4) - 0.5) * 5;
    if (y > hill - 1) col = Mix(col, Hex(0x0c0608) * (0.8 + 0.3 * Fbm(x / 5, y / 3, 234, 3)), Coverage(hill - y));
    struct C {
      double cx, top, foot, beam, arm, thick;
    };
    for (C k : {C{160, 92, 162, 106, 20, 5}, C{98, 116, 168, 127, 14, 4}, C{222, 116, 168, 127, 14, 4}}) {
      double d = CrossDistance(x, y, k.cx, k.top, k.foot, k.beam, k.arm, k.thick);
      double rim = std::exp(d / 1.2) * 0.5;
      col = Mix(col, Mix(Hex(0x0a0406), Hex(0x8a4a2a), rim), Coverage(d));
    }
    return col;
  }, 2);
}
