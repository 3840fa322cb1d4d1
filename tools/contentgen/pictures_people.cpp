// The people of the show: the central figure at each step of his way, those he healed, his
// friends and the crowd, drawn with the figure kit over painted landscapes.
#include <algorithm>
#include <cmath>

#include "figure.h"
#include "kit.h"
#include "pictures.h"

namespace {

// A soft halo of light around a point, screened over the picture.
void AddLight(Canvas& c, double cx, double cy, double radius, Rgb colour) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      c.At(x, y) = Screen(c.At(x, y), colour * Glow(x, y, cx, cy, radius));
}

// The dawn sky with the sun's rays screened over it, `rays` their strength.
Rgb DawnSkyWithRays(double x, double y, double sunX, double sunY, double rays, uint32_t seed) {
  return Screen(DawnSky(x, y, sunX, sunY),
                Hex(0xffe0a0) * (rays * Rays(x, y, sunX, sunY, seed, 24)));
}

Rgb NightSky(double x, double y, uint32_t seed) {
  Rgb col = Gradient({{0, Hex(0x05081a)}, {0.6, Hex(0x101c3a)}, {0.9, Hex(0x1c2a4a)}}, y / 179.0);
  double s = StarAt(int(x), int(y), seed, 0.006);
  return Screen(col, Hex(0xdde6ff) * (s * 0.8));
}

// A key light with a fill from the sky, a bounce from the ground and a rim light.
Lighting KeyAndRimLight(Vec3 toLight, Rgb key, Rgb sky, Rgb ground, Rgb rim, Vec3 rimFrom) {
  Lighting light;
  light.toLight = toLight;
  light.key = key;
  light.sky = sky;
  light.ground = ground;
  light.rim = rim;
  light.rimFrom = rimFrom;
  return light;
}

// A robe with a mantle over it, the central figure's dress.
FigureLook MantledLook(uint32_t robe, uint32_t mantle, uint32_t seed) {
  FigureLook look;
  look.robe = Hex(robe);
  look.mantle = Hex(mantle);
  look.wearsMantle = true;
  look.seed = seed;
  return look;
}

// The walled city seen against the sunset from the hill: col where it is not.
Rgb CityAt(Rgb col, double x, double y) {
  // Houses stand in lots 7 to 12 pixels wide; each lot's height, from the lot's own hash.
  double start = 140;
  int lot = 0;
  double width = 9;
  for (; lot < 40; ++lot) {
    width = 7 + 5 * HashUnit(lot, 7, 334);
    if (x < start + width) break;
    start += width;
  }
  double rise = SmoothStep(140, 200, x) * SmoothStep(316, 270, x);
  double roof = 100 - (4 + 12 * HashUnit(lot, 0, 334)) * rise - 3 * HashUnit(lot, 5, 334);
  double side = start + width - 2;  // the right-hand two columns: the side wall in the sun
  double house = std::max(roof - y, y - 112);
  double templeBody = BoxDistance(x, y, 212, 78, 252, 110);
  double dome = EllipseDistance(x, y, 232, 78, 15 * kPixelAspect, 14);
  double pinnacle = BoxDistance(x, y, 231, 60, 233, 66);
  double tower = 1e9, towerX = 0;
  for (double tx : {152.0, 188.0, 274.0, 306.0}) {
    double crenel = std::fmod(x - tx + 50, 4) < 2 ? 2 : 0;
    double t = BoxDistance(x, y, tx - 5, 84 - crenel, tx + 5, 112);
    if (t < tower) tower = t, towerX = tx;
  }
  double crenel = std::fmod(x, 6) < 3 ? 2 : 0;
  double wall = BoxDistance(x, y, 144, 102 - crenel, 312, 114);
  double city = std::min({house, templeBody, tower, wall});
  double domeOnly = std::min(dome, pinnacle);
  double d = std::min(city, domeOnly);
  if (d >= 1) return col;
  Rgb shade = Mix(Hex(0x2a1826), Hex(0x4a2c3a), Clamp01((114 - y) / 30)) *
              (0.9 + 0.2 * HashUnit(lot, 1, 334)) * (0.92 + 0.12 * Fbm(x / 2, y / 2, 336, 2));
  Rgb sunlit = Mix(Hex(0x8a4a3a), Hex(0xe0905a), Clamp01((112 - y) / 24));
  Rgb face = shade;
  if (domeOnly < city) {
    double lit = Clamp01(0.3 + (x - 226) / 16 + (80 - y) / 24);
    face = Mix(Hex(0x6a3a2a), Hex(0xffd080), lit);
  } else if (tower <= std::min({house, templeBody, wall})) {
    face = x > towerX + 2.5 ? Mix(shade, sunlit, 0.7) : shade;
    face = Mix(face, sunlit, Coverage(std::fabs(y - 84 + (std::fmod(x - towerX + 50, 4) < 2 ? 2 : 0)) - 0.6));
  } else if (house <= std::min(templeBody, wall)) {
    if (x > side) face = Mix(shade, sunlit, 0.75);
    // The light along the roof's edge.
    face = Mix(face, sunlit, Coverage(std::fabs(y - roof - 0.5) - 0.5) * 0.8);
    // Windows: small dark slits in rows, a few of them lit.
    double wx = std::fmod(x - start, 4), wy = std::fmod(y - roof, 5);
    if (y > roof + 2 && y < 110 && x < side - 1 && wx > 1.5 && wx < 2.8 && wy > 2 && wy < 4) {
      bool lit = HashUnit(int(x / 4), int(y / 5), 335) > 0.8;
      face = lit ? Hex(0xffc060) : face * 0.55;
    }
  } else {
    face = shade * 0.95;
  }
  return Mix(col, face, Coverage(d));
}

}  // namespace

