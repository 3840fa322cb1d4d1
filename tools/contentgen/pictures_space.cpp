// Space: the opening zooms show the top-left 150 x 150 of these, so each subject sits there.
#include <algorithm>
#include <cmath>

#include "kit.h"
#include "pictures.h"

namespace {

// Deep space with a faint nebula and a tilted band of distant stars.
Rgb SpaceBackground(double x, double y, uint32_t seed, Rgb tintA, Rgb tintB) {
  // The band peaks on the line y = 0.35x + 40, so at column 100 it is centred on row 75, and it
  // falls to 1/e of its strength 55 rows above or below.
  double band = std::exp(-std::pow((y - 0.35 * x - 40) / 55.0, 2));
  double neb = Fbm(x / 70, y / 70, seed, 6);
  double wisps = Fbm(x / 25 + 5, y / 25, seed + 3, 5);
  Rgb base = Mix(Hex(0x02030a), Hex(0x070b1e), y / 179.0);
  // Noise below 0.45 adds no cloud at all; there only the band's 0.12 share of the tint is left,
  // so most of the light gathers in patches.
  Rgb nebula = Mix(tintA, tintB, wisps) * (SmoothStep(0.45, 0.8, neb) * 0.55 + band * 0.12);
  return base + nebula * 0.6;
}

// Works on whole pixels, since the star and its hue are both drawn from the pixel's position. The
// hue uses seed + 9, so it is a separate draw from the one that places the star.
Rgb Stars(int x, int y, uint32_t seed, double density) {
  double s = StarAt(x, y, seed, density);
  if (s <= 0) return {};
  double hue = HashUnit(x, y, seed + 9);
  Rgb tint = hue < 0.3 ? Hex(0xbfd4ff) : (hue < 0.8 ? Hex(0xffffff) : Hex(0xffe2b8));
  return tint * s;
}

// Screens the stars over what is already there, so call it after the background and before any
// planet that has to hide them.
void AddStars(Canvas& c, uint32_t seed, double density) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) c.At(x, y) = Screen(c.At(x, y), Stars(x, y, seed, density));
}

// The halo goes down first and the disc covers its inner part; the other order would lay the haze
// across the planet's face.
void AddPlanet(Canvas& c, const Planet& p) {
  PaintOver(c, [&](double x, double y) { return PlanetHalo(p, x, y); },
            [&](double, double) { return p.atmosphere; }, 1);
  PaintOver(c, [&](double x, double y) { return PlanetAlpha(p, x, y); },
            [&](double x, double y) { return PlanetColour(p, x, y); }, 3);
}

}  // namespace

void PaintEarths(Canvas& c) {
  Paint(c, [](double x, double y) { return SpaceBackground(x, y, 11, Hex(0x3a2a7a), Hex(0x1a4a8a)); });
  AddStars(c, 12, 0.012);
  AddPlanet(c, {250, 48, 14, -1, -0.3, 0.5, 3, 2, Hex(0x808080) * 0.2});
  // With its centre on row 76 and a radius of 58 it spans rows 18 to 134, inside the 150 rows the
  // opening zoom shows.
  AddPlanet(c, {75, 76, 58, -0.8, -0.55, 0.6, 17, 0, Hex(0x6fa8ff)});
}

