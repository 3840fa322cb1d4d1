#include "figure.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

enum Material { kSkin, kHair, kRobe, kMantle, kEye, kFoot, kWood, kLip, kNail, kNone };

struct Hit {
  double d = 1e9;
  int material = kNone;
  int figure = -1;
};

double SmoothMin(double a, double b, double k) {
  return k <= 0 ? std::min(a, b) : SmoothUnion(a, b, k);
}
double SmoothMax(double a, double b, double k) { return -SmoothMin(-a, -b, k); }

double Sphere(Vec3 p, Vec3 c, double r) { return Length(p - c) - r; }

// A capsule whose radius runs from ra at a to rb at b (a close bound, good enough to march).
double Cone(Vec3 p, Vec3 a, Vec3 b, double ra, double rb) {
  Vec3 pa = p - a, ba = b - a;
  double h = Clamp01(Dot(pa, ba) / (Dot(ba, ba) + 1e-12));
  return Length(pa - ba * h) - Mix(ra, rb, h);
}

// Ellipsoid in a frame given by three unit axes; the bound of a squashed sphere.
double Ellipsoid(Vec3 p, Vec3 c, Vec3 ax, Vec3 ay, Vec3 az, Vec3 r) {
  Vec3 q = p - c;
  Vec3 l{Dot(q, ax) / r.x, Dot(q, ay) / r.y, Dot(q, az) / r.z};
  Vec3 l2{l.x / r.x, l.y / r.y, l.z / r.z};
  double k0 = Length(l), k1 = Length(l2);
  if (k1 < 1e-12) return -std::min({r.x, r.y, r.z});
  return k0 * (k0 - 1) / k1;
}

void Take(Hit& best, double d, int material, int figure) {
  if (d < best.d) best = {d, material, figure};
}

struct HeadFrame {
  Vec3 c, l, u, f;
  double s;
  Vec3 At(double a, double b, double fw) const {
    return c + l * (a * s) + u * (b * s) + f * (fw * s);
  }
};

HeadFrame FrameOf(const Figure& fig) {
  return {fig.head, fig.headLeft, fig.headUp, fig.headForward, fig.headSize};
}

// The head: skull, face with brow, nose and cheeks, the eyes in their sockets, hair (or a head
// cloth) and a beard. Head units: s from crown to chin, eye line at 0.
void HeadDistance(const Figure& fig, int index, Vec3 p, Hit& best) {
  HeadFrame h = FrameOf(fig);
  double s = h.s;
  double bound = Length(p - h.c) - 1.25 * s;
  if (bound > best.d) {
    Take(best, bound, kNone, -1);
    return;
  }
  Vec3 q = p - h.c;
  double a = Dot(q, h.l) / s, b = Dot(q, h.u) / s, f = Dot(q, h.f) / s;
  Vec3 hl = h.l, hu = h.u, hf = h.f;
  double skull = Ellipsoid(p, h.At(0, 0.08, -0.06), hl, hu, hf, Vec3{0.33, 0.42, 0.42} * s);
  double face = Ellipsoid(p, h.At(0, -0.17, 0.1), hl, hu, hf, Vec3{0.25, 0.33, 0.28} * s);
  double skin = SmoothMin(skull, face, 0.08 * s);
  double brow = Cone(p, h.At(-0.16, 0.08, 0.3), h.At(0.16, 0.08, 0.3), 0.055 * s, 0.055 * s);
  skin = SmoothMin(skin, brow, 0.05 * s);
  double nose = Cone(p, h.At(0, 0.05, 0.36), h.At(0, -0.16, 0.45), 0.035 * s, 0.055 * s);
  skin = SmoothMin(skin, nose, 0.035 * s);
  for (int side = -1; side <= 1; side += 2) {
    double cheek = Sphere(p, h.At(0.16 * side, -0.08, 0.2), 0.11 * s);
    skin = SmoothMin(skin, cheek, 0.05 * s);
    double nostril = Sphere(p, h.At(0.045 * side, -0.17, 0.4), 0.035 * s);
    skin = SmoothMin(skin, nostril, 0.02 * s);
    double socket = Sphere(p, h.At(0.125 * side, 0.0, 0.37), 0.07 * s);
    skin = SmoothMax(skin, -socket, 0.03 * s);
    double ear =
        Ellipsoid(p, h.At(0.32 * side, -0.02, -0.08), hl, hu, hf, Vec3{0.05, 0.12, 0.08} * s);
    skin = SmoothMin(skin, ear, 0.03 * s);
    // Lids over the eyeball, so the eye shows as an almond, not a ball.
    double upperLid =
        Ellipsoid(p, h.At(0.125 * side, 0.045, 0.292), hl, hu, hf, Vec3{0.072, 0.036, 0.055} * s);
    double lowerLid =
        Ellipsoid(p, h.At(0.125 * side, -0.058, 0.288), hl, hu, hf, Vec3{0.068, 0.022, 0.05} * s);
    skin = std::min(skin, std::min(upperLid, lowerLid));
  }
  double neck = Cone(p, h.At(0, -0.25, -0.1), fig.neck, 0.15 * s, 0.17 * s);
  skin = SmoothMin(skin, neck, 0.06 * s);
  Take(best, skin, kSkin, index);
  for (int side = -1; side <= 1; side += 2) {
    double eye = Sphere(p, h.At(0.125 * side, 0.0, 0.29), 0.055 * s);
    Take(best, eye, kEye, index);
    double eyebrow =
        Cone(p, h.At(0.04 * side, 0.1, 0.37), h.At(0.2 * side, 0.085, 0.31), 0.02 * s, 0.016 * s);
    Take(best, eyebrow, kHair, index);
  }
  Take(best, Ellipsoid(p, h.At(0, -0.33, 0.335), hl, hu, hf, Vec3{0.075, 0.03, 0.04} * s), kLip,
       index);

  // Hair or head cloth: a shell over the skull that leaves the face open, parted in the middle,
  // falling behind the neck to the shoulders and framing the cheeks.
  const FigureLook& look = fig.look;
  double grow = look.veil ? 0.08 : 0.045;
  double shell = Ellipsoid(p, h.At(0, 0.1, -0.08), hl, hu, hf,
                           Vec3{0.33 + grow, 0.42 + grow, 0.42 + grow} * s);
  double hairline = 0.33 - 1.6 * a * a;
  double faceOpen = std::max(-0.02 + 0.12 * b - f, b - hairline) * s;  // negative over the face
  if (look.veil) faceOpen = std::max(0.02 - f, b - 0.24) * s;
  double hair = SmoothMax(shell, -faceOpen, 0.03 * s);
  if (!look.veil)
    hair += 0.02 * s * Clamp01(1 - std::fabs(a) / 0.05) * SmoothStep(0.0, 0.2, f + 0.1) *
            SmoothStep(0.2, 0.4, b);
  if (look.longHair || look.veil) {
    double fall = look.veil ? 0.42 : 0.3;
    double back = Cone(p, h.At(0, 0.05, -0.2), h.At(0, -0.75, -0.3), 0.3 * s, fall * s);
    back = std::max(back, (f - (look.veil ? 0.1 : -0.08)) * s);
    hair = SmoothMin(hair, back, 0.06 * s);
    for (int side = -1; side <= 1; side += 2) {
      double lock = Cone(p, h.At(0.3 * side, 0.12, -0.08),
                         h.At((look.veil ? 0.38 : 0.31) * side, -0.62, -0.2), 0.08 * s,
                         (look.veil ? 0.14 : 0.09) * s);
      hair = SmoothMin(hair, lock, 0.05 * s);
    }
  }
  int hairMaterial = look.veil ? kMantle : kHair;
  Take(best, hair, hairMaterial, index);
  if (look.beard) {
    double jaw = Ellipsoid(p, h.At(0, -0.25, 0.1), hl, hu, hf, Vec3{0.28, 0.32, 0.3} * s);
    double below =
        (b + 0.14 + 0.3 * std::max(0.0, f - 0.12)) * s;  // under the cheeks and the mouth
    double beard = SmoothMax(jaw, below, 0.04 * s);
    double chin = Ellipsoid(p, h.At(0, -0.52, 0.2), hl, hu, hf, Vec3{0.15, 0.14, 0.13} * s);
    beard = SmoothMin(beard, chin, 0.06 * s);
    // The moustache falls from under the nose round the corners of the mouth.
    for (int side = -1; side <= 1; side += 2)
      beard = SmoothMin(beard,
                        Cone(p, h.At(0.01 * side, -0.24, 0.42), h.At(0.12 * side, -0.34, 0.32),
                             0.035 * s, 0.03 * s),
                        0.03 * s);
    // The lower lip shows between moustache and beard.
    double mouth = Ellipsoid(p, h.At(0, -0.35, 0.37), hl, hu, hf, Vec3{0.07, 0.028, 0.08} * s);
    if (s >= 20) beard = SmoothMax(beard, -mouth, 0.01 * s);  // too small to read below that
    Take(best, beard, kHair, index);
  }
}