void PaintVkHeals(Canvas& c) {
  // The healing: he reaches out his hand over a kneeling man, light where they meet. The show
  // lifts the left 91 columns into view, so the two of them stand there; the crowd watches to
  // the right.
  Paint(
      c,
      [](double x, double y) {
        Rgb col =
            Gradient({{0, Hex(0x2a2030)}, {0.6, Hex(0x8a6a5a)}, {1, Hex(0xc8a078)}}, y / 179.0);
        double wall = 70;
        if (y > wall) {
          // Courses of sun-dried brick in the town wall.
          double course = std::fmod(y - wall, 9) < 1 ? 0.85 : 1;
          double joint = std::fmod(x + (int((y - wall) / 9) % 2) * 11, 22) < 1 ? 0.88 : 1;
          Rgb brick = Mix(Hex(0xa88a6a), Hex(0x5a4a3a), (y - wall) / 109) *
                      (0.75 + 0.3 * Fbm(x / 6, y / 6, 451, 4));
          col = Mix(col, brick * (course * joint), Coverage(wall - y));
        }
        double ground = 150;
        col = BelowEdge(col, y, ground, Hex(0x4a3a2a) * (0.7 + 0.4 * Fbm(x / 4, y / 2, 452, 3)));
        return col;
      },
      2);
  Lighting light = KeyAndRimLight({0.25, -0.65, -0.7}, Hex(0xffe8c8), Hex(0x403040), Hex(0x3a2a1a),
                                  Hex(0x6a5040), {-1, -0.5, 0});
  const Perspective eye{100, 1.33};
  // The crowd in two rows, the back row first, turned toward the two: some lift their hands in
  // wonder, one holds a hand to her heart, one points.
  constexpr uint32_t kRobes[] = {0x6a3a2a, 0x3a4a6a, 0x7a6a3a, 0x5a2a3a, 0x4a5a3a, 0x8a5a3a};
  for (int i = 0; i < 11; ++i) {
    bool back = i < 5;
    FigureLook look;
    look.robe = Hex(kRobes[i % 6]);
    look.mantle = Hex(kRobes[(i + 3) % 6]) * 0.8;
    look.wearsMantle = i % 3 == 0;
    look.veil = i % 4 == 1;
    look.beard = !look.veil && i % 2 == 0;
    look.longHair = look.veil;
    look.skin = Mix(Hex(0xb07850), Hex(0xd8a078), HashUnit(i, 3, 453));
    look.hair = i % 5 == 3 ? Hex(0x8a8478) : Hex(0x2a1a12);
    look.seed = 460 + uint32_t(i);
    Pose pose = StandingPose(i % 2 ? 1 : -1);
    pose.headTurn = -0.3 * HashUnit(i, 4, 453);
    int gesture = i % 4;
    if (gesture == 1) {  // hands lifted in wonder
      PoseBothArms(pose, {0.15, 0.66, 0.08}, {0.16, 0.8, 0.14}, {0.2, 1, 0.2}, {0, 0, 1});
    } else if (gesture == 2) {  // a hand to the heart
      PoseArm(pose.arms[1], {0.14, 0.6, 0.08}, {0.04, 0.7, 0.1}, {-0.9, 0.3, 0}, {0, 0, -1},
              HandShape::kRelaxed);
    } else if (gesture == 3 && !back) {  // pointing to the healing
      PoseArm(pose.arms[0], {-0.14, 0.7, 0.12}, {-0.13, 0.73, 0.28}, {0, 0.1, 1}, {1, 0, 0},
              HandShape::kOpen);
    }
    double x = back ? 134 + i * 40 + 10 * HashUnit(i, 0, 453)
                    : 118 + (i - 5) * 33 + 8 * HashUnit(i, 0, 453);
    double foot = back ? 150 : 160 + 6 * HashUnit(i, 1, 453);
    double height = eye.HeightAt(foot) * (0.94 + 0.1 * HashUnit(i, 2, 453));
    DrawFigure(c, PlaceFigure(pose, x, foot, height, -0.9 - 0.5 * HashUnit(i, 5, 453), look), light, 2);
  }
  // The man on his knees, turned up toward him.
  FigureLook poor;
  poor.robe = Hex(0x8a7050);
  poor.skin = Hex(0xb88058);
  poor.hair = Hex(0x2a1c14);
  poor.longHair = false;
  poor.seed = 455;
  Pose kneel = KneelingPrayerPose();
  kneel.headTilt = -0.45;
  // His hands joined and lifted before his face, pleading.
  for (int side = 0; side < 2; ++side) {
    kneel.arms[side].elbow = OnSide({0.11, 0.5, 0.11}, side);
    kneel.arms[side].wrist = OnSide({0.014, 0.6, 0.17}, side);
  }
  FigureScene two;
  two.figures.push_back(PlaceFigure(kneel, 66, 174, eye.HeightAt(174), -1.15, poor));
  // He stands over him, the right hand held out.
  FigureLook him = MantledLook(0xe8e0d4, 0x9a2a22, 456);
  Pose heal = HealingPose();
  heal.arms[0].elbow = {-0.13, 0.67, 0.11};
  heal.arms[0].wrist = {-0.1, 0.665, 0.25};
  heal.arms[0].handDir = {0.05, -0.45, 1};
  two.figures.push_back(PlaceFigure(heal, 26, 174, eye.HeightAt(174), 1.05, him));
  RenderFigures(c, two, light);
  Vec3 hand = two.figures[1].arms[0].wrist;
  AddLight(c, ColumnOf(hand.x) + 6, hand.y + 2, 20, Hex(0xfff0c0));
}

