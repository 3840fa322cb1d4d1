/*
 * Gives the shapes of crosses, timbers, trees and props built from spheres. The flat shapes and
 * the timbers are plain functions that answer for one point with a distance, a coverage or a light
 * factor. The sphere models live in a depth buffer: sweeps and single spheres all pass through
 * Stamp, which is where samples are written. PaintOnto then reads the buffer back, asking for the
 * normal and the occlusion of each covered sample, both of which rest on the depth that Surface
 * reports. Finish all stamping before painting, since only what is in the buffer by then is drawn.
 */
#include "props.h"

#include <algorithm>
#include <cmath>

// The smaller of two box distances is their union. With a thickness of 10 the upright is 10
// columns wide and the beam 9 rows high.
double CrossOutline(const CrossShape& c, double x, double y) {
  double upright = BoxDistance(x, y, c.x - c.thickness / 2, c.top, c.x + c.thickness / 2, c.foot);
  double beam = BoxDistance(x, y, c.x - c.halfArm, c.beamRow - c.thickness * 0.45, c.x + c.halfArm,
                            c.beamRow + c.thickness * 0.45);
  return std::min(upright, beam);
}

// Measures in the timber's own axes. The ends must differ and side must not run along the timber,
// or there is no direction to normalise.
double BeamDistance(const Beam& beam, Vec3 p) {
  Vec3 axis = beam.b - beam.a;
  double len = Length(axis);
  Vec3 ax = axis * (1 / len);
  // Removes the part of side that runs along the timber, so callers need only give a rough
  // direction.
  Vec3 side = Normalise(beam.side - ax * Dot(beam.side, ax));
  Vec3 up = Cross(ax, side);
  Vec3 q = p - (beam.a + beam.b) * 0.5;
  double x = std::fabs(Dot(q, ax)) - len / 2, y = std::fabs(Dot(q, side)) - beam.halfWidth,
         z = std::fabs(Dot(q, up)) - beam.halfDepth;
  double outside = Length(Vec3{std::max(x, 0.0), std::max(y, 0.0), std::max(z, 0.0)});
  // Outside the box the first term counts and inside it the second, which is negative. Taking off
  // 0.4 swells the timber by that much and rounds its edges: a point 3 units off a face gets 2.6.
  return outside + std::min(std::max({x, y, z}), 0.0) - 0.4;
}

std::vector<Beam> CrossBeams(const CrossShape& c, double z, double turn) {
  // Pixels across become world units through WorldX; the timbers are square in section, and
  // the arms are as long on screen as the shape says, however the cross is turned.
  Vec3 across{std::cos(turn), 0, std::sin(turn)}, toward{std::sin(turn), 0, -std::cos(turn)};
  double x = WorldX(c.x), half = c.thickness / 2 / kPixelAspect;
  // Turning shortens the arms on screen, so they are lengthened to match, by about 6% at 0.35
  // radians. The turn must stay well short of a quarter turn, where the cosine reaches 0.
  double arm = c.halfArm / kPixelAspect / std::cos(turn);
  // Two half-depths make 2 halves, so a shift of 1.9 sinks the crossbeam slightly into the upright
  // and leaves no gap.
  Vec3 crossing = Vec3{x, c.beamRow, z} + toward * (half * 1.9);
  return {{{x, c.foot, z}, {x, c.top, z}, across, half, half},
          {crossing - across * arm, crossing + across * arm, {0, 1, 0}, c.thickness * 0.45, half}};
}

double WoodGrain(double x, double y, uint32_t seed) {
  // The noise changes much more slowly down the picture than across it, so the grain runs in long
  // upright streaks.
  double n = Fbm(x * 0.6, y * 0.08, seed, 4);
  return 0.75 + 0.35 * (0.5 + 0.5 * std::sin(x * 1.7 + n * 9));
}