// One hand: palm, four fingers and the thumb, open, relaxed or closed round a grip.
// Hands a little larger than life, as a painter draws them, so the fingers read.
constexpr double kHandScale = 1.15;

// Turns direction v toward `toward` (both unit, at right angles) by angle radians.
Vec3 Bend(Vec3 v, Vec3 toward, double angle) {
  return Normalise(v * std::cos(angle) + toward * std::sin(angle));
}

void HandDistance(const Figure& fig, int index, int side, Vec3 p, Hit& best) {
  const Figure::Arm& arm = fig.arms[side];
  double h = fig.height * kHandScale;
  Vec3 d = arm.handDir, n = arm.palm;
  Vec3 sx = Cross(d, n);
  Vec3 centre = arm.wrist + d * (0.05 * h);
  double bound = Length(p - centre) - 0.09 * h;
  if (bound > best.d) {
    Take(best, bound, kNone, -1);
    return;
  }
  double minR = 0.5;  // keep fingers at least a pixel thick at the show's scale
  double palm = Ellipsoid(p, arm.wrist + d * (0.028 * h), sx, d, n,
                          Vec3{0.024 * h, 0.032 * h, std::max(0.011 * h, minR)});
  double handD = palm;
  double thumbSide = side == 0 ? -1 : 1;
  // Each finger bends at its three joints toward the palm, more as the hand closes; the joints
  // stand a little proud, so the knuckles read.
  const double curl = arm.hand == HandShape::kOpen ? 0.08 : (arm.hand == HandShape::kRelaxed ? 0.42 : 1.2);
  constexpr double kFingerOffsets[4] = {-0.016, -0.0055, 0.0055, 0.016};
  constexpr double kFingerLengths[4] = {0.038, 0.045, 0.043, 0.033};
  constexpr double kBones[3] = {0.46, 0.3, 0.24};
  bool onNail = false;
  for (int i = 0; i < 4; ++i) {
    double off = kFingerOffsets[i] * thumbSide * -1;
    Vec3 joint = arm.wrist + d * (0.052 * h) + sx * (off * h);
    double r = std::max(0.0058 * h, minR), tipR = std::max(0.0045 * h, minR * 0.9);
    Vec3 dir = arm.hand == HandShape::kOpen ? Normalise(d + sx * (off * 9)) : d;
    double bend = curl;
    if (arm.hand == HandShape::kPoint) bend = i == 0 ? 0.05 : 1.25;
    double finger = 1e9;
    for (int b = 0; b < 3; ++b) {
      dir = Bend(dir, Normalise(n - dir * Dot(n, dir)), bend * (b == 0 ? 0.7 : 1.0));
      double len = kFingerLengths[i] * h * kBones[b];
      double r1 = Mix(r, tipR, (b + 1) / 3.0);
      Vec3 next = joint + dir * len;
      double bone = Cone(p, joint, next, Mix(r, tipR, b / 3.0), r1);
      finger = std::min(finger, SmoothMin(bone, Sphere(p, joint, Mix(r, tipR, b / 3.0) * 1.1), 0.002 * h));
      if (b == 2 && bone < 0.004 * h) {
        // The nail on the back of the last bone, from a third of the way out almost to the tip.
        Vec3 q = p - joint;
        double t = Dot(q, dir) / len;
        Vec3 across = q - dir * Dot(q, dir);
        onNail = onNail || (t > 0.3 && t < 0.97 && Dot(across, n) < -0.55 * Length(across));
      }
      joint = next;
    }
    handD = SmoothMin(handD, finger, 0.004 * h);
  }
  // The thumb: two bones from its root low on the palm, bent in as the hand closes.
  Vec3 thumbBase = arm.wrist + d * (0.016 * h) + sx * (thumbSide * 0.012 * h) + n * (0.004 * h);
  Vec3 thumbDir = Normalise(d * 0.85 + sx * (thumbSide * 0.5) + n * 0.3);
  if (arm.hand == HandShape::kGrip || arm.hand == HandShape::kPoint)
    thumbDir = Normalise(d * 0.6 + n * 0.8);
  double thumbR = std::max(0.008 * h, minR), thumbTipR = std::max(0.0055 * h, minR);
  Vec3 thumbJoint = thumbBase + thumbDir * (0.024 * h);
  Vec3 thumbTip = thumbJoint + Bend(thumbDir, Normalise(d - thumbDir * Dot(d, thumbDir)), 0.35 + curl * 0.5) * (0.02 * h);
  double thumb = SmoothMin(Cone(p, thumbBase, thumbJoint, thumbR, thumbR * 0.85),
                           Cone(p, thumbJoint, thumbTip, thumbR * 0.85, thumbTipR), 0.003 * h);
  handD = SmoothMin(handD, thumb, 0.009 * h);
  // The wrist, so the hand joins the sleeve.
  handD = SmoothMin(
      handD, Cone(p, arm.wrist - d * (0.02 * h), arm.wrist + d * (0.01 * h), 0.016 * h, 0.017 * h),
      0.008 * h);
  // Nails only show on hands large enough for them to be more than a speck.
  Take(best, handD, onNail && h > 200 ? kNail : kSkin, index);
}