void PaintTovan7(Canvas& c) {
  // He walks ahead on the road toward the light and reaches his hand back: follow me. He stands
  // to the right, clear of the caption over the middle of the picture.
  auto roadCentre = [](double t) { return 160 + 150 * std::pow(t, 1.5); };
  Paint(
      c,
      [&](double x, double y) {
        Rgb col = DawnSky(x, y, 160, 78);
        double horizon = 84;
        if (y > horizon) {
          double t = (y - horizon) / 95;
          Rgb field = Mix(Hex(0x8a7a4a), Hex(0x3a3a1a), t) *
                      (0.7 + 0.4 * Fbm(x / (3 + 20 * (1 - t)), y / 2, 371, 3));
          double roadHalf = 2 + t * 62;
          double road = std::fabs(x - roadCentre(t)) - roadHalf;
          Rgb dust =
              Mix(Hex(0xe8c8a0), Hex(0x8a6a4a), t) * (0.85 + 0.2 * Fbm(x / 3, y / 2, 372, 3));
          // Two worn ruts along the road.
          double rut =
              std::fabs(std::fabs(x - roadCentre(t)) - roadHalf * 0.45) / (0.5 + roadHalf * 0.08);
          dust = dust * (1 - 0.15 * Clamp01(1 - rut));
          col = Mix(field, dust, Coverage(road));
          col = Screen(col, Hex(0xffe0a0) * (0.6 * Glow(x, y, 160, horizon, 50)));
        }
        return col;
      },
      2);
  FigureLook look = MantledLook(0xe4dccc, 0x8a2620, 71);
  // Striding up the road, he turns his head to us; one hand shows the way, the other calls.
  Pose pose = WalkingPose(1.0);
  pose.hem = 0.06;
  pose.headTurn = 1.1;
  pose.headTilt = 0.05;
  PoseArm(pose.arms[1], {0.13, 0.64, -0.12}, {0.15, 0.57, -0.27}, {0.15, -0.25, -1},
          {0.95, 0.3, -0.37}, HandShape::kOpen);
  PoseArm(pose.arms[0], {-0.12, 0.71, 0.13}, {-0.11, 0.8, 0.28}, {0, 0.25, 1}, {0.3, -1, 0},
          HandShape::kOpen);
  Lighting light = KeyAndRimLight({-0.65, -0.45, -0.45}, Hex(0xffd8a0), Hex(0x6a5a70),
                                  Hex(0x5a4a30), Hex(0xfff0c0), {-1, -0.2, 0});
  DrawFigure(c, PlaceFigure(pose, 268, 164, 106, -1.95, look), light);
}

void PaintTovan10(Canvas& c) {
  // Gethsemane: he kneels at a rock among the olive trees, hands joined, looking up under the moon.
  Paint(
      c,
      [](double x, double y) {
        Rgb col = NightSky(x, y, 401);
        col = Screen(col, Hex(0xc8d8ff) * (0.6 * Glow(x, y, 250, 36, 60)));
        // A faint shaft of light falls on the place where he prays.
        double shaft = std::fabs((x - 122) - (y - 0) * 0.12) / (6 + y * 0.1);
        col = Screen(col, Hex(0x9aa8d8) * (0.22 * std::exp(-shaft * shaft) * SmoothStep(0, 90, y)));
        double moon = CircleDistance(x, y, 250, 36, 11);
        col =
            Mix(col, Mix(Hex(0xf4f4e8), Hex(0xc8c8b8), Fbm(x / 4, y / 4, 402, 3)), Coverage(moon));
        double ground = 146 + (Fbm(x / 25, 0.2, 403, 3) - 0.5) * 10;
        for (double t : {30.0, 92.0, 250.0, 304.0}) {
          double k = TreeCoverage(x, y, t, ground + 2, 78 + 12 * std::sin(t), uint32_t(404 + t));
          double moonlit =
              Clamp01(0.5 + (x - t) / 60 + (100 - y) / 80) * Fbm(x / 2.5, y / 2.5, 405, 3);
          col = Mix(col, Mix(Hex(0x0a1220), Hex(0x3a5a7a), moonlit * 0.8), k);
        }
        col = BelowEdge(col, y, ground, Hex(0x080c14) * (0.7 + 0.4 * Fbm(x / 4, y / 3, 406, 3)));
        // The rock he prays at: a flat-topped boulder, moonlit on its top, its face in shadow.
        double n = 4 * (Fbm(x / 10, y / 10, 407, 4) - 0.5);
        double rock =
            PolygonDistance(
                x, y, {{144, 164}, {147, 120}, {158, 109}, {198, 106}, {226, 116}, {240, 164}}) +
            n;
        if (rock < 1) {
          double top = 1 - SmoothStep(110, 121, y + n * 1.5);
          double right = SmoothStep(218, 234, x - n);
          double crack = Clamp01(1 - std::fabs(Fbm(x / 30, y / 12, 409, 3) - 0.5) * 30) *
                         SmoothStep(116, 124, y);
          double lit = Clamp01(0.08 + 0.7 * top + 0.22 * right * (1 - top) +
                               0.18 * Fbm(x / 4, y / 4, 408, 4) - 0.12 * crack);
          col = Mix(col, Mix(Hex(0x080a12), Hex(0x8a98b4), lit), Coverage(rock));
        }
        return col;
      },
      2);
  FigureLook look = MantledLook(0xd0ccc4, 0x7a2420, 41);
  Pose pose = KneelingPrayerPose();
  for (ArmPose& a : pose.arms)
    a.wrist.v = 0.48, a.wrist.w = 0.22, a.elbow.v = 0.43, a.elbow.w = 0.08;
  // The moon stands behind him on the right: it lights his back and the edges that face it,
  // and the side toward us lies in the night's blue shade.
  Lighting light = KeyAndRimLight({0.55, -0.55, 0.65}, Hex(0x8a9ac8), Hex(0x222c46), Hex(0x080a10),
                                  Hex(0xb0c4f0), {1, -0.8, 0});
  DrawFigure(c, PlaceFigure(pose, 132, 160, 104, 1.2, look), light);
}