double TreeCoverage(double x, double y, double baseX, double baseY, double size, uint32_t seed) {
  // The trunk flares toward the ground: at size 100 its radius is 5 from 30 rows above the base
  // upward and 8 at the base.
  double trunk = CapsuleDistance(x, y, {baseX, baseY}, {baseX + size * 0.08, baseY - size * 0.55},
                                 size * 0.05 * (1 + 0.6 * Clamp01((y - baseY + size * 0.3) / (size * 0.3))));
  double cx = baseX + size * 0.05, cy = baseY - size * 0.72;
  double r = RoundLength((x - cx) / 1.35, (y - cy));
  double ragged = Fbm(x / (size * 0.12), y / (size * 0.12), seed, 5);
  double canopy = r - size * (0.28 + 0.3 * ragged);
  // The noise that sets the canopy's radius also opens gaps in it: no leaves where it is below
  // 0.2, full cover from 0.3.
  return std::max(Coverage(trunk), Coverage(canopy * 1.5) * SmoothStep(0.32, 0.42, ragged + 0.12));
}

// The buffer is sized from width and height, so those two must stay declared before it in the
// struct.
Sculpt::Sculpt(int samplesPerPixel, double join)
    : samples(samplesPerPixel),
      width(kPictureWidth * samplesPerPixel),
      height(kPictureHeight * samplesPerPixel),
      smoothJoin(join),
      buffer(size_t(width) * height, SculptSample{kEmpty, {0, 0, 1}, -1, 0, 0, -1, kEmpty}) {}

void Sculpt::Stamp(Vec3 centre, double radius, int part, double along, double bulge, int group) {
  if (radius <= 0) return;
  double k = samples;
  // Clipped to the buffer, so a sphere wholly off the picture leaves an empty range and writes
  // nothing.
  int x0 = std::max(0, int(std::floor(ColumnOf(centre.x - radius) * k)));
  int x1 = std::min(width - 1, int(std::ceil(ColumnOf(centre.x + radius) * k)));
  int y0 = std::max(0, int(std::floor((centre.y - radius) * k)));
  int y1 = std::min(height - 1, int(std::ceil((centre.y + radius) * k)));
  for (int sy = y0; sy <= y1; ++sy)
    for (int sx = x0; sx <= x1; ++sx) {
      double dx = WorldX((sx + 0.5) / k) - centre.x, dy = (sy + 0.5) / k - centre.y;
      double rr = radius * radius - dx * dx - dy * dy;
      if (rr < 0) continue;
      double dz = std::sqrt(rr);
      double z = centre.z + dz * bulge;
      SculptSample& s = buffer[size_t(sy) * width + sx];
      // The normal of the (possibly flattened) sphere: z scaled back by the bulge.
      Vec3 normal = NormaliseOrFacing({dx, dy, dz / std::max(bulge, 0.05)});
      if (smoothJoin > 0) {
        // A smooth maximum (log of a sum of exponentials) over the sweeps that reach the
        // sample, each by its nearest sphere; the sum is kept relative to the largest depth
        // so that it cannot overflow. Each sphere's share fades out toward its rim, so the
        // merged surface has no step where a part ends.
        double fade = SmoothStep(0, 0.35, rr / (radius * radius));
        // A fade of 0 has to be skipped because its logarithm is minus infinity.
        if (fade <= 0) continue;
        z += smoothJoin * std::log(fade);
        if (s.z == kEmpty) {
          s = {z, normal, part, along, 1, group, z};
          continue;
        }
        // Within a group only the nearest sphere counts, so its earlier share is taken out before
        // the new one goes in. Just the last group is remembered per sample, so stamp the sweeps
        // of one group in succession.
        if (group == s.group) {
          if (z <= s.groupZ) continue;
          s.blend = std::max(0.0, s.blend - std::exp((s.groupZ - s.z) / smoothJoin));
        }
        s.group = group, s.groupZ = z;
        if (z > s.z) {
          // The sum is relative to the largest depth, so a new largest rescales the old sum and
          // enters as 1 itself.
          s.blend = s.blend * std::exp((s.z - z) / smoothJoin) + 1;
          s.z = z, s.normal = normal, s.part = part, s.along = along;
        } else {
          s.blend += std::exp((z - s.z) / smoothJoin);
        }
        continue;
      }
      // Without smooth joins a tie keeps the sphere stamped first.
      if (z <= s.z) continue;
      s = {z, normal, part, along, 1, group, z};
    }
}