// Folds of cloth: ridges around the skirt's axis, deeper and wider toward the hem.
double Folds(const Figure& fig, Vec3 p, Vec3 axis, double depth) {
  Vec3 q = p - axis;
  double u = Dot(q, fig.left), w = Dot(q, fig.forward);
  double angle = std::atan2(w, u);
  // The wobble is sampled round a circle, so the folds meet up behind without a seam.
  double wobble = ValueNoise(std::cos(angle) * 1.4 + 7,
                             std::sin(angle) * 1.4 + p.y / (fig.height * 0.12), fig.look.seed + 5) *
                  3;
  double ridge =
      std::sin(angle * 9 + wobble) * 0.65 + std::sin(angle * 17 + wobble * 1.7 + 1.3) * 0.15;
  return ridge * depth;
}

void BodyDistance(const Figure& fig, int index, Vec3 p, Hit& best) {
  double h = fig.height;
  double bound = Cone(p, fig.neck, fig.base + Vec3{0, -0.05 * h, 0}, 0.32 * h, 0.32 * h);
  if (bound > best.d) {
    Take(best, bound, kNone, -1);
    return;
  }
  // Torso: an elliptical column from the neck to the waist, shallower front to back.
  auto squash = [&](Vec3 v, double k) {
    return v + fig.forward * (Dot(v - fig.base, fig.forward) * (k - 1));
  };
  constexpr double kSquash = 1.35;  // the torso is this much shallower than it is wide
  Vec3 ps = squash(p, kSquash);
  Vec3 chestTop = fig.neck + (fig.chest - fig.neck) * 0.45;
  double torso = Cone(ps, squash(chestTop, kSquash), squash(fig.chest, kSquash), 0.07 * h * kSquash,
                      0.078 * h * kSquash) /
                 kSquash;
  torso = SmoothMin(torso,
                    Cone(ps, squash(fig.chest, kSquash), squash(fig.waist, kSquash),
                         0.078 * h * kSquash, 0.074 * h * kSquash) /
                        kSquash,
                    0.03 * h);
  // Shoulders sloping down from the collar; the collar round the neck.
  for (const Figure::Arm& arm : fig.arms)
    torso = SmoothMin(
        torso, Cone(p, fig.neck + (fig.chest - fig.neck) * 0.2, arm.shoulder, 0.033 * h, 0.038 * h),
        0.035 * h);
  // The collar sits low round the neck, so the neck shows between it and the chin.
  torso = SmoothMin(torso, Cone(p, fig.neck + (chestTop - fig.neck) * 0.45, chestTop, 0.042 * h, 0.06 * h),
                    0.02 * h);

  // Skirt: from the waist to the hem, an ellipse that widens and follows the feet.
  double waistY = fig.waist.y, hemY = fig.base.y - fig.hem * h;
  Vec3 feet = (fig.legs[0].ankle + fig.legs[1].ankle) * 0.5;
  double t = Clamp01((p.y - waistY) / std::max(1.0, hemY - waistY));
  Vec3 axis = fig.waist + (Vec3{feet.x, hemY, feet.z} - fig.waist) * t;
  Vec3 q = p - axis;
  double ru = Mix(0.095, fig.skirtWidth, t) * h, rw = Mix(0.075, fig.skirtDepth, t) * h;
  double eu = Dot(q, fig.left) / ru, ew = Dot(q, fig.forward) / rw;
  double skirt = (std::sqrt(eu * eu + ew * ew) - 1) * std::min(ru, rw) * 0.85;
  skirt = std::max({skirt, waistY - p.y - 0.02 * h, p.y - hemY});
  double foldDepth = 0.012 * h * SmoothStep(0.0, 0.6, t);
  if (skirt - foldDepth < std::min(best.d, torso) + 0.06 * h)
    skirt -= Folds(fig, p, axis, foldDepth);
  double robe = SmoothMin(torso, skirt, 0.035 * h);
  if (fig.robeOverLegs)
    for (const Figure::Leg& leg : fig.legs) {
      Vec3 above = leg.ankle + Vec3{0, -0.02 * h, 0};
      double thigh = Cone(p, leg.hip, leg.knee, 0.08 * h, 0.065 * h);
      double shin = Cone(p, leg.knee, above, 0.065 * h, 0.06 * h);
      double cover = std::min(thigh, shin);
      cover = std::max(cover, p.y - hemY);
      robe = SmoothMin(robe, cover, 0.05 * h);
    }
  // The mantle: a cloak over the back and the left shoulder, across the chest to the right hip,
  // its lower edge a little above the robe's hem.
  int robeMaterial = kRobe;
  if (fig.look.wearsMantle) {
    Vec3 rel = p - fig.base;
    double u = Dot(rel, fig.left) / h, v = -rel.y / h, w = Dot(rel, fig.forward) / h;
    double waistV = -(fig.waist.y - fig.base.y) / h;
    // The edge across the chest sags in a shallow curve and ripples with the cloth.
    double across = -0.18 * (v - (waistV + 0.27)) + 0.32 * (u - 0.07) - 0.25 * u * u +
                    0.003 * std::sin(v * 50 + u * 20);
    double back =
        -(w - Dot(fig.waist - fig.base, fig.forward) / h) - 0.01 + 0.12 * (waistV + 0.3 - v);
    double lower = v - (fig.hem + 0.09 + 0.025 * std::sin(u * 45 + w * 30));
    double region = std::min(std::max(across, back), lower);
    // A rolled edge stands a little proud of the robe, the mantle's cloth over it.
    robe -= 0.006 * h * SmoothStep(-0.01, 0.015, region) +
            0.004 * h * std::exp(-region * region / 0.00012);
    if (region > 0) robeMaterial = kMantle;
  }
  Take(best, robe, robeMaterial, index);

  // Sleeves, widening toward the cuff; the left one is the mantle's when there is one.
  for (int side = 0; side < 2; ++side) {
    const Figure::Arm& arm = fig.arms[side];
    Vec3 cuff = arm.wrist - arm.handDir * (0.012 * h);
    double upper = Cone(p, arm.shoulder, arm.elbow, 0.03 * h, 0.027 * h);
    double lower = Cone(p, arm.elbow, cuff, 0.027 * h, 0.037 * h);
    // The wide sleeve hangs below the forearm as far as the arm is raised from hanging.
    Vec3 forearm = Normalise(cuff - arm.elbow);
    double hang = 0.03 * h * Clamp01(1 - std::fabs(forearm.y));
    if (hang > 0.002 * h)
      lower = SmoothMin(
          lower,
          Cone(p, arm.elbow + Vec3{0, 0.01 * h, 0}, cuff + Vec3{0, hang, 0}, 0.023 * h, 0.03 * h),
          0.02 * h);
    double sleeve = SmoothMin(upper, lower, 0.02 * h);
    // Folds wind round the sleeve, bunched at the elbow.
    if (sleeve < best.d + 0.01 * h) {
      Vec3 q = p - arm.elbow;
      double along = Dot(q, forearm);
      Vec3 ring = q - forearm * along;
      Vec3 b1 = Normalise(Cross(forearm, Vec3{0.3, -1, 0.2}));
      double around = std::atan2(Dot(ring, Cross(forearm, b1)), Dot(ring, b1));
      double bunch = 0.6 + 0.4 * std::exp(-along * along / (0.003 * h * h));
      sleeve -= 0.0035 * h * bunch * std::sin(along / (0.018 * h) + around + side * 1.7);
    }
    int material = side == 1 && fig.look.wearsMantle ? kMantle : kRobe;
    double joined = SmoothMin(robe, sleeve, 0.025 * h);
    Take(best, joined, sleeve < robe ? material : robeMaterial, index);
  }

  // Lower legs and feet below the hem.
  for (const Figure::Leg& leg : fig.legs) {
    double shin = Cone(p, leg.knee, leg.ankle, 0.04 * h, 0.03 * h);
    shin = std::max(shin, hemY - 0.01 * h - p.y);
    Vec3 toe = leg.ankle + fig.forward * (0.1 * h) +
               Vec3{0, std::min(0.03 * h, fig.base.y - leg.ankle.y - 0.012 * h), 0};
    double foot = Cone(p, leg.ankle + fig.forward * (-0.015 * h), toe, 0.024 * h, 0.015 * h);
    foot = SmoothMin(foot, shin, 0.015 * h);
    Take(best, foot, fig.look.bareFeet ? kSkin : kFoot, index);
  }
}