void PaintTovan12(Canvas& c) {
  // He carries the cross up the hill against a burning sky, bent under it, both hands on the
  // timber over his shoulder, its foot dragging on the ground behind him.
  Paint(
      c,
      [](double x, double y) {
        Rgb col =
            Gradient({{0, Hex(0x2a0c14)}, {0.5, Hex(0x8a2a1a)}, {0.85, Hex(0xf08a3a)}}, y / 179.0);
        double cloud = CloudDensity(x, y * 1.5, 421, 55, 0.5);
        col = Mix(col, Hex(0x3a0c10), cloud * 0.7);
        col = Screen(col, Hex(0xffc080) * (0.8 * Glow(x, y, 90, 120, 60)));
        double slope = 178 - (x - 20) * 0.22 + (Fbm(x / 14, 0.5, 422, 3) - 0.5) * 5;
        col = BelowEdge(col, y, slope, Hex(0x1a0c0a) * (0.7 + 0.5 * Fbm(x / 4, y / 3, 423, 3)));
        return col;
      },
      2);
  const double footX = 166, footY = 178 - (footX - 20) * 0.22, height = 112;
  Pose pose = CarryingPose();
  // The timber in the figure's frame: resting on the right shoulder, rising ahead of him.
  constexpr double kRise = 0.62;  // radians above the horizontal
  LocalPoint rest{0.1, 0.77, 0.15};
  auto along = [&](double t) {
    return LocalPoint{rest.u + 0.03 * t, rest.v + std::sin(kRise) * t,
                      rest.w + std::cos(kRise) * t};
  };
  // Bent well forward, the head below the timber, the weight on the forward leg.
  pose.head = {0, 0.8, 0.27};
  pose.neck = {0, 0.74, 0.2};
  pose.chest = {0, 0.65, 0.13};
  pose.waist = {0, 0.52, 0.05};
  for (int side = 0; side < 2; ++side) pose.arms[side].shoulder = {side ? 0.1 : -0.1, 0.72, 0.16};
  // The far hand holds the timber over the shoulder; the near arm hangs forward, weary.
  PoseArm(pose.arms[0], {-0.13, 0.56, 0.2}, {-0.11, 0.45, 0.28}, {0.05, -1, 0.45}, {1, 0, 0},
          HandShape::kRelaxed);
  ArmPose& l = pose.arms[1];
  LocalPoint gripL = along(0.14);
  l.wrist = {gripL.u + 0.02, gripL.v - 0.035, gripL.w + 0.02};
  l.elbow = {0.19, 0.68, 0.22};
  l.handDir = {-0.3, 0.8, 0.4};
  FigureLook look;
  look.robe = Hex(0xd8cfc0);
  look.seed = 121;
  FigureScene scene;
  scene.figures.push_back(PlaceFigure(pose, footX, footY, height, 1.2, look));
  const Figure& f = scene.figures[0];
  Vec3 top = FigurePoint(f, along(0.5)), foot = FigurePoint(f, along(-1.8));
  Vec3 axis = Normalise(top - foot);
  Vec3 roll = Normalise(f.left * std::cos(0.65) + Cross(axis, f.left) * std::sin(0.65));
  Vec3 joint = FigurePoint(f, along(0.33));
  scene.beams.push_back({foot, top, roll, 0.045 * height, 0.04 * height});
  scene.beams.push_back({joint - roll * (0.34 * height), joint + roll * (0.34 * height), axis,
                         0.04 * height, 0.038 * height});
  Lighting light = KeyAndRimLight({-0.45, -0.6, -0.65}, Hex(0xffb070), Hex(0x5a2a28), Hex(0x2a1010),
                                  Hex(0xffc080), {-1, 0.1, 0});
  light.wood = Hex(0x5a3a22);
  RenderFigures(c, scene, light);
}

