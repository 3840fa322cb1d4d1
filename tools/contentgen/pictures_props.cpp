// The things the words name, near: the crown of thorns and the open hands.
#include <algorithm>
#include <cmath>

#include "figure.h"
#include "kit.h"
#include "pictures.h"
#include "props.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A view looking down at a table-top scene: world x right, y up, z toward the viewer; the
// camera is tipped down by the angle whose sine is kTiltSin.
constexpr double kTiltSin = 0.36;
constexpr double kTiltCos = 0.93295230317;  // the square root of 1 - 0.36 squared

struct View {
  double centreX, centreY;  // where the world origin lands on the picture
  Vec3 ToScreen(Vec3 w) const {
    return {centreX + w.x, centreY - w.y * kTiltCos + w.z * kTiltSin,
            w.z * kTiltCos + w.y * kTiltSin};
  }
  // A direction (such as a light's) in the screen frame the sculpt's normals use.
  Vec3 Direction(Vec3 w) const {
    return NormaliseOrFacing({w.x, -w.y * kTiltCos + w.z * kTiltSin, w.z * kTiltCos + w.y * kTiltSin});
  }
};

// A soft-edged mask at picture resolution, for cast shadows.
struct ShadowMap {
  std::vector<double> value = std::vector<double>(size_t(kPictureWidth) * kPictureHeight, 0.0);
  // A round spot at world point (cx, cy).
  void Disc(double cx, double cy, double radius) {
    double column = ColumnOf(cx), across = radius * kPixelAspect;
    for (int y = std::max(0, int(cy - radius - 2));
         y <= std::min(kPictureHeight - 1, int(cy + radius + 2)); ++y)
      for (int x = std::max(0, int(column - across - 2));
           x <= std::min(kPictureWidth - 1, int(column + across + 2)); ++x) {
        double& v = value[size_t(y) * kPictureWidth + x];
        v = std::max(v, Coverage(RoundLength(x + 0.5 - column, y + 0.5 - cy) - radius));
      }
  }
  // Box blur, so the shadow's edge is as soft as a broad light makes it.
  void Soften(int reach) {
    std::vector<double> out(value.size(), 0.0);
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x) {
        double sum = 0;
        int n = 0;
        for (int dy = -reach; dy <= reach; ++dy)
          for (int dx = -reach; dx <= reach; ++dx) {
            int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= kPictureWidth || py >= kPictureHeight) continue;
            sum += value[size_t(py) * kPictureWidth + px];
            ++n;
          }
        out[size_t(y) * kPictureWidth + x] = sum / n;
      }
    value = out;
  }
  double At(int x, int y) const { return value[size_t(y) * kPictureWidth + x]; }
};

constexpr int kCrownBranch = 0;
constexpr int kCrownThorn = 1;
constexpr double kCrownRadius = 64;
constexpr double kCrownFloor = -7.5;  // the stone's top, just under the lowest branch

// Where along one of the crown's branches the centre line runs (u from 0 to 1), in the world.
// Each branch winds once and a little more round the ring, twisting about it so the branches
// cross over and under each other; its two ends spring out of the ring.
Vec3 BranchPoint(int branch, double u) {
  double start = branch * 1.71 + 0.4;
  double a = start + u * 2 * kPi * 1.18;
  double twist = (branch % 2 ? -3.0 : 4.0) * a + branch * 1.9;
  double wind = 4.2 + 1.6 * (Fbm(a * 1.3 + branch * 7, 0.5, 391, 3) - 0.5) * 2;
  double radial = wind * std::cos(twist) + 3 * (Fbm(a * 2.1, branch * 3.0, 392, 3) - 0.5);
  double up = wind * 0.8 * std::sin(twist);
  // The loose ends.
  double end = std::max(SmoothStep(0.07, 0.0, u), SmoothStep(0.93, 1.0, u));
  radial += end * (branch % 2 ? 9 : -6);
  up += end * 6;
  double r = kCrownRadius + radial;
  return {r * std::cos(a), up, r * std::sin(a)};
}

double BranchRadius(int branch, double u) {
  double taper = SmoothStep(0.0, 0.12, u) * SmoothStep(1.0, 0.88, u);
  return (0.9 + 1.45 * taper) * (0.85 + 0.3 * Fbm(u * 40, branch * 5.0, 393, 2));
}