Hit SceneDistance(const FigureScene& scene, Vec3 p) {
  Hit best;
  for (size_t i = 0; i < scene.figures.size(); ++i) {
    const Figure& f = scene.figures[i];
    BodyDistance(f, int(i), p, best);
    HeadDistance(f, int(i), p, best);
    HandDistance(f, int(i), 0, p, best);
    HandDistance(f, int(i), 1, p, best);
  }
  for (const Beam& b : scene.beams) Take(best, BeamDistance(b, p), kWood, -1);
  return best;
}

Vec3 SceneNormal(const FigureScene& scene, Vec3 p) {
  constexpr double kStep = 0.2;
  Vec3 k1{1, -1, -1}, k2{-1, -1, 1}, k3{-1, 1, -1}, k4{1, 1, 1};
  Vec3 n =
      k1 * SceneDistance(scene, p + k1 * kStep).d + k2 * SceneDistance(scene, p + k2 * kStep).d +
      k3 * SceneDistance(scene, p + k3 * kStep).d + k4 * SceneDistance(scene, p + k4 * kStep).d;
  return Normalise(n);
}

Rgb Albedo(const FigureScene& scene, const Lighting& light, const Hit& hit, Vec3 p, Vec3 n) {
  if (hit.material == kWood) {
    // Grain along the timber: fine streaks and a few darker knots.
    const Beam* along = &scene.beams.front();
    double bestD = 1e9;
    for (const Beam& b : scene.beams) {
      double d = BeamDistance(b, p);
      if (d < bestD) bestD = d, along = &b;
    }
    Vec3 ax = Normalise(along->b - along->a);
    double s = Dot(p - along->a, ax);
    Vec3 rest = p - along->a - ax * s;
    double across = rest.x * 0.7 + rest.y * 0.5 + rest.z * 0.6;
    double grain = 0.8 + 0.25 * std::sin(across * 2.3 + 3 * Fbm(s / 14, across / 3, 77, 3));
    return light.wood * grain * (0.9 + 0.2 * Fbm(s / 5, across, 78, 3));
  }
  const Figure& f = scene.figures[size_t(hit.figure)];
  const FigureLook& look = f.look;
  switch (hit.material) {
    case kSkin: {
      Rgb skin = look.skin * (0.95 + 0.1 * ValueNoise(p.x / 3, p.y / 3, look.seed));
      if (look.wounds)
        for (const Figure::Arm& arm : f.arms) {
          double h = f.height * kHandScale;
          // The nail went through: a mark in the palm and one on the back of the hand.
          for (double face : {0.011, -0.011}) {
            Vec3 mark = arm.wrist + arm.handDir * (0.03 * h) + arm.palm * (face * h);
            double r = Length(p - mark) / std::max(0.6, 0.009 * h);
            skin = Mix(skin, Mix(Hex(0x4a0c0a), Hex(0x8a3a2a), Clamp01(r - 0.6)), Clamp01(1.5 - r));
          }
        }
      return skin;
    }
    case kHair: {
      // Strands run down from the parting and the chin.
      HeadFrame h = FrameOf(f);
      Vec3 q = p - h.c;
      double a = Dot(q, h.l) / h.s, b = Dot(q, h.u) / h.s, fw = Dot(q, h.f) / h.s;
      double across = std::atan2(a, fw + 0.6) * 9 + Fbm(a * 3, b * 3, look.seed + 4, 2) * 2;
      double strands = ValueNoise(across * 2.2, b * 2.5, look.seed + 1);
      return look.hair * (0.7 + 0.6 * strands);
    }
    case kRobe:
      return look.robe * (0.94 + 0.1 * Fbm(p.x / 6, p.y / 10, look.seed + 2, 3));
    case kMantle:
      return look.mantle * (0.92 + 0.14 * Fbm(p.x / 6, p.y / 10, look.seed + 3, 3));
    case kFoot:
      return Hex(0x4a3020);
    case kNail:
      return Mix(look.skin, Hex(0xf4dcd0), 0.6);
    case kLip:
      return Mix(look.skin, Hex(0x8a3a30), 0.45);
    case kEye: {
      if (f.headSize < 24) return Hex(0x1a100c);
      // Large heads: white of the eye with a dark iris looking the way the head does.
      HeadFrame h = FrameOf(f);
      double side = Dot(p - h.c, h.l) > 0 ? 1 : -1;
      Vec3 centre = h.At(0.125 * side, 0.0, 0.3);
      Vec3 look3 = Normalise(h.f + h.l * (-0.12 * side));
      double facing = Dot(Normalise(p - centre), look3);
      // A broad iris and a white in the lids' shade, so the eyes do not stare.
      if (facing > 0.93) return Hex(0x0a0604);
      if (facing > 0.7) return Hex(0x3a2214);
      return Hex(0x8a7c70);
    }
    default:
      return Hex(0xff00ff);
  }
  (void)n;
}