void PaintTovan3(Canvas& c) {
  // He looks out over the walled city at dusk, the way he will go.
  Paint(
      c,
      [](double x, double y) {
        Rgb col =
            Gradient({{0, Hex(0x1a1a3a)}, {0.5, Hex(0x7a4a5a)}, {0.8, Hex(0xe09060)}}, y / 179.0);
        col = Screen(col, Hex(0xffd090) * (0.8 * Glow(x, y, 250, 96, 60)));
        double ridge = RidgeRow(x, 110, 6, 50, 331);
        if (y > ridge) {
          // The valley before the city darkens toward us; a road winds down to the gate, and
          // olive trees dot the slopes.
          Rgb valley = Mix(Hex(0x6a4252), Hex(0x2a1822), SmoothStep(ridge, 146, y)) *
                       (0.85 + 0.25 * Fbm(x / 6, y / 3, 336, 3));
          double roadX = 200 - (y - 112) * 2.6 + 10 * std::sin((y - 112) / 6);
          double road = std::fabs(x - roadX) - (0.8 + (y - 112) * 0.12);
          valley = Mix(valley, Hex(0x9a7a70) * (0.8 - 0.3 * SmoothStep(112, 146, y)),
                       Coverage(road) * 0.8);
          // One olive tree in some cells of a coarse grid, each set off at random within it.
          int cx = int(std::floor(x / 11)), cy = int(std::floor(y / 7));
          if (HashUnit(cx, cy, 337) > 0.6) {
            double tx = (cx + 0.2 + 0.6 * HashUnit(cx, cy, 338)) * 11,
                   ty = (cy + 0.2 + 0.6 * HashUnit(cx, cy, 339)) * 7;
            double r = 0.8 + 1.2 * HashUnit(cx, cy, 340) * SmoothStep(112, 140, ty);
            valley = Mix(valley, Hex(0x1e1420),
                         Coverage((RoundLength((x - tx) / 1.3, y - ty) - r) * 1.5) *
                             SmoothStep(114, 118, ty));
          }
          col = Mix(col, valley, Coverage(ridge - y));
        }
        // The city on its hill against the sunset: flat-roofed houses of different widths and
        // heights crowding up behind the wall, each with its sunlit right side and the light
        // along its roof, a few windows lit; towers on the wall and the temple with its dome.
        if (x > 140 && x < 316) col = CityAt(col, x, y);
        double near = 142 + (x < 120 ? -8 : 0) * (1 - SmoothStep(60, 140, x)) +
                      (Fbm(x / 12, 0.4, 332, 3) - 0.5) * 6;
        col = BelowEdge(col, y, near, Hex(0x1a1014) * (0.7 + 0.4 * Fbm(x / 4, y / 3, 333, 3)));
        return col;
      },
      2);
  // He stands on the hill in the last light, his hand held out toward the city.
  FigureLook look = MantledLook(0xd8d0c4, 0x8a2620, 31);
  Pose pose = StandingPose();
  pose.headTilt = 0.08;
  PoseArm(pose.arms[0], {-0.15, 0.66, 0.1}, {-0.14, 0.66, 0.26}, {-0.1, 0.05, 1}, {0, -1, 0.1},
          HandShape::kPoint);
  // The sun is going down beyond the city on the right: it lights his face and hand from the
  // front right and rims his back.
  Lighting light = KeyAndRimLight({0.8, -0.3, -0.4}, Hex(0xffb070), Hex(0x4a3048), Hex(0x2a1418),
                                  Hex(0xffc890), {1, -0.2, 0});
  DrawFigure(c, PlaceFigure(pose, 76, 140, 96, 1.3, look), light);
}

void PaintTovan5(Canvas& c) {
  // Among his friends by a fire on the shore at night.
  Paint(
      c,
      [](double x, double y) {
        Rgb col = NightSky(x, y, 351);
        double hills = RidgeRow(x, 84, 8, 50, 352);
        col = BelowEdge(col, y, hills, Hex(0x0a0e18));
        if (y > 92) {
          Rgb lake = Mix(Hex(0x0a1428), Hex(0x04060c), (y - 92) / 30);
          lake = lake + Hex(0xff9040) * (0.5 * Glow(x, (y - 92) * 6 + 92, 160, 92, 30) *
                                         (0.5 + 0.5 * std::sin(y * 3)));
          col = Mix(col, lake, Coverage(92 - y));
        }
        double shore = 118 + (Fbm(x / 20, 0.6, 353, 3) - 0.5) * 8;
        col = BelowEdge(col, y, shore, Hex(0x1a120c) * (0.6 + 0.5 * Fbm(x / 4, y / 3, 354, 3)));
        col = Screen(col, Hex(0xff8a30) * (1.2 * Glow(x, y, 160, 150, 70)));
        return col;
      },
      2);
  // His friends sit round the fire, hands held to its warmth; he sits across it, facing us,
  // his hands open, the firelight on every face.
  Lighting light;
  light.key = Hex(0xffa050) * 1.6;
  light.pointAt = {WorldX(160), 128, -14};
  light.pointRange = 110;
  light.sky = Hex(0x141c34);
  light.ground = Hex(0x3a1c0a);
  light.rim = Hex(0x5a6a9a);
  light.rimFrom = {0, -1, 0};
  light.shadows = 0.6;
  struct Friend {
    double x, foot, height, yaw, z;
    uint32_t robe;
    bool beard;
  };
  const Friend kFriends[] = {{62, 166, 104, 1.35, -22, 0x4a3a5a, true},
                             {104, 152, 90, 0.9, -2, 0x6a4a2a, false},
                             {218, 152, 90, -0.95, -2, 0x3a4a3a, true},
                             {260, 166, 104, -1.35, -22, 0x5a2a22, true}};
  for (int i = 0; i < 4; ++i) {
    const Friend& p = kFriends[i];
    FigureLook look;
    look.robe = Hex(p.robe);
    look.beard = p.beard;
    look.longHair = i % 2 == 1;
    look.hair = i == 2 ? Hex(0x5a5048) : Hex(0x2a1a10);
    look.skin = Hex(0xc08a60);
    look.seed = 350 + uint32_t(i);
    // The two nearest sit on the ground, the two beyond kneel.
    Pose pose = i % 3 == 0 ? SittingPose() : KneelingPrayerPose();
    pose.headTilt = 0.15;
    // The two who kneel hold their open hands to the fire.
    if (i % 3 != 0)
      PoseBothArms(pose, {0.12, 0.48, 0.12}, {0.08, 0.5, 0.27}, {0.1, 0.4, 1}, {0, 0, 1});
    DrawFigure(c, PlaceFigure(pose, p.x, p.foot, p.height, p.yaw, look, p.z), light);
  }
  FigureLook look = MantledLook(0xd8d0c4, 0x8a2620, 359);
  Pose pose = KneelingPrayerPose();
  pose.headTilt = 0.1;
  PoseBothArms(pose, {0.15, 0.47, 0.08}, {0.17, 0.5, 0.22}, {0.3, 0.3, 1}, {0, 1, 0.3});
  pose.headTurn = -0.25;
  // Beyond the fire, on the scale of the friends (104 tall at row 166, 90 at 152).
  const Perspective eye{62, 1};
  DrawFigure(c, PlaceFigure(pose, 160, 128, eye.HeightAt(128), 0.0, look, 16), light);
  // The fire between them: crossed logs with glowing ends, tongues of flame, sparks.
  auto logs = [](double x, double y) {
    return std::min(CapsuleDistance(x, y, {143, 156}, {176, 150}, 2.6),
                    CapsuleDistance(x, y, {146, 149}, {178, 157}, 2.4));
  };
  PaintOver(
      c, [&](double x, double y) { return Coverage(logs(x, y)); },
      [&](double x, double y) {
        double ember =
            Clamp01(1 - std::fabs(x - 160) / 14) * (0.6 + 0.4 * Fbm(x / 2, y / 2, 356, 2));
        return Mix(Hex(0x2a140a), Hex(0xff7020), ember * SmoothStep(157, 150, y));
      });
  auto flame = [](double x, double y) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      double fx = 152 + i * 4 + 3 * (HashUnit(i, 0, 357) - 0.5),
             top = 126 + 12 * HashUnit(i, 1, 357) + std::fabs(i - 2) * 4;
      double t = Clamp01((y - top) / (152 - top));
      double half = 1 + 5.5 * std::sqrt(t) * (1 - 0.6 * t * t);
      double sway = 2.5 * std::sin((152 - y) / 5 + i) * (1 - t);
      best = std::min(best, std::max(std::fabs(x - fx - sway) - half, std::max(top - y, y - 153)));
    }
    return best + 1.5 * (Fbm(x / 3, y / 5, 355, 3) - 0.5);
  };
  PaintOver(
      c, [&](double x, double y) { return Coverage(flame(x, y) * 1.5); },
      [&](double x, double y) {
        double heat = Clamp01(-flame(x, y) / 4) * SmoothStep(118, 150, y);
        return Mix(Mix(Hex(0xc02008), Hex(0xff8a20), SmoothStep(0, 0.4, heat)), Hex(0xfff4c0),
                   SmoothStep(0.45, 1, heat));
      },
      3);
  for (int i = 0; i < 8; ++i) {
    int sx = int(152 + 16 * HashUnit(i, 2, 358)), sy = int(110 + 16 * HashUnit(i, 3, 358));
    c.At(sx, sy) = Screen(c.At(sx, sy), Hex(0xffb050) * (0.5 + 0.5 * HashUnit(i, 4, 358)));
  }
  AddLight(c, 160, 140, 34, Hex(0xff9040) * 0.7);
}

