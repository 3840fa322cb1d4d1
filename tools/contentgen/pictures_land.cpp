// Skies that take the silhouette overlay, the glory and the footprints.
#include <algorithm>
#include <cmath>

#include "figure.h"
#include "kit.h"
#include "pictures.h"

namespace {

// Dark rolling ground along the bottom, so that an overlaid hill meets land, not sky.
double GroundRow(double x, uint32_t seed) { return RidgeRow(x, 160, 6, 60, seed); }

Rgb GroundColour(double x, double y, Rgb tint) {
  double grass = Fbm(x / 5, y / 2, 91, 4);
  return tint * (0.55 + 0.45 * grass) * (1 - 0.5 * Clamp01((y - 160) / 19));
}

// Sky with cumulus clouds lit from (sunX, sunY); the ground drawn over it.
void PaintCloudSky(Canvas& c, const std::vector<ColourStop>& sky, Rgb cloudLit, Rgb cloudShade, double sunX,
                   double sunY, Rgb sunColour, double sunSize, uint32_t seed, double cover, Rgb ground) {
  Paint(c, [&](double x, double y) {
    Rgb col = Gradient(sky, y / 179.0);
    col = Screen(col, sunColour * (0.8 * Glow(x, y, sunX, sunY, sunSize * 6)));
    // Clouds flatten toward the horizon; light comes through from the sun's side.
    double v = y / (26 + 18 * (1 - y / 179.0));
    double d = SmoothStep(cover, cover + 0.25, Fbm(x / 64, v, seed, 6));
    if (d > 0) {
      double ux = (sunX - x), uy = (sunY - y), ul = std::hypot(ux, uy) + 1e-9;
      double toward = SmoothStep(cover, cover + 0.25, Fbm((x + 4 * ux / ul) / 64, (y + 4 * uy / ul) / (26 + 18 * (1 - y / 179.0)), seed, 6));
      double shade = Clamp01(0.45 + (d - toward) * 2.5 + 0.5 * d - 0.25 + 0.3 * (Fbm(x / 12, y / 8, seed + 1, 4) - 0.5));
      Rgb cloud = Mix(cloudLit, cloudShade, shade);
      cloud = Screen(cloud, sunColour * (0.6 * Glow(x, y, sunX, sunY, sunSize * 5)));
      col = Mix(col, cloud, d * 0.95);
    }
    col = Screen(col, sunColour * (1.2 * Glow(x, y, sunX, sunY, sunSize)));
    double g = GroundRow(x, seed + 7);
    if (y > g - 1) col = Mix(col, GroundColour(x, y, ground), Coverage(g - y));
    return col;
  }, 2);
}

}  // namespace

void PaintSky1(Canvas& c) {
  PaintCloudSky(c, {{0, Hex(0x2a5fb0)}, {0.55, Hex(0x6ea2dc)}, {0.85, Hex(0xc6dcec)}}, Hex(0xffffff), Hex(0x8a9ab8),
                250, 30, Hex(0xfff4d8), 14, 101, 0.5, Hex(0x1e2a1c));
}

void PaintSky3(Canvas& c) {
  // A golden sky: amber overhead, gold down to a pale horizon, the clouds gilt from below.
  PaintCloudSky(c, {{0, Hex(0x6a3c12)}, {0.4, Hex(0xc0801e)}, {0.75, Hex(0xf0c050)}, {0.9, Hex(0xfff0b0)}},
                Hex(0xffe090), Hex(0x8a5418), 80, 150, Hex(0xfff0c0), 12, 111, 0.56, Hex(0x2a1808));
}

void PaintSunset(Canvas& c) {
  PaintCloudSky(c, {{0, Hex(0x2a1030)}, {0.4, Hex(0x8a2a3a)}, {0.75, Hex(0xf0702a)}, {0.88, Hex(0xffc060)}},
                Hex(0xffa050), Hex(0x5a1a2a), 160, 140, Hex(0xffe0a0), 18, 121, 0.6, Hex(0x1a0c10));
  PaintOver(c, [](double x, double y) { return Coverage(CircleDistance(x, y, 160, 146, 20)) * (y < GroundRow(x, 128) ? 1 : 0); },
            [](double x, double y) { return Mix(Hex(0xfff4c0), Hex(0xffb040), Clamp01((y - 126) / 40 + std::fabs(x - 160) / 80)); });
}