double SoftShadow(const FigureScene& scene, Vec3 p, Vec3 dir, double maxT) {
  double res = 1, t = 0.8;
  for (int i = 0; i < 16 && t < maxT; ++i) {
    double d = SceneDistance(scene, p + dir * t).d;
    if (d < 0.05) return 0;
    res = std::min(res, 5 * d / t);
    t += std::max(0.6, d);
  }
  return Clamp01(res);
}

double Occlusion(const FigureScene& scene, Vec3 p, Vec3 n, double scale) {
  double occ = 0, weight = 1;
  for (int i = 1; i <= 4; ++i) {
    double dist = scale * i;
    double d = SceneDistance(scene, p + n * dist).d;
    occ += (dist - d) / scale * weight;
    weight *= 0.55;
  }
  return Clamp01(1 - 0.22 * occ);
}

Rgb Shade(const FigureScene& scene, const Lighting& light, const Hit& hit, Vec3 p, double size) {
  Vec3 n = SceneNormal(scene, p);
  Rgb albedo = Albedo(scene, light, hit, p, n);
  Vec3 l = Normalise(light.toLight);
  double reach = size * 0.8, falloff = 1;
  if (light.pointRange > 0) {
    Vec3 toPoint = light.pointAt - p;
    reach = Length(toPoint);
    l = toPoint * (1 / (reach + 1e-9));
    falloff = 1 / (1 + (reach / light.pointRange) * (reach / light.pointRange));
  }
  double lambert = Dot(n, l);
  bool cloth = hit.material == kRobe || hit.material == kMantle;
  double wrap = cloth ? 0.2 : (hit.material == kSkin || hit.material == kLip ? 0.12 : 0);
  double diffuse = Clamp01((lambert + wrap) / (1 + wrap));
  double shadow = 1;
  diffuse *= falloff;
  if (diffuse > 0.02)
    shadow =
        1 - light.shadows * (1 - SoftShadow(scene, p + n * 0.5, l, std::min(reach, size * 0.8)));
  double ao = Occlusion(scene, p, n, std::max(0.4, size * 0.012));
  Rgb ambient =
      light.sky * (0.55 + 0.45 * Clamp01(-n.y)) + light.ground * (0.5 + 0.5 * Clamp01(n.y));
  Rgb col = albedo * (ambient * ao + light.key * (diffuse * shadow));
  // Rim light on the silhouette's edges facing the back light.
  double edge = 1 - Clamp01(-n.z);
  double rx = light.rimFrom.x, ry = light.rimFrom.y, rl = std::hypot(rx, ry) + 1e-9;
  double nl = std::hypot(n.x, n.y) + 1e-9;
  double toward = Clamp01((n.x * rx + n.y * ry) / rl / nl);
  double rim = edge * edge * edge * (cloth ? edge * 0.6 : 1.1);
  col = col + light.rim * (rim * toward);
  // A little sheen on skin and hair.
  Vec3 half = Normalise(l + Vec3{0, 0, -1});
  double gloss = std::pow(Clamp01(Dot(n, half)), hit.material == kSkin ? 18.0 : 30.0);
  if (hit.material == kSkin || hit.material == kHair || hit.material == kEye ||
      hit.material == kNail)
    col = col + light.key * (gloss * 0.18 * shadow * falloff);
  return col;
}

}  // namespace

Vec3 FigurePoint(const Figure& f, LocalPoint p) {
  return f.base + f.left * (p.u * f.height) + Vec3{0, -p.v * f.height, 0} +
         f.forward * (p.w * f.height);
}

LocalPoint LocalOf(const Figure& f, Vec3 world) {
  Vec3 rel = world - f.base;
  return {Dot(rel, f.left) / f.height, -rel.y / f.height, Dot(rel, f.forward) / f.height};
}