void PaintTovan1(Canvas& c) {
  // Risen: the figure in a white robe on the hilltop at sunrise. The robe is set in the grey
  // ramp, so it shows alone out of the dark when the show reveals this picture unlit.
  Paint(
      c,
      [](double x, double y) {
        Rgb col = DawnSkyWithRays(x, y, 200, 112, 0.5, 311);
        double far = RidgeRow(x, 128, 8, 60, 312);
        col = BelowEdge(col, y, far, Mix(Hex(0x8a6a80), Hex(0x5a4a6a), Clamp01((y - far) / 20)));
        double hill =
            150 + std::pow((x - 120) / 120, 2) * 30 + (Fbm(x / 15, 0.1, 313, 3) - 0.5) * 4;
        col = BelowEdge(col, y, hill, Hex(0x2a2a1a) * (0.6 + 0.5 * Fbm(x / 4, y / 3, 314, 3)));
        return col;
      },
      2);
  // He stands with his arms open and low, palms to us: peace be with you. The robe is set in
  // the grey ramp, so it shows alone out of the dark when the show reveals this picture unlit.
  FigureLook look;
  look.robe = Hex(0xf4f0e8);
  look.wounds = true;
  look.seed = 11;
  Pose pose = StandingPose();
  pose.headTilt = 0.05;
  PoseBothArms(pose, {0.17, 0.65, 0.05}, {0.25, 0.57, 0.12}, {0.55, -0.3, 0.35}, {0.2, 0.2, 1});
  AddLight(c, 118, 90, 46, Hex(0xfff0d0) * 0.45);
  // The sun rises behind him on the right: a bright rim on that side, the front in the soft
  // light of the dawn sky.
  Lighting light = KeyAndRimLight({0.5, -0.3, 0.8}, Hex(0xfff0d0), Hex(0xe0d4e0), Hex(0x8a7a70),
                                  Hex(0xfff0c0) * 1.6, {1, 0.1, 0});
  DrawFigure(c, PlaceFigure(pose, 118, 153, 98, -0.35, look), light, 3, true);
}