void PaintSilou(Canvas& c) {
  // Only the top-left 150 x 150 is used: a hill with a cross, and the figure walking up to it,
  // head bowed, in dark greys with a faint rim of light from the upper left, on colour 0 so the
  // sky behind shows through.
  FigureScene scene;
  FigureLook look;
  look.seed = 131;
  Pose pose = WalkingPose(0.7);
  pose.headTilt = 0.35;
  scene.figures.push_back(PlaceFigure(pose, 60, 119, 62, 1.45, look));
  scene.beams = CrossBeams({104, 40, 117, 58, 19, 5.5});
  const Vec3 rimFrom{-1, -0.8, 0};
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      double cover = 0, rim = 0;
      for (int s = 0; s < 4; ++s) {
        double px = x + 0.25 + 0.5 * (s & 1), py = y + 0.25 + 0.5 * (s >> 1);
        double hill = py - (112 + std::pow((px - 75) / 78.0, 2) * 46 + (Fbm(px / 14, 0.3, 131, 3) - 0.5) * 5);
        if (px < 2 || px > 147) hill = std::min(hill, 149 - py);
        double d = -hill;
        if (py > 148.5) d = std::max(d, py - 148.5);
        double k = Coverage(d * 2);
        cover += k / 4;
        // Light from the upper left catches the edges that face it.
        rim += std::exp(d / 1.2) * k * (px < 104 ? 1.0 : 0.6) / 4;
      }
      if (cover < 0.5) {
        Silhouette s = SilhouetteAt(scene, x, y, rimFrom);
        cover = std::max(cover, s.coverage);
        rim = std::max(rim, 0.25 + 1.4 * s.rim);
      }
      if (cover < 0.5) continue;
      c.GreyAt(x, y) = 1.2 + 4.5 * Clamp01(rim - 0.25);
    }
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.GreyAt(x, y) < 0) c.GreyAt(x, y) = 0;
}

void PaintGly(Canvas& c) {
  // Glory: light breaking out from the centre through clouds of gold.
  Paint(c, [](double x, double y) {
    double cx = 160, cy = 86;
    double r = RoundLength(x - cx, y - cy);
    Rgb col = Gradient({{0, Hex(0xfff8e0)}, {0.15, Hex(0xffd070)}, {0.45, Hex(0xb85a18)}, {0.8, Hex(0x3a1408)},
                        {1.0, Hex(0x120408)}},
                       r / 260);
    double rays = Rays(x, y, cx, cy, 141, 28) * 2.2;
    col = Screen(col, Hex(0xffe6a0) * Clamp01(rays));
    double cloud = Fbm(x / 40, y / 26, 142, 6);
    double ring = SmoothStep(40, 110, r) * (1 - SmoothStep(150, 250, r));
    col = Mix(col, Screen(Hex(0x8a4a20) * (0.6 + cloud * 0.8), Hex(0xffc070) * (0.6 * Glow(x, y, cx, cy, 120))),
              SmoothStep(0.5, 0.75, cloud) * ring * 0.8);
    col = Screen(col, Hex(0xffffff) * Glow(x, y, cx, cy, 30));
    return col;
  }, 2);
}