namespace {
Vec3 FigureDirection(const Figure& f, LocalPoint p) {
  return Normalise(f.left * p.u + Vec3{0, -p.v, 0} + f.forward * p.w);
}
}  // namespace

Figure PlaceFigure(const Pose& pose, double x, double footY, double height, double yaw,
                   const FigureLook& look, double z) {
  Figure f;
  f.height = height;
  f.base = {WorldX(x), footY, z};
  f.forward = {std::sin(yaw), 0, -std::cos(yaw)};
  f.left = {std::cos(yaw), 0, std::sin(yaw)};
  // The head sits a little above the pose's point, so a neck shows between chin and collar.
  f.head = FigurePoint(f, {pose.head.u, pose.head.v + 0.012, pose.head.w});
  double hy = yaw + pose.headTurn, t = pose.headTilt;
  f.headForward = {std::sin(hy) * std::cos(t), std::sin(t), -std::cos(hy) * std::cos(t)};
  f.headLeft = {std::cos(hy), 0, std::sin(hy)};
  f.headUp = Cross(f.headForward, f.headLeft);
  f.headSize = 0.132 * height;
  f.neck = FigurePoint(f, pose.neck);
  f.chest = FigurePoint(f, pose.chest);
  f.waist = FigurePoint(f, pose.waist);
  for (int side = 0; side < 2; ++side) {
    const ArmPose& a = pose.arms[side];
    Figure::Arm& arm = f.arms[side];
    arm.shoulder = FigurePoint(f, a.shoulder);
    arm.elbow = FigurePoint(f, a.elbow);
    arm.wrist = FigurePoint(f, a.wrist);
    arm.handDir = FigureDirection(f, a.handDir);
    Vec3 palm = FigureDirection(f, a.palm);
    arm.palm = Normalise(palm - arm.handDir * Dot(palm, arm.handDir));
    arm.hand = a.hand;
    f.legs[side] = {FigurePoint(f, pose.legs[side].hip), FigurePoint(f, pose.legs[side].knee),
                    FigurePoint(f, pose.legs[side].ankle)};
  }
  f.hem = pose.hem;
  f.skirtWidth = pose.skirtWidth;
  f.skirtDepth = pose.skirtDepth;
  f.robeOverLegs = pose.robeOverLegs;
  f.look = look;
  return f;
}

LocalPoint OnSide(LocalPoint left, int side) {
  double s = side == 0 ? -1 : 1;
  return {left.u == 0 ? left.u : left.u * s, left.v, left.w};
}

void PoseArm(ArmPose& arm, LocalPoint elbow, LocalPoint wrist, LocalPoint handDir, LocalPoint palm,
             HandShape hand) {
  arm.elbow = elbow;
  arm.wrist = wrist;
  arm.handDir = handDir;
  arm.palm = palm;
  arm.hand = hand;
}

void PoseBothArms(Pose& pose, LocalPoint elbow, LocalPoint wrist, LocalPoint handDir,
                  LocalPoint palm, HandShape hand) {
  for (int side = 0; side < 2; ++side)
    PoseArm(pose.arms[side], OnSide(elbow, side), OnSide(wrist, side), OnSide(handDir, side),
            OnSide(palm, side), hand);
}

namespace {

// Places both shoulders and both legs alike: given for the left side, mirrored for the right.
void PlaceShouldersAndLegs(Pose& p, LocalPoint shoulder, LegPose leg) {
  for (int side = 0; side < 2; ++side) {
    p.arms[side].shoulder = OnSide(shoulder, side);
    p.legs[side] = {OnSide(leg.hip, side), OnSide(leg.knee, side), OnSide(leg.ankle, side)};
  }
}

// Sets the trunk's points, from the head down to the waist.
void PlaceTrunk(Pose& p, LocalPoint head, LocalPoint neck, LocalPoint chest, LocalPoint waist) {
  p.head = head;
  p.neck = neck;
  p.chest = chest;
  p.waist = waist;
}

// A skirt that follows the legs, its hem at the given height.
void SkirtOverLegs(Pose& p, double hem, double width, double depth) {
  p.hem = hem;
  p.skirtWidth = width;
  p.skirtDepth = depth;
  p.robeOverLegs = true;
}

}  // namespace

Pose StandingPose(double weight) {
  Pose p;
  PlaceShouldersAndLegs(p, {0.094, 0.79, 0},
                        {{0.055, 0.5, 0}, {0.055, 0.28, 0.01}, {0.06, 0.045, 0}});
  PoseBothArms(p, {0.14, 0.63, -0.01}, {0.13, 0.47, 0.03}, {0.05, -1, 0.15}, {-1, 0, 0},
               HandShape::kRelaxed);
  // u runs toward the left hand, so weight on the right leg moves the hip to negative u.
  double w = std::clamp(weight, -1.0, 1.0);
  p.waist.u = -0.014 * w;
  p.chest.u = -0.004 * w;
  p.head.u = 0.004 * w;
  p.arms[0].shoulder.v -= 0.008 * w;
  p.arms[1].shoulder.v += 0.008 * w;
  for (int side = 0; side < 2; ++side) {
    LegPose& leg = p.legs[side];
    leg.hip.u -= 0.014 * w;
    // The free leg: the knee forward and in, the heel a little raised.
    bool free = (side == 1) == (w > 0);
    double k = std::fabs(w) * (free ? 1 : 0);
    leg.knee.w += 0.035 * k;
    leg.knee.u += (side == 1 ? -0.012 : 0.012) * k;
    leg.ankle.v += 0.015 * k;
    leg.ankle.w += 0.02 * k;
  }
  p.robeOverLegs = false;
  return p;
}