void PaintTovan6(Canvas& c) {
  // Taken up: the figure rising into bright clouds, arms raised, rays all round.
  Paint(
      c,
      [](double x, double y) {
        Rgb col =
            Gradient({{0, Hex(0x3a5a9a)}, {0.5, Hex(0x9ab8e0)}, {1, Hex(0xe0e8f0)}}, y / 179.0);
        col = Screen(col, Hex(0xfff8e0) * (0.8 * Rays(x, y, 160, 40, 361, 26)));
        double cloud = CloudDensity(x, y * 1.4 + 40, 362, 50, 0.4);
        Rgb cloudCol = Mix(Hex(0xffffff), Hex(0x8a9ab8), Clamp01((y - 40) / 140));
        col = Mix(col, cloudCol, cloud * SmoothStep(60, 110, y + 30 * Fbm(x / 30, 1, 363, 3)));
        col = Screen(col, Hex(0xfffbe8) * (1.2 * Glow(x, y, 160, 40, 60)));
        return col;
      },
      2);
  // Rising, his arms lifted in blessing, his face turned up into the light.
  FigureLook look = MantledLook(0xf0ece4, 0xd0a860, 61);
  Pose pose = ArmsRaisedPose(0.7);
  pose.headTilt = -0.25;
  pose.hem = 0.06;
  pose.skirtWidth = 0.19;
  pose.skirtDepth = 0.14;
  for (LegPose& l : pose.legs) l.ankle.v = 0.05, l.ankle.w = -0.03;
  Lighting light = KeyAndRimLight({0.1, -0.8, -0.6}, Hex(0xf0ece0), Hex(0x6a7aa0), Hex(0x9aa0b0),
                                  Hex(0xfffbe8) * 1.2, {0, -1, 0});
  light.shadows = 0.5;
  light.contactShadow = 0;  // he stands on the air
  DrawFigure(c, PlaceFigure(pose, 160, 124, 92, 0.2, look), light);
  // Clouds close in below his feet.
  PaintOver(
      c,
      [](double x, double y) {
        return CloudDensity(x, y * 2, 364, 30, 0.45) *
               SmoothStep(108, 130, y + 10 * Fbm(x / 20, 2, 365, 3));
      },
      [](double, double y) { return Mix(Hex(0xffffff), Hex(0xa0aec8), Clamp01((y - 110) / 60)); });
}

void PaintJbig(Canvas& c) {
  // Near: his face in the first light, the sun rising before him.
  Paint(
      c,
      [](double x, double y) {
        Rgb col = DawnSkyWithRays(x, y, 196, 96, 0.6, 441);
        double hills = RidgeRow(x, 118, 10, 50, 442);
        col = BelowEdge(col, y, hills, Mix(Hex(0x7a5a6a), Hex(0x3a2a3a), (y - hills) / 60));
        return col;
      },
      2);
  // Near: his head and shoulders, turned three-quarters toward the sunrise.
  FigureLook look = MantledLook(0xe0d8cc, 0x8a2620, 231);
  // His arms open wide to the world: the greatest love of all.
  Pose pose = StandingPose();
  pose.headTilt = 0.02;
  pose.headTurn = 0.15;
  PoseBothArms(pose, {0.2, 0.74, 0.06}, {0.33, 0.73, 0.1}, {1, 0.2, 0.15}, {0.1, 0.1, 1});
  // The sun low on the right and a little behind him models the face from the side and rims
  // the right shoulder; the dawn sky fills the side toward us.
  Lighting light = KeyAndRimLight({0.85, -0.3, 0.25}, Hex(0xffd8a0), Hex(0x6a5a78), Hex(0x3a2a2a),
                                  Hex(0xfff0c0) * 1.3, {1, -0.3, 0});
  DrawFigure(c, PlaceFigure(pose, 152, 250, 232, -0.2, look), light);
}

void PaintJphoto(Canvas& c) {
  // By the lake at dawn, framed like a photograph in the top-left square, which the show zooms.
  Paint(
      c,
      [](double x, double y) {
        Rgb col = DawnSky(x, y * 1.6, 110, 90 * 1.6);
        double horizon = 86;
        double hills = RidgeRow(x, 80, 6, 40, 431);
        if (y > hills && y < horizon) col = Mix(col, Hex(0x6a5a7a), Coverage(hills - y));
        if (y >= horizon) {
          double ripple = 0.85 + 0.15 * std::sin(y * 1.8 + Fbm(x / 10, y / 2, 432, 3) * 4);
          Rgb mirror = DawnSky(x, (2 * horizon - y) * 1.6, 110, 90 * 1.6) * (0.75 * ripple);
          col = Screen(mirror, Hex(0xfff0c0) *
                                   (0.7 * Glow(x, (y - horizon) * 0.3 + horizon, 110, horizon, 20) *
                                    ripple));
        }
        double shore = 124 + (Fbm(x / 14, 0.3, 433, 3) - 0.5) * 6 - x * 0.05;
        col = BelowEdge(col, y, shore,
                        Mix(Hex(0x4a3a2a), Hex(0x1a140e), (y - shore) / 40) *
                            (0.7 + 0.4 * Fbm(x / 3, y / 2, 434, 3)));
        // Vignette to black at the square's edges, so it sits on black as a picture.
        double v = std::max(std::fabs(x - 75), std::fabs(y - 75)) / 75;
        if (x < 150 && y < 150) col = col * (1 - SmoothStep(0.82, 1.0, v));
        return col;
      },
      2);
  // He walks along the shore in the first light, seen from the side.
  FigureLook look = MantledLook(0xe0d8cc, 0x8a2620, 81);
  Pose pose = WalkingPose(0.9);
  pose.hem = 0.07;
  pose.headTilt = 0.1;
  Lighting light = KeyAndRimLight({0.5, -0.45, -0.75}, Hex(0xffe0b8), Hex(0x6a5a7a), Hex(0x4a3a2a),
                                  Hex(0xfff0c0), {1, -0.3, 0});
  DrawFigure(c, PlaceFigure(pose, 68, 136, 94, 1.45, look), light);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      double v = std::max(std::fabs(x - 74.5), std::fabs(y - 74.5)) / 75;
      c.At(x, y) = c.At(x, y) * (1 - SmoothStep(0.84, 1.0, v));
    }
}

