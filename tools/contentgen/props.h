// The modeller for crosses and props. A cross is one CrossShape, drawn as two squared timbers in
// a scene of figures (lit and shadowed with them) or, small and flat, as its outline. Other
// solid props (the crown of thorns, the hands held up) are unions of spheres: branches, thorns
// and fingers are swept spheres, drawn through a depth buffer at several samples per pixel, so
// that where two parts meet the nearer surface wins and each sample knows its normal.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "canvas.h"
#include "vec3.h"

// A Latin cross standing upright: its column (a picture column), the rows of its top, its foot
// and the middle of its crossbeam, the crossbeam's half-length and the timbers' thickness, all
// in pixels as seen on screen.
struct CrossShape {
  double x, top, foot, beamRow, halfArm, thickness;
};

// Signed distance to the cross's outline on the picture (negative inside), for a cross too small
// or too flat to model: a glyph, a silhouette on the far hills.
double CrossOutline(const CrossShape& cross, double x, double y);

// A squared timber from a to b, with half its width across `side` and half its depth, in world
// units (see WorldX).
struct Beam {
  Vec3 a, b, side;
  double halfWidth, halfDepth;
};
double BeamDistance(const Beam& beam, Vec3 p);
// The cross's two timbers at depth z, turned `turn` radians about the upright (positive shows
// the right-hand side faces), the crossbeam fixed on the upright's front.
std::vector<Beam> CrossBeams(const CrossShape& cross, double z = 0, double turn = 0.35);

// Rough wood texture light factor, around 1.
double WoodGrain(double x, double y, uint32_t seed);
// An olive-like tree: coverage 0..1 (trunk and a ragged canopy).
double TreeCoverage(double x, double y, double baseX, double baseY, double size, uint32_t seed);

// World space: x right (the picture's columns through WorldX), y down in rows, z toward the viewer.
struct SculptSample {
  double z;
  Vec3 normal;
  int part;       // which part of the model the sample belongs to
  double along;   // where along that part (0..1), for shading that changes along a branch
  double blend;   // with smooth joins: the sum that widens the surface where parts meet
  int group;      // with smooth joins: the last sphere or sweep that reached the sample,
  double groupZ;  // and its depth there, so that one sweep's spheres count once
};

struct Sculpt {
  // A model over the whole picture, `samples` x `samples` depth samples per pixel. With
  // `smoothJoin` > 0, parts that meet at about the same depth merge into one surface with a
  // fillet about that many pixels wide (flesh); with 0 the nearer simply wins (twigs, wood).
  explicit Sculpt(int samples = 4, double smoothJoin = 0);

  // A sphere at (x, y, z); its front bulges toward the viewer by `bulge` times the radius (1
  // for a round body, less for a flattened one such as a palm).
  void Sphere(Vec3 centre, double radius, int part, double along = 0, double bulge = 1) {
    Stamp(centre, radius, part, along, bulge, nextGroup++);
  }
  // Spheres swept from a to b, the radius going from ra to rb, one every `step` pixels. Sweeps
  // given the same `group` (from NewGroup) form one body, which smooth joins do not swell
  // where they meet; by default each sweep is a body of its own.
  void Sweep(Vec3 a, Vec3 b, double ra, double rb, int part, double alongA = 0, double alongB = 1,
             double bulge = 1, double step = 0.2, int group = -1);
  int NewGroup() { return nextGroup++; }

  // The nearest sample at sample position (sx, sy), or nullptr where the model is empty.
  const SculptSample* At(int sx, int sy) const;
  // How much nearer than this sample the model is around it (0 open, up to 1 in a deep crease),
  // looked at `reach` pixels away in eight directions.
  double Occlusion(int sx, int sy, double reach) const;

  // Paints the model over the canvas: each pixel takes the mean shade of its covered samples,
  // blended by how many of its samples are covered.
  using SampleShader =
      std::function<Rgb(double x, double y, const SculptSample& s, double occlusion)>;
  void PaintOnto(Canvas& canvas, const SampleShader& shade, double occlusionReach = 1.5) const;

  // The depth of the surface at a sample, kEmpty where the model is empty.
  double Surface(int sx, int sy) const;
  // The surface's normal at a sample: the parts' own normal, or with smooth joins the slope of
  // the merged surface.
  Vec3 NormalAt(int sx, int sy) const;

  void Stamp(Vec3 centre, double radius, int part, double along, double bulge, int group);

  int samples, width, height;  // samples per pixel along each axis; the buffer's size
  double smoothJoin;
  int nextGroup = 0;
  std::vector<SculptSample> buffer;  // z = kEmpty where nothing is
  static constexpr double kEmpty = -1e30;
};