Pose WalkingPose(double stride) {
  Pose p = StandingPose();
  p.head = {0, 0.92, 0.03};
  p.neck = {0, 0.83, 0.015};
  p.chest = {0, 0.72, 0.01};
  p.legs[0] = {{-0.05, 0.5, 0.0}, {-0.05, 0.28, 0.09 * stride}, {-0.055, 0.045, 0.17 * stride}};
  p.legs[1] = {{0.05, 0.5, 0.0},
               {0.05, 0.27, -0.05 * stride},
               {0.055, 0.06 + 0.03 * stride, -0.16 * stride}};
  p.arms[0].elbow = {-0.14, 0.63, -0.06 * stride};
  p.arms[0].wrist = {-0.13, 0.48, -0.1 * stride};
  p.arms[1].elbow = {0.14, 0.63, 0.05 * stride};
  p.arms[1].wrist = {0.12, 0.49, 0.13 * stride};
  p.arms[1].handDir = {0.0, -1, 0.4 * stride};
  p.skirtDepth = 0.11 + 0.1 * stride;
  p.robeOverLegs = true;
  return p;
}

Pose KneelingPrayerPose() {
  Pose p;
  PlaceTrunk(p, {0, 0.745, 0.05}, {0, 0.655, 0.03}, {0, 0.55, 0.02}, {0, 0.38, 0});
  p.headTilt = -0.35;
  PlaceShouldersAndLegs(p, {0.095, 0.625, 0.02},
                        {{0.06, 0.33, 0.0}, {0.065, 0.04, 0.09}, {0.06, 0.035, -0.19}});
  PoseBothArms(p, {0.1, 0.49, 0.1}, {0.012, 0.56, 0.19}, {0, 1, 0.35}, {-1, 0, 0});
  SkirtOverLegs(p, 0.0, 0.15, 0.2);
  return p;
}

Pose SittingPose() {
  Pose p;
  PlaceTrunk(p, {0, 0.575, 0.06}, {0, 0.49, 0.035}, {0, 0.39, 0.02}, {0, 0.22, 0});
  PlaceShouldersAndLegs(p, {0.092, 0.47, 0.02},
                        {{0.06, 0.1, 0.0}, {0.08, 0.24, 0.2}, {0.06, 0.04, 0.3}});
  PoseBothArms(p, {0.12, 0.33, 0.1}, {0.09, 0.34, 0.25}, {0.1, 0.3, 1}, {0, 0, 1});
  SkirtOverLegs(p, 0.0, 0.16, 0.16);
  return p;
}

Pose ArmsRaisedPose(double spread) {
  Pose p = StandingPose();
  p.headTilt = -0.3;
  PoseBothArms(p, {0.17 + 0.06 * spread, 0.9, 0.02},
               {0.2 + 0.13 * spread, 1.0 + 0.02 * (1 - spread), 0.04}, {0.35 * spread, 1, 0.05},
               {0, 0, 1});
  return p;
}

Pose HealingPose() {
  Pose p = StandingPose();
  p.head = {0, 0.925, 0.02};
  p.headTilt = 0.3;
  PoseArm(p.arms[0], {-0.13, 0.7, 0.14}, {-0.1, 0.66, 0.3}, {0.05, -0.3, 1}, {0, -1, 0.2},
          HandShape::kOpen);
  return p;
}

Pose CarryingPose() {
  Pose p = WalkingPose(0.9);
  PlaceTrunk(p, {0, 0.87, 0.17}, {0, 0.8, 0.12}, {0, 0.7, 0.07}, {0, 0.54, 0.02});
  p.headTilt = 0.25;
  p.arms[0].shoulder = {-0.1, 0.79, 0.1};
  PoseArm(p.arms[0], {-0.17, 0.72, 0.2}, {-0.12, 0.83, 0.22}, {0.2, 0.6, 0.6}, {1, 0, 0},
          HandShape::kGrip);
  p.arms[1].shoulder = {0.1, 0.79, 0.1};
  PoseArm(p.arms[1], {0.12, 0.66, 0.2}, {0.02, 0.74, 0.3}, {-0.4, 0.6, 0.6}, {-1, 0, 0},
          HandShape::kGrip);
  return p;
}

namespace {

// A soft shadow on the ground round a figure's feet, longer and further out on the side away
// from the light, darkest right under the feet.
void ContactShadow(Canvas& canvas, const Figure& f, const Lighting& light) {
  double strength = light.contactShadow;
  if (strength <= 0) return;
  Vec3 feet = (f.legs[0].ankle + f.legs[1].ankle) * 0.5;
  Vec3 away = light.pointRange > 0 ? feet - light.pointAt : light.toLight * -1.0;
  double across = away.x / (std::hypot(away.x, away.z) + 1e-9);
  double cx = ColumnOf(feet.x) + across * 0.08 * f.height * kPixelAspect, cy = f.base.y;
  double rx = (0.16 + 0.08 * std::fabs(across)) * f.height * kPixelAspect,
         ry = 0.03 * f.height + 1;
  int x0 = std::max(0, int(cx - rx * 1.5)), x1 = std::min(canvas.width - 1, int(cx + rx * 1.5));
  int y0 = std::max(0, int(cy - ry * 2)), y1 = std::min(canvas.height - 1, int(cy + ry * 2));
  double footX = ColumnOf(feet.x), footRx = 0.08 * f.height * kPixelAspect;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      double k = Clamp01(1 - std::sqrt(dx * dx + dy * dy));
      // The occlusion right where the feet stand, tight and dark.
      double ux = (x + 0.5 - footX) / footRx, uy = (y + 0.5 - cy) / (0.5 * ry + 0.5);
      double contact = Clamp01(1 - std::sqrt(ux * ux + uy * uy));
      double dark = std::max(k * k * (3 - 2 * k) * 0.75, contact * contact * (3 - 2 * contact));
      canvas.At(x, y) = canvas.At(x, y) * (1 - strength * dark);
    }
}

}  // namespace

Silhouette SilhouetteAt(const FigureScene& scene, int column, int row, Vec3 rimFrom) {
  Silhouette s;
  double rl = std::hypot(rimFrom.x, rimFrom.y) + 1e-9;
  for (int k = 0; k < 4; ++k) {
    Vec3 p{WorldX(column + 0.25 + 0.5 * (k & 1)), row + 0.25 + 0.5 * (k >> 1), -400};
    for (int i = 0; i < 200 && p.z < 400; ++i) {
      double d = SceneDistance(scene, p).d;
      if (d < 0.05) {
        Vec3 n = SceneNormal(scene, p);
        double nl = std::hypot(n.x, n.y) + 1e-9;
        s.coverage += 0.25;
        s.rim += 0.25 * Clamp01((n.x * rimFrom.x + n.y * rimFrom.y) / (nl * rl)) * (1 - std::fabs(n.z));
        break;
      }
      p.z += std::max(0.05, d * 0.8);
    }
  }
  return s;
}