void PaintPeople(Canvas& c) {
  // Men, women and children of every kind on the hills at evening; a man and a woman hand in
  // hand near the top left, where the zoom looks.
  Paint(
      c,
      [](double x, double y) {
        Rgb col =
            Gradient({{0, Hex(0x3a4a8a)}, {0.5, Hex(0xd08a6a)}, {0.75, Hex(0xf8d090)}}, y / 179.0);
        col = Screen(col, Hex(0xfff0c0) * (0.9 * Glow(x, y, 230, 70, 90)));
        double far = RidgeRow(x, 86, 8, 50, 151);
        double mid = RidgeRow(x, 108, 8, 70, 152);
        col = BelowEdge(col, y, far, Mix(Hex(0x8a6a7a), Hex(0x6a4a5a), Clamp01((y - far) / 40)));
        col = BelowEdge(col, y, mid,
                        Mix(Hex(0x4a5a2a), Hex(0x2a3418), Clamp01((y - mid) / 50)) *
                            (0.8 + 0.3 * Fbm(x / 4, y / 3, 153, 3)));
        return col;
      },
      2);
  // The crowd on the hills, from the farthest forward.
  Lighting light = KeyAndRimLight({0.7, -0.45, -0.55}, Hex(0xffd8a8), Hex(0x5a5a7a), Hex(0x2a3018),
                                  Hex(0xffe0a0) * 0.8, {1, -0.4, 0});
  constexpr uint32_t kRobes[] = {0x8a2a2a, 0x2a4a7a, 0x7a6a2a, 0x5a2a5a,
                                 0x2a5a4a, 0x9a6a3a, 0x5a5a5a, 0xb89870};
  struct Person {
    double x, foot, height, yaw;
    int kind;  // 0 man, 1 woman, 2 child
    uint32_t seed;
  };
  // Everyone on one scale with the couple (98 tall, feet on row 152): the crowd stands behind
  // them on the hill, smaller as it is farther.
  const Perspective eye{100, 98.0 / 52};
  std::vector<Person> people;
  for (int i = 0; i < 48; ++i) {
    double px = 10 + HashUnit(i, 1, 154) * 300;
    double depth = HashUnit(i, 2, 154);
    double ridge = RidgeRow(px, 108, 8, 70, 152);
    double foot = ridge + 3 + depth * depth * std::max(0.0, 136 - ridge - 3);
    if (px < 150 && foot > 124) continue;  // the couple's square holds only people behind them
    int kind = HashUnit(i, 3, 154) < 0.45 ? 1 : (HashUnit(i, 3, 154) < 0.85 ? 0 : 2);
    double height = eye.HeightAt(foot) * (kind == 2 ? 0.65 : (kind == 1 ? 0.93 : 1));
    people.push_back({px, foot, height, (HashUnit(i, 4, 154) - 0.5) * 2.4, kind, uint32_t(i)});
  }
  std::sort(people.begin(), people.end(),
            [](const Person& a, const Person& b) { return a.foot < b.foot; });
  for (const Person& p : people) {
    FigureLook look;
    look.robe = Hex(kRobes[p.seed % 8]);
    look.mantle = Hex(kRobes[(p.seed + 3) % 8]) * 0.85;
    look.wearsMantle = p.seed % 3 == 0;
    look.veil = p.kind == 1 && p.seed % 2 == 0;
    look.beard = p.kind == 0 && p.seed % 4 != 1;
    look.longHair = p.kind == 1;
    look.hair = p.seed % 5 == 0 ? Hex(0x6a4a2a) : Hex(0x241810);
    look.skin = Mix(Hex(0xa06a48), Hex(0xe0a880), HashUnit(int(p.seed), 5, 154));
    look.seed = 1500 + p.seed;
    Pose pose = p.seed % 4 == 2 ? WalkingPose(0.7) : StandingPose(p.seed % 2 ? 1 : -0.7);
    DrawFigure(c, PlaceFigure(pose, p.x, p.foot, p.height, p.yaw, look), light, 2);
  }
  // A man and a woman, hand in hand, in the square the show zooms into.
  FigureLook man;
  man.robe = Hex(0x7a4a2a);
  man.seed = 155;
  man.longHair = false;
  FigureLook woman;
  woman.robe = Hex(0x3a5a8a);
  woman.mantle = Hex(0xd8c8a8);
  woman.wearsMantle = true;
  woman.beard = false;
  woman.hair = Hex(0x4a2a16);
  woman.skin = Hex(0xe0a880);
  woman.seed = 156;
  // Each leans a little toward the other, the weight on the outer leg.
  Pose hisPose = StandingPose(1), herPose = StandingPose(-1);
  hisPose.headTurn = 0.5;
  herPose.headTurn = -0.5;
  Figure him = PlaceFigure(hisPose, 56, 152, 98, 0.35, man);
  Figure her = PlaceFigure(herPose, 97, 152, 91, -0.35, woman);
  Vec3 held = (him.base + her.base) * 0.5 + Vec3{0, -0.45 * 98, -6};
  PoseArm(hisPose.arms[1], {0.14, 0.62, 0.04}, LocalOf(him, held + Vec3{-2, 0, 0}),
          {0.6, -0.6, 0.3}, {0, 0, 1}, HandShape::kRelaxed);
  PoseArm(herPose.arms[0], {-0.14, 0.62, 0.04}, LocalOf(her, held + Vec3{2, 0, 0}),
          {-0.6, -0.6, 0.3}, {0, 0, 1}, HandShape::kRelaxed);
  FigureScene couple;
  couple.figures.push_back(PlaceFigure(hisPose, 56, 152, 98, 0.35, man));
  couple.figures.push_back(PlaceFigure(herPose, 97, 152, 91, -0.35, woman));
  RenderFigures(c, couple, light);
}
