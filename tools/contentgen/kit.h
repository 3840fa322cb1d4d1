// The painting kit the pictures share: skies, clouds, stars, planets, light, land, water and
// lettering. Figures are modelled in figure.h, crosses and props in props.h.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

// Sky and light.

// Cloud density 0..1 at a point: soft cumulus-like masses above `cover` (0..1, higher = fewer).
double CloudDensity(double x, double y, uint32_t seed, double scale, double cover);
// A star field: brightness 0..1 of the star at a pixel (most pixels none).
double StarAt(int x, int y, uint32_t seed, double density);
// Radial glow falloff: 1 at the centre, about 0 at `radius` and beyond.
double Glow(double x, double y, double cx, double cy, double radius);
// Light rays from a centre: 0..1, stronger near the centre, `count` soft spokes.
double Rays(double x, double y, double cx, double cy, uint32_t seed, double count);
// A dawn sky: violet above, warm toward the horizon, lit clouds and a glow at the sun.
Rgb DawnSky(double x, double y, double sunX, double sunY);

// Planets.

struct Planet {
  double cx, cy, radius;
  double lightX, lightY, lightZ;  // direction to the light, need not be normalised
  uint32_t seed;
  int kind;  // 0 earth, 1 banded gas giant, 2 moon (rocky, grey), 3 red desert world
  Rgb atmosphere;
  double tilt = 0;  // radians the surface is turned about the horizontal axis (toward the viewer)
};
// Colour and coverage (alpha) of a planet at a point; alpha 0 outside it (the halo excluded).
double PlanetAlpha(const Planet& planet, double x, double y);
Rgb PlanetColour(const Planet& planet, double x, double y);
// Thin atmosphere halo around a planet, 0..1.
double PlanetHalo(const Planet& planet, double x, double y);

// Land and water.

// Height (a row) of a ridge line at column x: base row plus fbm hills of the given amplitude.
double RidgeRow(double x, double baseRow, double amplitude, double scale, uint32_t seed);
// The colour below an edge row (a ridge, a shore, the ground): `fill` laid over `col` with a
// one-pixel soft edge where y is past the edge, else `col` as it is.
Rgb BelowEdge(Rgb col, double y, double edge, Rgb fill);

// Verse lettering.

// Sets lettering into the canvas's grey layer: light letters with a dark halo, centred on
// (centreX, each line's centre row), lines spaced by lineGap.
void SetLettering(Canvas& canvas, const std::string& font, int size, const std::vector<std::string>& lines,
                  double centreX, double firstCentreY, double lineGap, double brightness = 15);
