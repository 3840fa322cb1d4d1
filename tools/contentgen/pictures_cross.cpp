// Crosses. The c1 pictures are one motif seen closer and closer and share a palette; c4256 is a
// panorama read as two bands of 87 rows by the scroller, over 3c256.
#include <algorithm>
#include <cmath>

#include "figure.h"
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

// Crosses standing against a low sun behind them: the faces toward us in the sky's dim fill,
// the edges rimmed with the sun's light.
Lighting BackLitWood(Rgb sun, Rgb sky) {
  Lighting light;
  light.toLight = {0.6, -0.25, 0.8};
  light.key = sun * 0.6;
  light.sky = sky;
  light.ground = Hex(0x140a0c);
  light.rim = sun * 1.2;
  light.rimFrom = {0.3, -1, 0};
  light.wood = Hex(0x5a3a22);
  return light;
}

void CrossOnHill(Canvas& c, double scale, double cx, double hillTop) {
  Paint(c, [&](double x, double y) {
    Rgb col = TwilightSky(x, y, cx + 8 * scale, hillTop - 30 * scale, scale);
    double hill = hillTop + std::pow((x - cx) / (150 * scale), 2) * 60 * scale + (Fbm(x / 20, 0.2, 203, 4) - 0.5) * 6;
    if (y > hill - 1) col = Mix(col, Hex(0x120a10) * (0.7 + 0.3 * Fbm(x / 6, y / 4, 204, 3)), Coverage(hill - y));
    return col;
  }, 2);
  const CrossShape shape{cx, hillTop - 120 * scale, hillTop + 4, hillTop - 92 * scale, 34 * scale,
                         9 * scale};
  FigureScene cross;
  cross.beams = CrossBeams(shape, 0, 0);  // square on, so its edges are the outline's
  RenderFigures(c, cross, BackLitWood(Hex(0xffc080), Hex(0x4a3048)));
  // The low sun behind wraps round the timbers' edges, most on its own side.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      double d = CrossOutline(shape, x + 0.5, y + 0.5);
      if (d > 0.5 || d < -3 * scale) continue;
      double wrap = std::exp(std::min(d, 0.0) / (0.9 * scale)) * (x > cx ? 0.7 : 0.4);
      c.At(x, y) = Screen(c.At(x, y), Hex(0xffb070) * (0.45 * wrap * Coverage(d)));
    }
}

}  // namespace

void PaintC1(Canvas& c) { CrossOnHill(c, 0.75, 160, 150); }

void PaintC1c(Canvas& c) { CrossOnHill(c, 1.35, 160, 190); }

