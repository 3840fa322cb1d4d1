// Scenes of the cross and the empty tomb.
#include <algorithm>
#include <cmath>

#include "kit.h"
#include "pictures.h"

void PaintTovan2(Canvas& c) {
  // A lone cross on the hill, a linen cloth over its beam, the storm breaking into light.
  Paint(c, [](double x, double y) {
    Rgb col = Gradient({{0, Hex(0x10121c)}, {0.5, Hex(0x3a3a4a)}, {0.85, Hex(0x9a7a6a)}}, y / 179.0);
    double storm = Fbm(x / 50, y / 30, 321, 6);
    col = Mix(col, Hex(0x0a0a12), SmoothStep(0.45, 0.7, storm) * 0.8);
    col = Screen(col, Hex(0xfff0d0) * (0.9 * Rays(x, y, 215, 20, 322, 14) * SmoothStep(0.6, 0.4, storm)));
    col = Screen(col, Hex(0xfff4e0) * Glow(x, y, 215, 20, 40));
    double hill = 150 + std::pow((x - 150) / 140, 2) * 40 + (Fbm(x / 16, 0.5, 323, 3) - 0.5) * 6;
    if (y > hill) col = Mix(col, Hex(0x14100c), Coverage(hill - y));
    double d = CrossDistance(x, y, 150, 38, 155, 66, 36, 9);
    if (d < 1) col = Mix(col, Mix(Hex(0x1a100a), Hex(0x7a5a3a), std::exp(d / 1.5) * (x > 150 ? 0.9 : 0.4)) * WoodGrain(x, y, 324), Coverage(d));
    // The cloth hangs over the beam's right arm, gathering in soft folds as it falls.
    double t = Clamp01((y - 62) / 52);
    double left = 156 + 6 * t, right = 182 - 4 * t + 2 * std::sin(y / 9);
    double hemY = 110 + 7 * std::sin((x - 150) / 5) + 5 * (x - 156) / 26;
    double cloth = std::max({62 - y, y - hemY, left - x, x - right});
    if (cloth < 1) {
      double folds = 0.55 + 0.45 * std::sin((x - left) / (right - left) * 9.4 + t * 2);
      double shade = folds * (0.75 + 0.25 * Clamp01((x - left) / 26)) * (1 - 0.25 * t);
      col = Mix(col, Mix(Hex(0x6a5a4a), Hex(0xf4ece0), shade), Coverage(cloth));
    }
    return col;
  }, 2);
}

void PaintTovan4(Canvas& c) {
  // The tomb is open: the stone rolled away and light pouring out at dawn.
  Paint(c, [](double x, double y) {
    Rgb col = DawnSky(x, y, 60, 60);
    double rockTop = 40 + (Fbm(x / 30, 0.3, 341, 4) - 0.5) * 30 + std::fabs(x - 175) * 0.15;
    if (x > 70 && y > rockTop) {
      double rock = Ridged(x / 20, y / 20, 342, 5);
      col = Mix(col, Mix(Hex(0x3a3430), Hex(0x9a8a78), rock * 0.8) * (0.7 + 0.3 * SmoothStep(300, 80, x)), Coverage(rockTop - y));
    }
    double door = EllipseDistance(x, y, 175, 118, 26, 34);
    if (door < 1 && y < 150) col = Mix(col, Mix(Hex(0xfff8e0), Hex(0xffd890), Clamp01((door + 26) / 26)), Coverage(door));
    col = Screen(col, Hex(0xfff0c0) * (0.8 * Glow(x, y, 175, 120, 60)));
    double stone = CircleDistance(x, y, 100, 118, 34);
    if (stone < 1) {
      double l = Clamp01(0.3 + (x - 100) / 60 + 0.3 * Ridged(x / 12, y / 12, 343, 4));
      col = Mix(col, Mix(Hex(0x2a2620), Hex(0xb0a08a), l), Coverage(stone));
    }
    double ground = 150 + (Fbm(x / 10, 0.5, 344, 3) - 0.5) * 4;
    if (y > ground) col = Mix(col, Mix(Hex(0x5a5a3a), Hex(0x2a2a1a), (y - ground) / 30) * (0.7 + 0.5 * Fbm(x / 3, y / 2, 345, 3)), Coverage(ground - y));
    col = Screen(col, Hex(0xffe8b0) * (0.4 * Rays(x, y, 175, 118, 346, 16) * SmoothStep(0, 60, y)));
    return col;
  }, 2);
}