void BuildCrown(Sculpt& sculpt, ShadowMap& shadow, const View& view, Vec3 light) {
  constexpr int kBranches = 5;
  constexpr int kSteps = 2600;
  for (int b = 0; b < kBranches; ++b) {
    Vec3 previous = BranchPoint(b, 0);
    double sinceThorn = 0;
    for (int i = 0; i <= kSteps; ++i) {
      double u = double(i) / kSteps;
      Vec3 p = BranchPoint(b, u);
      double r = BranchRadius(b, u);
      Vec3 s = view.ToScreen(p);
      sculpt.Sphere(s, r, kCrownBranch, u);
      Vec3 onFloor = p - light * ((p.y - kCrownFloor) / light.y);
      Vec3 f = view.ToScreen(onFloor);
      if (i % 3 == 0) shadow.Disc(f.x, f.y, r * 1.1);
      // Thorns, every few pixels along the branch, in every direction around it.
      Vec3 step = p - previous;
      previous = p;
      sinceThorn += std::sqrt(Dot(step, step));
      double gap = 2.8 + 3.2 * HashUnit(b, i, 394);
      if (i == 0 || sinceThorn < gap) continue;
      sinceThorn = 0;
      Vec3 tangent = NormaliseOrFacing(step);
      Vec3 side = NormaliseOrFacing(Cross(tangent, {0, 1, 0}));
      Vec3 other = Cross(side, tangent);
      double spin = HashUnit(b, i, 395) * 2 * kPi;
      Vec3 out = NormaliseOrFacing(side * std::cos(spin) + other * std::sin(spin) + tangent * 0.45);
      double length = 4.0 + 4.0 * HashUnit(b, i, 396);
      Vec3 base = p + out * (r * 0.6);
      Vec3 tip = base + out * length;
      sculpt.Sweep(view.ToScreen(base), view.ToScreen(tip), std::min(0.95, r * 0.7), 0.12,
                   kCrownThorn, 0, 1, 1, 0.1);
      Vec3 tipFloor = tip - light * ((tip.y - kCrownFloor) / light.y);
      Vec3 tf = view.ToScreen(tipFloor);
      Vec3 bf = view.ToScreen(base - light * ((base.y - kCrownFloor) / light.y));
      for (int k = 0; k <= 6; ++k)
        shadow.Disc(Mix(bf.x, tf.x, k / 6.0), Mix(bf.y, tf.y, k / 6.0), 0.6 * (1 - k / 7.0));
    }
  }
}

}  // namespace