void PaintPlanets(Canvas& c) {
  Paint(c, [](double x, double y) { return SpaceBackground(x, y, 21, Hex(0x6a3a2a), Hex(0x2a3a6a)); });
  AddStars(c, 22, 0.012);
  Planet giant{75, 78, 38, -0.9, -0.4, 0.5, 23, 1, Hex(0xffd9a0) * 0.5};
  const double tilt = -0.35, squash = 0.3;
  // Gives the coverage of one half of the ring, so that the planet can be painted between the far
  // half and the near one.
  auto ring = [&](double x, double y, bool front) {
    double dx = (x - giant.cx) / kPixelAspect, dy = y - giant.cy;
    // Turns the offset into the ring's own axes: rx along its length, ry across it.
    double rx = dx * std::cos(tilt) + dy * std::sin(tilt), ry = -dx * std::sin(tilt) + dy * std::cos(tilt);
    // A point belongs to just one half by the sign of ry, so the two passes never paint the same
    // spot twice.
    if (front != (ry > 0)) return 0.0;
    // Dividing ry by the squash turns the ellipse back into a circle, measured in planet radii.
    // The limits 1.3 and 2.15 thus mean 49.4 to 81.7 units along the ring, but only about 14.8 to
    // 24.5 across it.
    double r = std::hypot(rx, ry / squash) / giant.radius;
    if (r < 1.3 || r > 2.15) return 0.0;
    double bands = 0.55 + 0.45 * std::sin(r * 38) * std::sin(r * 11 + 1);
    // A dark division in the ring: gap is 1 between radii 1.74 and 1.78 and fades to 0 at 1.72 and
    // 1.8.
    double gap = SmoothStep(1.72, 1.74, r) * (1 - SmoothStep(1.78, 1.8, r));
    return Clamp01(bands * (1 - gap)) * SmoothStep(1.3, 1.36, r) * (1 - SmoothStep(2.08, 2.15, r));
  };
  auto ringColour = [&](double x, double y) {
    double k = Fbm(x / 4, y / 4, 29, 3);
    return Mix(Hex(0xd8c09a), Hex(0x9a8060), k);
  };
  // The far half must go before the planet, which hides its middle, and the near half after it.
  PaintOver(c, [&](double x, double y) { return ring(x, y, false) * 0.85; }, ringColour, 3);
  AddPlanet(c, giant);
  // The planet's shadow falls on the near ring, away from the light.
  PaintOver(c, [&](double x, double y) { return ring(x, y, true) * 0.9; },
            [&](double x, double y) {
              Rgb col = ringColour(x, y);
              // The shadow is the planet's disc moved 18 units right and 8 down, opposite to the
              // -0.9 and -0.4 given for the giant; change them together. Only the colour darkens,
              // so the shaded ring still covers the planet.
              double sx = x - giant.cx - 18 * kPixelAspect, sy = y - giant.cy - 8;
              return RoundLength(sx, sy) < giant.radius ? col * 0.25 : col;
            },
            3);
  AddPlanet(c, {215, 120, 9, -1, -0.4, 0.4, 24, 2, Hex(0x606060) * 0.2});
  AddPlanet(c, {282, 40, 5, -1, -0.4, 0.4, 25, 2, Hex(0x606060) * 0.2});
}

void PaintPl2nets(Canvas& c) {
  Paint(c, [](double x, double y) {
    Rgb bg = SpaceBackground(x, y, 31, Hex(0x7a2a5a), Hex(0x2a6a7a));
    return bg + Hex(0x4060a0) * (0.35 * Glow(x, y, 250, 110, 140));
  });
  AddStars(c, 32, 0.014);
  AddPlanet(c, {62, 98, 50, -0.7, -0.8, 0.5, 33, 3, Hex(0xffa070) * 0.6});
  AddPlanet(c, {122, 36, 17, -0.7, -0.8, 0.5, 34, 0, Hex(0x80b0ff)});
  AddPlanet(c, {250, 60, 24, -0.7, -0.8, 0.5, 35, 1, Hex(0xa0c0ff) * 0.4});
}

void PaintEarth2s(Canvas& c) {
  Paint(c, [](double x, double y) { return SpaceBackground(x, y, 41, Hex(0x1a2a5a), Hex(0x2a1a4a)); });
  AddStars(c, 42, 0.01);
  AddPlanet(c, {78, 62, 30, -1, -0.2, 0.75, 43, 0, Hex(0x6fa8ff)});
  // The moon's horizon: a gently curved, cratered grey ground lit from the left.
  PaintOver(
      c,
      [](double x, double y) {
        // The ground is highest at column 90, near row 118, and drops by 40 rows 160 columns away.
        // The noise has a fixed second coordinate, so it shifts whole columns and leaves no holes
        // under the skyline.
        double horizon = 118 + std::pow((x - 90) / 160.0, 2) * 40 + (Fbm(x / 18, 0.5, 44, 4) - 0.5) * 10;
        return Coverage(horizon - y);
      },
      [](double x, double y) {
        double depth = (y - 110) / 70.0;
        // Dividing x by more than y stretches the noise sideways, which makes the craters look
        // seen at a low angle.
        double craters = Ridged(x / 14, y / 5, 45, 4);
        double dust = Fbm(x / 6, y / 2, 46, 4);
        double light = 0.35 + 0.45 * craters + 0.2 * dust;
        return Mix(Hex(0x8c8a86), Hex(0x3a3936), Clamp01(depth)) * light;
      },
      2);
}

