/*
 * Computes picture elements point by point: most functions take a position and return an amount or
 * a colour, which the caller blends in its own order. Randomness comes from noise and hashes keyed
 * by a seed. DawnSky is built from the cloud and glow functions, and a planet is split into a
 * mask, a surface colour and an outer halo that share one Planet. Only SetLettering writes to a
 * canvas, and it touches just the grey layer.
 */
#include "kit.h"

#include <algorithm>
#include <cmath>

#include "text.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Raising `cover` gives less cloud: at 0.6, noise up to 0.6 is clear sky and 0.82 is full cloud.
// The smaller divisor for y makes the clouds wider than they are tall.
double CloudDensity(double x, double y, uint32_t seed, double scale, double cover) {
  double n = Fbm(x / scale, y / (scale * 0.55), seed, 6, 0.5);
  return SmoothStep(cover, cover + 0.22, n);
}

double StarAt(int x, int y, uint32_t seed, double density) {
  double h = HashUnit(x, y, seed);
  if (h > density) return 0;
  // A second hash is needed because the first is already known to be below `density` here. Cubing
  // keeps most stars dim: 0.5 gives about 0.34.
  double b = HashUnit(x, y, seed + 77);
  return 0.25 + 0.75 * b * b * b;
}

// 1 at the centre, about 0.05 at `radius`, and exactly 0 from twice `radius`, so the glow ends
// without a visible cut.
double Glow(double x, double y, double cx, double cy, double radius) {
  double d = RoundLength(x - cx, y - cy) / radius;
  return 1.0 / (1.0 + 12 * d * d) * Clamp01(1.2 - d * 0.6);
}

double Rays(double x, double y, double cx, double cy, uint32_t seed, double count) {
  double angle = std::atan2(y - cy, (x - cx) / kPixelAspect);
  // Noise sampled around a circle, so the spokes join up seamlessly all the way round.
  double ring = count / (2 * kPi);
  double a = ValueNoise(std::cos(angle) * ring + 50, std::sin(angle) * ring + 50, seed);
  double b = ValueNoise(std::cos(angle) * ring * 2.3 + 90, std::sin(angle) * ring * 2.3 + 90, seed + 5);
  double r = RoundLength(x - cx, y - cy);
  double spokes = std::pow(Clamp01(a * 0.7 + b * 0.5 - 0.15), 2.0);
  return spokes / (1.0 + r / 90.0);
}

Rgb DawnSky(double x, double y, double sunX, double sunY) {
  Rgb col = Gradient(
      {{0, Hex(0x24305a)}, {0.45, Hex(0x8a6a8a)}, {0.7, Hex(0xf0b08a)}, {0.85, Hex(0xfff0c8)}},
      y / 179.0);
  double cloud = CloudDensity(x, y * 1.6, 301, 60, 0.6);
  col = Mix(col, Mix(Hex(0x6a5070), Hex(0xffd0a0), Glow(x, y, sunX, sunY, 140)), cloud * 0.7);
  // Screened on last so the sun shines through the clouds; the wider glow of 140 above only tints
  // them.
  return Screen(col, Hex(0xfff0c0) * (1.1 * Glow(x, y, sunX, sunY, 40)));
}

double PlanetAlpha(const Planet& p, double x, double y) {
  return Coverage(CircleDistance(x, y, p.cx, p.cy, p.radius));
}