void RenderFigures(Canvas& canvas, const FigureScene& scene, const Lighting& light, int samples,
                   bool clothInGreyRamp) {
  if (scene.figures.empty() && scene.beams.empty()) return;
  for (const Figure& f : scene.figures) ContactShadow(canvas, f, light);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9, z0 = 1e9, z1 = -1e9, size = 0;
  auto grow = [&](Vec3 v, double r) {
    x0 = std::min(x0, v.x - r), x1 = std::max(x1, v.x + r);
    y0 = std::min(y0, v.y - r), y1 = std::max(y1, v.y + r);
    z0 = std::min(z0, v.z - r), z1 = std::max(z1, v.z + r);
  };
  for (const Figure& f : scene.figures) {
    double r = 0.25 * f.height;
    size = std::max(size, f.height);
    for (Vec3 v : {f.head, f.base, f.chest, f.waist}) grow(v, r);
    for (const Figure::Arm& a : f.arms)
      for (Vec3 v : {a.shoulder, a.elbow, a.wrist}) grow(v, 0.15 * f.height);
    for (const Figure::Leg& l : f.legs) grow(l.ankle, 0.2 * f.height);
  }
  for (const Beam& b : scene.beams) {
    double r = std::max(b.halfWidth, b.halfDepth) * 1.5 + 2;
    grow(b.a, r), grow(b.b, r);
    size = std::max(size, Length(b.b - b.a));
  }
  int ix0 = std::max(0, int(std::floor(ColumnOf(x0)))),
      ix1 = std::min(canvas.width - 1, int(std::ceil(ColumnOf(x1))));
  int iy0 = std::max(0, int(std::floor(y0))), iy1 = std::min(canvas.height - 1, int(std::ceil(y1)));
  // March one ray; returns the hit (material kNone for a miss) and the closest approach.
  auto march = [&](double px, double py, Vec3& at, double& closest) {
    Vec3 p{WorldX(px), py, z0};
    closest = 1e9;
    for (int i = 0; i < 160 && p.z < z1; ++i) {
      Hit hit = SceneDistance(scene, p);
      closest = std::min(closest, hit.d);
      if (hit.d < 0.05) {
        at = p;
        return hit;
      }
      p.z += std::max(0.05, hit.d * 0.8);
    }
    return Hit{};
  };
  // Rows are shared out among a few threads; every pixel is computed alone, so the result does
  // not depend on how they are shared.
  auto renderRows = [&](int firstRow, int step) {
    std::vector<Hit> hits(size_t(samples * samples));
    std::vector<Vec3> points(hits.size());
    std::vector<Rgb> colours(hits.size());
    for (int y = iy0 + firstRow; y <= iy1; y += step)
      for (int x = ix0; x <= ix1; ++x) {
        // A pixel whose centre ray passes well clear of everything is empty.
        Vec3 at;
        double closest;
        march(x + 0.5, y + 0.5, at, closest);
        if (closest > 1.0) continue;
        // Four rays first: a pixel inside one surface is shaded once; edges get the full grid.
        Rgb sum;
        int count = 0;
        Hit quad[4];
        Vec3 quadAt[4];
        bool same = true;
        for (int k = 0; k < 4; ++k) {
          quad[k] = march(x + 0.25 + 0.5 * (k & 1), y + 0.25 + 0.5 * (k >> 1), quadAt[k], closest);
          same = same && quad[k].material != kNone && quad[k].material == quad[0].material &&
                 quad[k].figure == quad[0].figure;
        }
        auto isCloth = [](const Hit& h) { return h.material == kRobe || h.material == kMantle; };
        // Cloth over at least half the pixel goes into the grey ramp at its brightness.
        auto toGrey = [&](int cloth, int total) {
          if (clothInGreyRamp && cloth * 2 >= total)
            canvas.GreyAt(x, y) = std::clamp(15 * Luma(canvas.At(x, y)), 1.0, 15.0);
        };
        if (same || samples <= 2) {
          if (!same) {
            for (int k = 0; k < 4; ++k)
              if (quad[k].material != kNone) {
                sum = sum + Shade(scene, light, quad[k], quadAt[k], size) * 0.25;
                ++count;
              }
            Rgb& dst = canvas.At(x, y);
            dst = dst * (1 - count / 4.0) + sum;
            toGrey(int(isCloth(quad[0])) + isCloth(quad[1]) + isCloth(quad[2]) + isCloth(quad[3]),
                   4);
            continue;
          }
          canvas.At(x, y) = Shade(scene, light, quad[0], quadAt[0], size);
          toGrey(isCloth(quad[0]) ? 1 : 0, 1);
          continue;
        }
        for (int sy = 0; sy < samples; ++sy)
          for (int sx = 0; sx < samples; ++sx) {
            size_t k = size_t(sy * samples + sx);
            hits[k] = march(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples, points[k], closest);
            if (hits[k].material == kNone) continue;
            // Shade each surface once per pixel; the samples only measure how much of it is seen.
            size_t first = k;
            for (size_t j = 0; j < k; ++j)
              if (hits[j].material == hits[k].material && hits[j].figure == hits[k].figure) {
                first = j;
                break;
              }
            colours[k] =
                first == k ? Shade(scene, light, hits[k], points[k], size) : colours[first];
            sum = sum + colours[k];
            ++count;
          }
        if (count == 0) continue;
        double n = samples * samples;
        Rgb& dst = canvas.At(x, y);
        dst = dst * (1 - count / n) + sum * (1.0 / n);
        int cloth = 0;
        for (const Hit& h : hits) cloth += isCloth(h);
        toGrey(cloth, samples * samples);
      }
  };
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  for (int t = 1; t < kThreads; ++t) threads.emplace_back(renderRows, t, kThreads);
  renderRows(0, kThreads);
  for (std::thread& t : threads) t.join();
}

void DrawFigure(Canvas& canvas, const Figure& f, const Lighting& light, int samples,
                bool clothInGreyRamp) {
  FigureScene one;
  one.figures.push_back(f);
  RenderFigures(canvas, one, light, samples, clothInGreyRamp);
}