void PaintE2(Canvas& c) {
  // The first light: a swirling nebula around a bright birth of light. Its stars are set in the
  // grey ramp, so they already shine while the show holds the picture's colours at black.
  Paint(c, [](double x, double y) {
    double dx = (x - 165) / kPixelAspect, dy = y - 88;
    double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    // The angle grows by one radian every 60 units outward, which winds the noise into a spiral.
    // Sampling through cosine and sine hides the jump of atan2 from pi to -pi, which would
    // otherwise show as a seam.
    double swirl = Fbm(std::cos(a + r / 60) * r / 40 + 10, std::sin(a + r / 60) * r / 40 + 10, 51, 6);
    double dust = Fbm(x / 30, y / 30, 52, 5);
    Rgb deep = Mix(Hex(0x04030c), Hex(0x140a2a), dust);
    Rgb cloud = Gradient({{0.0, Hex(0x1a0b40)}, {0.4, Hex(0x6a1f6e)}, {0.7, Hex(0xd0602a)}, {1.0, Hex(0xffe6a8)}},
                         Clamp01(swirl * 1.2 - 0.1 + 0.9 * Glow(x, y, 165, 88, 110)));
    // The cloud keeps its full strength out to r = 51 and is gone at r = 221, leaving the dark
    // dust at the far edges.
    Rgb col = Mix(deep, cloud, SmoothStep(0.3, 0.75, swirl) * Clamp01(1.3 - r / 170));
    col = Screen(col, Hex(0xfff2d0) * (1.1 * Glow(x, y, 165, 88, 38)));
    col = Screen(col, Hex(0xffd89a) * (0.6 * Rays(x, y, 165, 88, 53, 22)));
    return col;
  }, 2);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      double s = StarAt(x, y, 54, 0.006);
      // Faint stars and bright cloud are skipped. The rest get a grey level above 7.3, up to 15
      // for a star of strength 1, and a pixel with a grey level is mapped to the ramp instead of
      // the picture's colours.
      if (s > 0.3 && Luma(c.At(x, y)) < 0.35) c.GreyAt(x, y) = 4 + 11 * s;
    }
}

void PaintE3(Canvas& c) {
  // The finished earth from orbit, the sun rising over its rim.
  Paint(c, [](double x, double y) { return SpaceBackground(x, y, 61, Hex(0x1a2a6a), Hex(0x102040)); });
  AddStars(c, 62, 0.008);
  // Turned so the rim we see is the temperate middle of the globe, not the polar ice.
  Planet earth{150, 470, 345, 0.5, -1, 0.35, 63, 0, Hex(0x7ab8ff), -1.15};
  // The centre lies far below the picture: row 470 less the radius of 345 puts the top of the rim
  // at row 125.
  AddPlanet(c, earth);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Negative inside the globe and positive in the sky, so the airglow peaks on the rim and
      // fades equally to both sides.
      double d = RoundLength(x - earth.cx, y - earth.cy) - earth.radius;
      double airglow = std::exp(-std::fabs(d) / 6.0) * 0.9;
      Rgb p = Screen(c.At(x, y), Hex(0x5aa0ff) * airglow);
      p = Screen(p, Hex(0xfff0c8) * (1.3 * Glow(x, y, 238, 128, 46)));
      // The wide warm glow is kept to the sky: it is full from 8 units outside the rim and gone 8
      // units inside it.
      p = Screen(p, Hex(0xffc070) * (0.5 * Glow(x, y, 238, 128, 140) * (1 - SmoothStep(-8, 8, -d))));
      c.At(x, y) = p;
    }
}
