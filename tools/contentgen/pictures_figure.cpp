// Scenes of the cross and the empty tomb.
#include <algorithm>
#include <cmath>

#include "figure.h"
#include "kit.h"
#include "pictures.h"
#include "vec3.h"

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
    return col;
  }, 2);
  // The cross, lit from the break in the storm above on the right.
  FigureScene cross;
  cross.beams = CrossBeams({150, 38, 155, 66, 36, 9});
  Lighting light;
  light.toLight = {0.6, -0.6, -0.35};
  light.key = Hex(0xfff0d8) * 0.9;
  light.sky = Hex(0x2a2a38);
  light.ground = Hex(0x100c0a);
  light.rim = Hex(0xfff0d0) * 0.6;
  light.rimFrom = {1, -0.8, 0};
  light.wood = Hex(0x6a4a2e);
  RenderFigures(c, cross, light);
  PaintOver(c, [](double x, double y) {
    double t = Clamp01((y - 62) / 52);
    double left = 156 + 6 * t, right = 182 - 4 * t + 2 * std::sin(y / 9);
    double hemY = 110 + 7 * std::sin((x - 150) / 5) + 5 * (x - 156) / 26;
    return Coverage(std::max({62 - y, y - hemY, left - x, x - right}));
  }, [](double x, double y) {
    // The cloth hangs over the beam's right arm, gathering in soft folds as it falls.
    double t = Clamp01((y - 62) / 52);
    double left = 156 + 6 * t, right = 182 - 4 * t + 2 * std::sin(y / 9);
    double folds = 0.55 + 0.45 * std::sin((x - left) / (right - left) * 9.4 + t * 2);
    double shade = folds * (0.75 + 0.25 * Clamp01((x - left) / 26)) * (1 - 0.25 * t);
    return Mix(Hex(0x6a5a4a), Hex(0xf4ece0), shade);
  }, 2);
}

namespace {

// The rock the tomb is cut into: its top edge against the sky, a broken, weathered line.
double TombRockTop(double x) {
  return 44 + 26 * (Fbm(x / 46, 0.3, 341, 4) - 0.5) + 9 * (Ridged(x / 17, 0.8, 347, 3) - 0.4) +
         0.0016 * (x - 200) * (x - 200);
}

// The rock's relief: broad bulges, ledges along the strata and small pits, in rows of height.
double TombRockHeight(double x, double y) {
  return 40 * Fbm(x / 70, y / 45, 357, 4) + 8 * Fbm(x / 24, y / 18, 342, 4) +
         3 * Ridged(x / 14, y / 6, 348, 3) + 1.2 * Fbm(x / 3, y / 3, 349, 2);
}

// The doorway as seen from outside: an opening with a rounded head, its edge broken a little.
// Negative inside; halfWidth in pixels, the head round on screen.
double DoorwayDistance(double x, double y, double cx, double sill, double halfWidth, double height) {
  double springRow = sill - height + halfWidth / kPixelAspect;
  double d = y > springRow ? std::max(std::fabs(x - cx) - halfWidth, y - sill)
                           : RoundLength(x - cx, y - springRow) - halfWidth / kPixelAspect;
  return d + 1.6 * (Fbm(x / 5, y / 5, 350, 3) - 0.5);
}

}  // namespace