void Sculpt::Sweep(Vec3 a, Vec3 b, double ra, double rb, int part, double alongA, double alongB,
                   double bulge, double step, int group) {
  Vec3 d = b - a;
  double length = std::sqrt(d.x * d.x + d.y * d.y);
  // The length ignores z, so a sweep straight toward the viewer gets only its two end spheres. At
  // the default step a length of 2.1 gives 11 intervals and 12 spheres; at least one interval
  // keeps the division by n valid.
  int n = std::max(1, int(std::ceil(length / step)));
  if (group < 0) group = NewGroup();
  for (int i = 0; i <= n; ++i) {
    double t = double(i) / n;
    Stamp(a + d * t, Mix(ra, rb, t), part, Mix(alongA, alongB, t), bulge, group);
  }
}

const SculptSample* Sculpt::At(int sx, int sy) const {
  if (sx < 0 || sy < 0 || sx >= width || sy >= height) return nullptr;
  const SculptSample& s = buffer[size_t(sy) * width + sx];
  return s.z == kEmpty ? nullptr : &s;
}

Vec3 Sculpt::NormalAt(int sx, int sy) const {
  const SculptSample* here = At(sx, sy);
  if (!here) return {0, 0, 1};
  if (smoothJoin <= 0) return here->normal;
  double l = Surface(sx - 1, sy), r = Surface(sx + 1, sy), u = Surface(sx, sy - 1),
         d = Surface(sx, sy + 1);
  // At the outline the slope cannot be measured across; the part's own normal serves.
  if (l == kEmpty || r == kEmpty || u == kEmpty || d == kEmpty) return here->normal;
  // The neighbours are two samples apart, so the difference is scaled to a slope per unit. With 4
  // samples per pixel, a rise of 0.5 between the rows above and below gives 0.5 * 4 / 2 = 1, a
  // slope of 45 degrees.
  double gx = (r - l) * samples * kPixelAspect / 2, gy = (d - u) * samples / 2;
  return NormaliseOrFacing({-gx, -gy, 1});
}

double Sculpt::Surface(int sx, int sy) const {
  const SculptSample* s = At(sx, sy);
  if (!s) return kEmpty;
  // Two bodies meeting at equal depth have a blend of 2, which lifts the surface by 0.69 times
  // smoothJoin.
  return smoothJoin > 0 ? s->z + smoothJoin * std::log(s->blend) : s->z;
}

double Sculpt::Occlusion(int sx, int sy, double reach) const {
  double here = Surface(sx, sy);
  if (here == kEmpty) return 0;
  static constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                            {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  double sum = 0;
  for (const auto& dir : kDirections) {
    // Diagonals are shortened so that all eight looks reach equally far: a reach of 1.5 at 4
    // samples is 6 samples straight, or 4 each way on a diagonal.
    double scale = reach * samples / std::hypot(dir[0], dir[1]);
    double there =
        Surface(sx + int(std::lround(dir[0] * scale)), sy + int(std::lround(dir[1] * scale)));
    // A neighbour starts to count when it is 0.3 reach nearer and counts fully at 2.3 reach. Empty
    // ones add nothing but still share in the division by 8, so outlines stay open.
    if (there != kEmpty) sum += Clamp01((there - here - 0.3 * reach) / (2 * reach));
  }
  return sum / 8;
}

void Sculpt::PaintOnto(Canvas& canvas, const SampleShader& shade, double occlusionReach) const {
  double n = double(samples) * samples;
  for (int y = 0; y < canvas.height && y * samples < height; ++y)
    for (int x = 0; x < canvas.width && x * samples < width; ++x) {
      Rgb sum;
      int covered = 0;
      for (int j = 0; j < samples; ++j)
        for (int i = 0; i < samples; ++i) {
          int sx = x * samples + i, sy = y * samples + j;
          const SculptSample* s = At(sx, sy);
          if (!s) continue;
          ++covered;
          SculptSample sample = *s;
          sample.normal = NormalAt(sx, sy);
          sum = sum + shade((sx + 0.5) / samples, (sy + 0.5) / samples, sample,
                            Occlusion(sx, sy, occlusionReach));
        }
      if (covered == 0) continue;
      Rgb& p = canvas.At(x, y);
      // The sum holds covered samples only, so dividing by all of them already weights it: with 4
      // of 16 covered, the canvas keeps 0.75 and the model adds a quarter of its mean shade.
      p = p * (1 - covered / n) + sum * (1.0 / n);
    }
}