Rgb PlanetColour(const Planet& p, double x, double y) {
  double nx = (x - p.cx) / (p.radius * kPixelAspect), ny = (y - p.cy) / p.radius;
  double rr = nx * nx + ny * ny;
  // Antialiased edge pixels can lie just outside the disc, where 1 - rr is negative; clamping
  // treats them as the limb.
  double nz = std::sqrt(std::max(0.0, 1 - rr));
  double len = std::sqrt(p.lightX * p.lightX + p.lightY * p.lightY + p.lightZ * p.lightZ);
  double lambert = (nx * p.lightX + ny * p.lightY + nz * p.lightZ) / len;
  // Light falls off over a broad band at the terminator, as it does through an atmosphere.
  double light = SmoothStep(-0.22, 0.5, lambert) * (0.3 + 0.7 * Clamp01(lambert + 0.2));
  // Texture coordinates on the sphere, turned by the tilt: longitude and latitude.
  double ty = ny * std::cos(p.tilt) - nz * std::sin(p.tilt),
         tz = ny * std::sin(p.tilt) + nz * std::cos(p.tilt);
  double lon = std::atan2(nx, tz), lat = std::asin(std::clamp(ty, -1.0, 1.0));
  double u = lon * 2.2, v = lat * 2.2;
  Rgb surface;
  if (p.kind == 0) {
    double land = Fbm(u * 1.6 + 3, v * 1.6, p.seed, 6);
    double cloud = Fbm(u * 2.5, v * 4.0, p.seed + 9, 5);
    Rgb ocean = Mix(Hex(0x0b2a66), Hex(0x1d5fae), Clamp01(nz));
    Rgb ground = Mix(Hex(0x3f6b2a), Hex(0x9a8450), Fbm(u * 5, v * 5, p.seed + 3, 4));
    surface = Mix(ocean, ground, SmoothStep(0.53, 0.56, land));
    // Adding the land noise makes the ice edge ragged: land at 0.6 lets ice begin at 0.69 instead
    // of 0.78. Clouds are mixed in afterwards, so they cover the ice too.
    double ice = SmoothStep(0.78, 0.9, std::fabs(ty) + land * 0.15);
    surface = Mix(surface, Hex(0xe8eef4), ice);
    surface = Mix(surface, Hex(0xf4f6fa), SmoothStep(0.5, 0.72, cloud) * 0.9);
  } else if (p.kind == 1) {
    // Stripes follow latitude, and the noise inside the sine bends them.
    double band = std::sin(v * 9 + Fbm(u * 2, v * 6, p.seed, 5) * 4.5);
    surface = Mix(Hex(0xc49a63), Hex(0xf0dcb4), 0.5 + 0.5 * band);
    surface = Mix(surface, Hex(0x9c5a36), SmoothStep(0.55, 0.9, Fbm(u * 3, v * 12, p.seed + 2, 4)) * 0.6);
  } else if (p.kind == 2) {
    double maria = SmoothStep(0.45, 0.6, Fbm(u * 1.3, v * 1.3, p.seed, 5));
    double craters = Ridged(u * 6, v * 6, p.seed + 4, 4);
    surface = Mix(Hex(0xb9b6b0), Hex(0x6d6a66), maria) * (0.85 + 0.25 * craters);
  } else {
    double dunes = Fbm(u * 3, v * 3, p.seed, 6);
    surface = Mix(Hex(0x7a2e17), Hex(0xd9844a), dunes);
    surface = Mix(surface, Hex(0xf0e0d0), SmoothStep(0.85, 0.95, std::fabs(ty)));
  }
  // The warm tint and the atmosphere are added after this product, since multiplying them by the
  // light would lose them near the night side.
  Rgb lit = surface * light;
  // Where the air is, the last light before the night side turns warm.
  if (p.kind == 0 || p.kind == 3)
    lit = lit + Hex(0xc05030) * (0.14 * std::exp(-std::pow((lambert + 0.02) / 0.1, 2)));
  // Atmosphere brightens the lit limb.
  double limb = std::pow(1 - nz, 3.0) * Clamp01(lambert + 0.3);
  return Screen(lit, p.atmosphere * limb * 1.3);
}

// Covers only the outside of the disc, where PlanetColour's own limb glow ends. It fades by a
// factor of e every 6% of the radius, 3 rows for a radius of 50.
double PlanetHalo(const Planet& p, double x, double y) {
  double d = RoundLength(x - p.cx, y - p.cy) - p.radius;
  if (d < 0) return 0;
  double nx = (x - p.cx) / kPixelAspect, ny = (y - p.cy);
  double len = std::hypot(nx, ny) + 1e-9;
  // The cosine between the outward direction and the light's direction on screen, so lightX and
  // lightY must not both be zero.
  double facing = (nx * p.lightX + ny * p.lightY) / len / std::hypot(p.lightX, p.lightY);
  return std::exp(-d / (p.radius * 0.06)) * Clamp01(0.3 + facing);
}

double RidgeRow(double x, double baseRow, double amplitude, double scale, uint32_t seed) {
  // The fixed second coordinate takes one slice of the noise, giving one row per x. Noise above
  // 0.5 raises the ridge: 0.75 with amplitude 20 and base row 120 gives row 110.
  return baseRow - amplitude * (Fbm(x / scale, 0.37, seed, 5) - 0.5) * 2;
}

// Layers must be applied from far to near, as each fill covers what was below its edge.
Rgb BelowEdge(Rgb col, double y, double edge, Rgb fill) {
  return y > edge ? Mix(col, fill, Coverage(edge - y)) : col;
}

void SetLettering(Canvas& canvas, const std::string& font, int size, const std::vector<std::string>& lines,
                  double centreX, double firstCentreY, double lineGap, double brightness) {
  for (size_t i = 0; i < lines.size(); ++i) {
    TextMask m = CropToInk(RenderText(font, size, lines[i], 0));
    // A blank line draws nothing but still takes up its lineGap, since rows are placed by index.
    if (m.width == 0) continue;
    int left = int(std::lround(centreX - m.width / 2.0));
    int topRow = int(std::lround(firstCentreY + lineGap * double(i) - m.height / 2.0));
    // Dark halo first (a soft dilation of the letters), then the letters over it.
    const int reach = 2;
    for (int y = -reach; y < m.height + reach; ++y)
      for (int x = -reach; x < m.width + reach; ++x) {
        int px = left + x, py = topRow + y;
        if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
        double halo = 0;
        for (int dy = -reach; dy <= reach; ++dy)
          for (int dx = -reach; dx <= reach; ++dx) {
            // Falls from 1 to about 0.64 one pixel away and 0.29 at two; the far corners come out
            // negative and drop out, which rounds the halo.
            double falloff = 1.0 - std::hypot(dx, dy) / (reach + 0.8);
            if (falloff > 0) halo = std::max(halo, m.At(x + dx, y + dy) * falloff);
          }
        double ink = m.At(x, y);
        if (halo < 0.18 && ink <= 0) continue;
        // Letter light over a dark halo, blended inside the ramp.
        double level = 1.0 + (brightness - 1.0) * ink;
        double& g = canvas.GreyAt(px, py);
        // Taking the maximum keeps one line's halo from darkening letters already set beside it.
        g = std::max(g, level);
      }
  }
}