namespace {

// The crossing, near: the upright (front face and its right side) behind the crossbeam (front
// face and underside), lit from the low sun to the right.
constexpr double kUprightLeft = 136, kUprightRight = 184, kUprightSide = 8;
constexpr double kBeamTop = 36, kBeamBottom = 80, kBeamUnder = 7;

// Light from the low sun on the right, a little above and in front: x right, y down, z toward
// the viewer.
constexpr double kSunX = 0.72, kSunY = -0.45, kSunZ = 0.52;

Rgb LitWood(double x, double y, double nx, double ny, double nz, double grain) {
  double l = Clamp01(nx * kSunX + ny * kSunY + nz * kSunZ);
  Rgb shade = Mix(Hex(0x1c1018), Hex(0x3a2420), Clamp01(nz));  // sky fill, cool in the shadows
  Rgb lit = Mix(Hex(0x6a4020), Hex(0xd89a5a), l);
  return Mix(shade, lit, l) * grain * (0.85 + 0.3 * Fbm(x / 40, y / 40, 214, 2));
}

// Grain running along a timber: `along` is the coordinate along it, `across` the other.
double Grain(double along, double across, uint32_t seed) {
  double n = Fbm(across * 0.35, along * 0.03, seed, 4);
  double lines = 0.5 + 0.5 * std::sin(across * 1.25 + n * 11);
  double check = SmoothStep(0.9, 0.97, Ridged(across / 9, along / 60, seed + 1, 2));  // splits
  return (0.72 + 0.38 * lines) * (1 - 0.5 * check);
}

// Height of the cloth surface (pixels toward the viewer) and whether a point is on it. The
// cloth is a swag: laid over the crossbeam, caught at two points, sagging between them in
// curved folds; from each point a tail falls in upright pleats.
struct Cloth {
  static constexpr double kLeft = 62, kRight = 258, kTop = 33;
  static double SwagBottom(double x) {
    double u = (x - 160) / (kRight - 160);
    return kTop + 4 + 96 * std::pow(Clamp01(1 - u * u), 0.85);
  }
  // Fraction down the swag (0 at the beam, 1 at the hem), or -1 off it.
  static double SwagDown(double x, double y) {
    if (x < kLeft || x > kRight) return -1;
    double top = kTop + 2 * std::fabs(x - 160) / 98, bottom = SwagBottom(x) + 2.5 * std::sin(x / 7.3);
    if (y < top || y > bottom) return -1;
    return (y - top) / (bottom - top);
  }
  static double SwagHeight(double x, double y) {
    double v = SwagDown(x, y);
    if (v < 0) v = Clamp01(v);
    double u = (x - 160) / 98;
    // Folds follow the sag, bunch toward the two points and swell toward the middle.
    double folds = std::sin(v * 4.6 * 3.14159265 + 0.8 * std::sin(u * 2.6) + 0.35 * Fbm(x / 30, y / 15, 215, 2));
    // Where it comes over the top of the beam the cloth rolls over a rounded edge.
    double fromTop = y - (kTop + 2 * std::fabs(x - 160) / 98);
    double roll = fromTop < 7 ? -std::pow(7 - fromTop, 2) / 5 : 0;
    return 6 * (1 - u * u) + 3.6 * folds * (0.35 + 0.65 * (1 - std::fabs(u))) - 3 * v + roll;
  }
  // Pleat phase across a tail and whether a point lies on one. side -1 left, 1 right.
  static bool OnTail(double x, double y, int side, double& across) {
    double top = kTop + 4, hangX = side < 0 ? kLeft - 4 : kRight + 4;
    double t = Clamp01((y - top) / 120);
    double half = 11 + 9 * t;
    double centre = hangX + side * 5 * t;
    across = (x - centre) / half;  // -1..1
    if (std::fabs(across) > 1 || y < top) return false;
    double pleat = std::cos(across * 3.5 * 3.14159265);
    double hem = 148 - side * across * 14 + 3 * pleat + (side < 0 ? 8 : 0);
    return y < hem;
  }
  static double TailHeight(double x, double y, int side) {
    double across;
    OnTail(x, y, side, across);
    // Pleats of uneven width that open out toward the hem.
    double phase = across * 3.2 * 3.14159265 + 0.9 * std::sin(across * 4.7 + side) + 0.5 * Fbm(x / 20, y / 25, 216, 2);
    return -4 + 1.3 * std::sin(phase) * Clamp01((y - kTop) / 30 + 0.3);
  }
};

Rgb LinenAt(double x, double y, double (*height)(double, double, int), int side) {
  const double e = 0.5;
  double gx = (height(x + e, y, side) - height(x - e, y, side)) / (2 * e);
  double gy = (height(x, y + e, side) - height(x, y - e, side)) / (2 * e);
  double len = std::sqrt(gx * gx + gy * gy + 1);
  double nx = -gx / len, ny = -gy / len, nz = 1 / len;
  double l = Clamp01(nx * kSunX + ny * kSunY + nz * kSunZ);
  double sheen = std::pow(Clamp01(nx * 0.36 + ny * -0.28 + nz * 0.89), 14);
  // Warm where the sun strikes, lilac in the shadows from the evening sky.
  Rgb col = Mix(Hex(0x4a3848), Hex(0xfcecd4), std::pow(l, 0.8));
  return Screen(col, Hex(0xfff4e0) * (0.35 * sheen));
}

double SwagHeightOf(double x, double y, int) { return Cloth::SwagHeight(x, y); }

// The cloth hangs a few pixels in front of the wood: a point of the wood is in its shadow when
// the point that far toward the sun is on the cloth.
bool InClothShadow(double x, double y) {
  double across;
  double sx = x + 6, sy = y - 3.5;
  return Cloth::SwagDown(sx, sy) >= 0 || Cloth::OnTail(sx, sy, -1, across) || Cloth::OnTail(sx, sy, 1, across);
}
double TailHeightOf(double x, double y, int side) { return Cloth::TailHeight(x, y, side); }

}  // namespace