namespace {

// The shore seen from 1.6 units above the sand: a ground point `ahead` units away lands on row
// horizon + kFocus * 1.6 / ahead, and `side` units across at kFocus * kPixelAspect / ahead
// columns from the centre.
constexpr double kFocus = 162;

// How deep (0 outside, up to 1) the nearest footprint is under a pixel: the steps go from near
// the viewer on the left toward the light on the right, a stride of 0.75 apart, the feet
// 0.09 either side of the line of the walk.
double FootprintDepth(double x, double y, double horizon) {
  double ahead = kFocus * 1.6 / (y - horizon);
  double side = (x - 160) * ahead / (kFocus * kPixelAspect);
  double best = -1;
  for (int i = 0; i < 11; ++i) {
    double z0 = 1.75 + 0.75 * i;
    double lateral = -0.8 + (z0 - 1.75) * 0.42 + (i % 2 ? 0.1 : -0.1);
    // The foot's own frame: v from the back of the heel toward the toes, u across it; the
    // prints are drawn a little larger than life so that they read.
    double v = (ahead - z0) / 1.4, u = (side - lateral) * (i % 2 ? 1 : -1) / 1.4;
    if (v < -0.05 || v > 0.32 || std::fabs(u) > 0.1) continue;
    double heel = EllipseDistance(u, v, 0.004, 0.045, 0.034, 0.042);
    double arch = EllipseDistance(u, v, 0.016, 0.12, 0.024, 0.06);
    double ball = EllipseDistance(u, v, 0.0, 0.19, 0.046, 0.055);
    double sole = SmoothUnion(SmoothUnion(heel, arch, 0.02), ball, 0.02);
    for (int t = 0; t < 5; ++t) {
      double tu = -0.034 + t * 0.017, tv = 0.262 - 0.006 * t * t + (t == 0 ? 0.006 : 0);
      sole = std::min(sole, EllipseDistance(u, v, tu, tv, 0.009 - 0.0008 * t, 0.011 - 0.001 * t));
    }
    best = std::max(best, -sole / 0.03);
  }
  return best;
}

}  // namespace

void PaintFeet(Canvas& c) {
  // Footprints along the shore at dawn, walking away into the light.
  Paint(c, [](double x, double y) {
    double horizon = 58;
    Rgb col;
    if (y < horizon) {
      col = Gradient({{0, Hex(0x4a5a8a)}, {0.7, Hex(0xe8a888)}, {1.0, Hex(0xffe0b0)}}, y / horizon);
      col = Screen(col, Hex(0xfff0d0) * Glow(x, y, 210, horizon, 60));
    } else {
      double t = (y - horizon) / (179 - horizon);
      double shore = 0.35 + 0.25 * std::sin(x / 60 + 1) + (Fbm(x / 30, 1, 171, 3) - 0.5) * 0.3;
      double wave = (x / 320.0) * 0.6 + shore * 0.4;
      double wetLine = 0.55 - wave * 0.5;
      Rgb sea = Mix(Hex(0x7a7a9a), Hex(0x3a4a6a), t);
      sea = Screen(sea, Hex(0xffe0b0) * (Glow(x, y, 210, horizon + 4, 50) * (0.6 + 0.4 * std::sin(y * 2.1 + Fbm(x / 8, y, 172, 3) * 6))));
      double ripples = 0.85 + 0.15 * std::sin(y * 0.9 + x * 0.08 + Fbm(x / 10, y / 3, 173, 3) * 5);
      Rgb sand = Mix(Hex(0xd8b890), Hex(0xa88860), Fbm(x / 3, y / 3, 174, 3)) * ripples;
      Rgb wet = Mix(sand * 0.7, Hex(0xc8a890), 0.3);
      double sandMix = SmoothStep(wetLine - 0.02, wetLine + 0.02, t);
      double foam = Clamp01(1 - std::fabs(t - wetLine + 0.01) * 60) * (0.6 + 0.4 * Fbm(x / 5, y, 175, 3));
      col = Mix(sea, Mix(wet, sand, SmoothStep(wetLine + 0.03, wetLine + 0.12, t)), sandMix);
      col = Mix(col, Hex(0xf4f0ea), foam);
      // Footprints walking away into the light, each a heel and a sole with its toes, pressed into
      // the sand and seen in perspective, so the far ones shrink and flatten.
      if (sandMix > 0) {
        double print = FootprintDepth(x, y, horizon);
        if (print > 0) {
          // Inside the hollow the far wall faces us against the light and lies in shade; sand
          // pushed up round the rim catches it.
          double wall = Clamp01(print * 4);
          col = Mix(col, col * (0.45 + 0.2 * (1 - wall)), Clamp01(print * 12) * sandMix);
        } else if (print > -0.4) {
          col = col * (1 + 0.22 * sandMix * Clamp01(1 + print / 0.4));
        }
      }
    }
    return col;
  }, 2);
}