void PaintTovan4(Canvas& c) {
  // The tomb is open: a doorway cut into a rock face at dawn, the round stone rolled aside and
  // leaning against the rock, light from within lying on the sill and the ground. The sun is
  // low on the left, so the rock's faces toward it are lit and the stone throws its shadow right.
  const double doorX = 196, sill = 150, doorHalf = 22, doorHeight = 62;
  const double stoneX = 118, stoneRadius = 31, stoneY = 153 - stoneRadius;
  const Vec3 sun = Normalise({-0.65, -0.45, 0.6});  // screen x, y and toward the viewer
  Paint(c, [&](double x, double y) {
    Rgb col = DawnSky(x, y, 40, 70);
    double ground = 152 + (Fbm(x / 10, 0.5, 344, 3) - 0.5) * 3;
    double top = TombRockTop(x);
    // The outcrop starts in a slope at the left and runs off the right edge.
    double leftFoot = 58 + 30 * (Fbm(y / 20, 2.5, 351, 3) - 0.5);
    if (y > top - 1 && x > leftFoot - 30) {
      double slope = std::max(top, 152 - (x - leftFoot) * 1.4);
      if (y > slope - 1) {
        double hx = TombRockHeight(x + 0.5, y) - TombRockHeight(x - 0.5, y);
        double hy = TombRockHeight(x, y + 0.5) - TombRockHeight(x, y - 0.5);
        Vec3 n = Normalise({-hx * 0.9, -hy * 0.9, 1});
        double lambert = Clamp01(Dot(n, sun));
        // The rock darkens toward its foot and away from the sun, and lies in the doorway's
        // shade round it.
        double tone = 0.28 + 0.8 * lambert * (0.75 + 0.25 * SmoothStep(300, 60, x));
        tone *= 0.85 + 0.25 * SmoothStep(slope + 12, slope, y);
        double crack = SmoothStep(0.9, 0.98, Ridged(x / 30, y / 9, 352, 3));
        Rgb stoneCol = Mix(Hex(0x3a3028), Hex(0xd8c0a0), Clamp01(tone)) * (1 - 0.5 * crack);
        // The lit top edge where it meets the sky.
        stoneCol = Mix(stoneCol, Hex(0xf0d8b0), 0.5 * Coverage(std::fabs(y - slope - 1.2) - 0.8));
        col = Mix(col, stoneCol, Coverage(slope - y));
      }
    }
    // The doorway: the outer edge, the passage's right-hand wall seen through it, and the
    // chamber beyond with its bench and the linen lying there, lit from within.
    double outer = DoorwayDistance(x, y, doorX, sill, doorHalf, doorHeight);
    if (outer < 1.5) {
      double inner = DoorwayDistance(x, y, doorX - 6, sill - 4, doorHalf - 6, doorHeight - 9);
      double chamberT = Clamp01((y - (sill - doorHeight)) / doorHeight);
      Rgb chamber = Mix(Hex(0x2a1c12), Hex(0xe8b870), std::pow(chamberT, 1.6));
      chamber = Screen(chamber, Hex(0xfff0c8) * (0.9 * Glow(x, y, doorX - 6, sill - 10, 22)));
      // The bench along the back wall and the grave clothes folded on it.
      double bench = std::max(std::fabs(y - (sill - 12)) - 3, -(x - (doorX - 14)));
      chamber = Mix(chamber, Hex(0xc89a68) * (0.9 + 0.2 * Fbm(x / 2, y / 2, 353, 2)), Coverage(bench));
      double linen = EllipseDistance(x, y, doorX + 2, sill - 16, 7 * kPixelAspect, 2.2);
      chamber = Mix(chamber, Hex(0xfff8ec), Coverage(linen));
      // The passage wall: deep in shade, warmed by the light inside toward its back.
      double across = Clamp01((x - (doorX - doorHalf)) / (2 * doorHalf));
      Rgb jamb = Mix(Hex(0x1a120c), Hex(0x9a7048), across * across * (0.5 + 0.5 * chamberT)) *
                 (0.85 + 0.3 * Fbm(x / 3, y / 4, 354, 3));
      Rgb opening = Mix(jamb, chamber, Coverage(inner));
      // The outer lip catches the dawn on its left side.
      double lip = Coverage(std::fabs(outer + 0.6) - 0.9) * (x < doorX ? 0.6 : 0.15);
      col = Mix(col, opening, Coverage(outer));
      col = Mix(col, Hex(0xe8d0a8), lip);
    }
    if (y > ground) {
      Rgb earth = Mix(Hex(0x6a5a40), Hex(0x2a2418), Clamp01((y - ground) / 28)) *
                  (0.7 + 0.5 * Fbm(x / 3, y / 2, 345, 3));
      double grass = SmoothStep(0.55, 0.7, Fbm(x / 6, y / 3, 355, 4)) * SmoothStep(ground, ground + 8, y);
      earth = Mix(earth, Hex(0x4a5a2a) * (0.7 + 0.4 * Fbm(x, y, 356, 2)), grass * 0.7);
      // Light from the doorway spreads over the ground before it.
      double spill = Clamp01(1 - std::fabs(x - doorX + (y - ground) * 0.3) / (doorHalf + (y - ground) * 1.4)) *
                     SmoothStep(ground + 28, ground, y);
      earth = Screen(earth, Hex(0xffd890) * (0.55 * spill));
      col = Mix(col, earth, Coverage(ground - y));
    }
    return col;
  }, 2);
  // The stone's shadow falls to the right, across the ground and up the rock beside the door.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      double sx = x - (stoneX + 16), sy = y - (stoneY + 6);
      double d = EllipseDistance(sx, sy, 0, 0, stoneRadius * kPixelAspect * 0.95, stoneRadius * 0.95);
      double soft = Clamp01(0.5 - d / 4);
      if (soft > 0 && y > TombRockTop(x)) c.At(x, y) = c.At(x, y) * (1 - 0.55 * soft);
    }
  // The stone: a thick disc seen a little from its edge, its face toward the sun, its rim in shade.
  const double faceRx = stoneRadius * kPixelAspect * 0.86, thickness = 9;
  PaintOver(
      c,
      [&](double x, double y) {
        double best = 1e9;
        for (double t = 0; t <= thickness; t += 1)
          best = std::min(best, EllipseDistance(x, y, stoneX + t, stoneY, faceRx, stoneRadius));
        return Coverage(best);
      },
      [&](double x, double y) {
        double face = EllipseDistance(x, y, stoneX, stoneY, faceRx, stoneRadius);
        double pits = Ridged(x / 7, y / 7, 343, 4);
        if (face < 0) {
          double nx = (x - stoneX) / faceRx, ny = (y - stoneY) / stoneRadius;
          double bulge = 0.25 * std::sqrt(Clamp01(1 - nx * nx - ny * ny));
          Vec3 n = Normalise({-0.35 + nx * 0.3, ny * 0.3 - bulge * 0.2, 1});
          double l = Clamp01(0.2 + 0.9 * Dot(n, sun)) * (0.8 + 0.3 * pits);
          // A worn ring groove round the face.
          double groove = std::exp(-std::pow((std::sqrt(nx * nx + ny * ny) - 0.78) / 0.04, 2));
          return Mix(Hex(0x3a3026), Hex(0xd0b898), l) * (1 - 0.35 * groove);
        }
        double round = Clamp01((y - stoneY) / stoneRadius * 0.5 + 0.5);
        return Mix(Hex(0x4a3c30), Hex(0x1e1812), round) * (0.8 + 0.3 * pits);
      },
      3);
  // A few pebbles and a dark line where the stone meets the ground.
  for (int x = int(stoneX - faceRx); x <= int(stoneX + thickness + faceRx * 0.3); ++x) {
    int y = int(stoneY + stoneRadius);
    if (x >= 0 && x < c.width && y >= 0 && y < c.height) c.At(x, y) = c.At(x, y) * 0.55;
  }
}