void PaintTovan9(Canvas& c) {
  // The crown of thorns lies on a stone ledge in a shaft of quiet light.
  const View view{160, 112};
  const Vec3 lightWorld = NormaliseOrFacing({0.42, 0.85, 0.3});
  const Vec3 light = view.Direction(lightWorld);
  auto floorRow = [&](double z) { return view.ToScreen({0, kCrownFloor, z}).y; };
  const double backEdge = floorRow(-70), frontEdge = floorRow(118);
  auto shaft = [](double x, double y) {
    double axis = 222 - 54 * y / 118;
    double half = 22 + 0.32 * y;
    double across = Clamp01(1 - std::fabs(x - axis) / half);
    return across * (0.55 + 0.45 * SmoothStep(0, 110, y)) *
           (0.85 + 0.3 * Fbm(x / 30 + y / 60, y / 90, 404, 3));
  };
  Paint(
      c,
      [&](double x, double y) {
        // The dark wall behind, with the beam falling through the dusty air.
        double rough = 0.8 + 0.35 * Fbm(x / 14, y / 6, 405, 4);
        Rgb col = Mix(Hex(0x0a0706), Hex(0x2a1e14), Glow(x, y, 175, 96, 190)) * rough;
        double beam = shaft(x, y);
        col = Screen(col, Hex(0xffe2b4) * (0.4 * beam * beam));
        double edge = backEdge + (Fbm(x / 23, 0.3, 397, 3) - 0.5) * 2.5;
        if (y > edge) {
          // The ledge's top: worn stone, brightest where the beam lands round the crown.
          double pool =
              Glow(x, y, 168, 118, 120) + 0.6 * shaft(x, y) * SmoothStep(edge, edge + 20, y);
          double grain = 0.75 + 0.35 * Fbm(x / 7, y / 3, 398, 4);
          double crack = SmoothStep(0.86, 0.97, Ridged(x / 40, y / 14, 399, 3));
          Rgb stone = Mix(Hex(0x2a221c), Hex(0x9a8a74), Clamp01(0.15 + 0.9 * pool)) * grain *
                      (1 - 0.45 * crack);
          // The corner where the ledge meets the wall lies in shade.
          stone = stone * (0.45 + 0.55 * SmoothStep(edge, edge + 9, y));
          // The worn front lip catches the light; below it the face is in shade.
          double lip = frontEdge + (Fbm(x / 26, 1.7, 400, 3) - 0.5) * 2.5;
          if (y > lip - 1.5) stone = Mix(stone, stone * 1.35, Coverage(std::fabs(y - lip) - 1));
          if (y > lip)
            stone = Mix(stone,
                        Mix(Hex(0x1e1712), Hex(0x0c0907), (y - lip) / 20) *
                            (0.8 + 0.4 * Fbm(x / 3, y / 9, 401, 3)),
                        Coverage(lip - y + 1));
          col = Mix(col, stone, Coverage(edge - y));
        }
        // Motes of dust caught in the beam.
        double mote = StarAt(int(x), int(y), 402, 0.004) * beam * SmoothStep(edge, edge - 8, y);
        return Screen(col, Hex(0xfff0d0) * (0.7 * mote));
      },
      2);

  Sculpt crown(4);
  ShadowMap shadow;
  BuildCrown(crown, shadow, view, lightWorld);
  shadow.Soften(1);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (y > backEdge) c.At(x, y) = c.At(x, y) * (1 - 0.7 * shadow.At(x, y));

  const Vec3 half = NormaliseOrFacing(light + Vec3{0, 0, 1});
  crown.PaintOnto(c, [&](double x, double y, const SculptSample& s, double occlusion) {
    double diffuse = Clamp01(Dot(s.normal, light));
    double specular = std::pow(Clamp01(Dot(s.normal, half)), 18);
    // Brighter where the beam and the pool of light round it fall.
    double lit = 0.25 + 0.75 * Clamp01(Glow(x, y, 168, 112, 110) * 1.6 + 0.4 * shaft(x, y));
    double bark = 0.85 + 0.3 * Fbm(x / 1.5, y / 1.5, 403 + uint32_t(s.part), 2);
    Rgb dark = Hex(0x1a0f08), mid = Hex(0x6a4a2c), pale = Hex(0xc8a274);
    if (s.part == kCrownThorn)
      mid = Mix(Hex(0x5a3c24), Hex(0x84704e), s.along), pale = Hex(0xd4bc92);
    double l = diffuse * lit;
    Rgb col = l < 0.5 ? Mix(dark, mid, l * 2) : Mix(mid, pale, (l - 0.5) * 2);
    col = col * bark * (1 - 0.8 * occlusion);
    return Screen(col, Hex(0xfff0d0) * (0.55 * specular * lit * (1 - occlusion)));
  });
}

void PaintHands(Canvas& c) {
  // Two hands held up open toward the light, seen from behind him: the backs of the hands with
  // their knuckles and nails, the mark of the nail in each, the sleeves fallen to the wrists.
  Paint(
      c,
      [](double x, double y) {
        Rgb col = Mix(Hex(0x140a0c), Hex(0x3a1a14), Glow(x, y, 160, 40, 210));
        col = Screen(col, Hex(0xffd890) * (0.95 * Glow(x, y, 160, 34, 80)));
        col = Screen(col,
                     Hex(0xffe8b0) * (0.7 * Rays(x, y, 160, 34, 161, 18) * SmoothStep(170, 30, y)));
        return col;
      },
      2);
  // He stands so near that only his forearms and hands come into the picture; his head is
  // just below its lower edge.
  const double height = 700, wristRow = 166;
  FigureLook look;
  look.robe = Hex(0xb89a78);
  look.skin = Hex(0xc88a64);
  look.wounds = true;
  look.seed = 161;
  Pose pose = StandingPose();
  double wristV = 1.1, footRow = wristRow + wristV * height;
  PoseBothArms(pose, {0.12, 0.96, -0.03}, {0.075, wristV, -0.02}, {0.22, 1, -0.08}, {0, 0, 1},
               HandShape::kOpen);
  Lighting light;
  light.toLight = {-0.55, -0.6, -0.58};  // a warm light from the upper left, in front
  light.key = Hex(0xffd8b0) * 0.95;
  light.sky = Hex(0x2a1a18);
  light.ground = Hex(0x100806);
  light.rim = Hex(0xffc080) * 1.4;  // the glow beyond the hands round their edges
  light.rimFrom = {0, -1, 0};
  light.shadows = 0.6;
  light.contactShadow = 0;
  DrawFigure(c, PlaceFigure(pose, 160, footRow, height, 3.14159265358979323846, look), light, 3);
}