void PaintC1d(Canvas& c) {
  // The crossing of the beams, near, with the linen cloth draped over the crossbeam.
  Paint(c, [](double x, double y) {
    Rgb col = TwilightSky(x, y, 236, 150, 2.0);
    // The upright: its right side face catches the sun, its front is lit at a slant.
    double sideRight = kUprightRight + kUprightSide;
    if (x > kUprightLeft - 1 && x < sideRight + 1) {
      bool side = x > kUprightRight;
      double grain = Grain(y, side ? x * 0.6 : x, 217);
      Rgb wood = side ? Screen(LitWood(x, y, 1, 0, 0.15, grain), Hex(0x6a3410) * 0.6) : LitWood(x, y, 0, 0, 1, grain) * 0.85;
      // Worn edges: the arris between the faces glints, the far edge is in shade.
      wood = wood * (1 + 0.7 * Clamp01(1 - std::fabs(x - kUprightRight) / 1.4)) *
             (1 - 0.35 * Clamp01(1 - (x - kUprightLeft) / 1.6));
      // The crossbeam's shadow on the upright, just under the beam.
      double shadowEdge = kBeamBottom + kBeamUnder + 6 + (x - kUprightLeft) * 0.08;
      if (y > kBeamBottom && y < shadowEdge) wood = wood * (0.45 + 0.55 * SmoothStep(shadowEdge - 4, shadowEdge, y));
      if (InClothShadow(x, y)) wood = wood * 0.5;
      // Just above the crossbeam the upright lies in its shade.
      if (y < kBeamTop) wood = wood * (0.6 + 0.4 * SmoothStep(0, 4, kBeamTop - y));
      double cover = Coverage(std::max(kUprightLeft - x, x - sideRight));
      col = Mix(col, wood, cover);
    }
    // The crossbeam across the whole picture, in front of the upright, with its underside.
    if (y > kBeamTop - 1 && y < kBeamBottom + kBeamUnder + 1) {
      bool under = y > kBeamBottom;
      double grain = Grain(x, under ? y * 0.5 : y, 218);
      Rgb wood = under ? LitWood(x, y, 0.2, 1, 0.3, grain) * 0.8 : LitWood(x, y, 0, 0, 1, grain);
      if (!under) wood = wood * (1 + 0.45 * Clamp01(1 - (y - kBeamTop) / 1.6));
      if (InClothShadow(x, y)) wood = wood * 0.5;
      double cover = Coverage(std::max(kBeamTop - y, y - kBeamBottom - kBeamUnder));
      col = Mix(col, wood, cover);
    }
    // The cloth: tails first, the swag over them.
    for (int side : {-1, 1}) {
      double across;
      if (Cloth::OnTail(x, y, side, across)) col = LinenAt(x, y, TailHeightOf, side) * (0.75 + 0.25 * Clamp01(across * side + 1));
    }
    if (Cloth::SwagDown(x, y) >= 0) col = LinenAt(x, y, SwagHeightOf, 0);
    return col;
  }, 3);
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
      double d = CrossOutline({cx, top, near + 2, top + 5, 5, 1.6}, x, y);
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
    return col;
  }, 2);
  FigureScene crosses;
  for (CrossShape k : {CrossShape{160, 92, 162, 106, 20, 5}, CrossShape{98, 116, 168, 127, 14, 4},
                       CrossShape{222, 116, 168, 127, 14, 4}})
    for (const Beam& b : CrossBeams(k)) crosses.beams.push_back(b);
  RenderFigures(c, crosses, BackLitWood(Hex(0xffb070), Hex(0x2a1a2a)));
}
