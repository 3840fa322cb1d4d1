// True-colour drawing surface and the shading helpers the pictures are painted with.
// Everything is plain double arithmetic without library calls whose results vary, so the
// same source gives the same bytes on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

struct Rgb {
  double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 179;
// A 4:3 monitor shows the 320 x 200 screen with pixels 1.2 times as tall as wide, so whatever
// should look round is drawn this much wider than tall.
inline constexpr double kPixelAspect = 1.2;

// A picture being painted: colour in 0..1 per component, plus an optional grey-ramp layer.
// grey < 0 means "quantise the colour"; grey 0 is colour 0 (black or see-through) and grey in
// (0, 15] is a level of the fixed grey ramp, for ink that must read under any palette.
struct Canvas {
  int width = kPictureWidth;
  int height = kPictureHeight;
  std::vector<Rgb> pixels;
  std::vector<double> grey;
  Canvas(int w = kPictureWidth, int h = kPictureHeight)
      : width(w), height(h), pixels(size_t(w) * h), grey(size_t(w) * h, -1.0) {}
  Rgb& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  double& GreyAt(int x, int y) { return grey[size_t(y) * width + x]; }
};

// Scalar helpers.

inline double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline Rgb Mix(Rgb a, Rgb b, double t) { return a + (b - a) * t; }
inline double SmoothStep(double e0, double e1, double v) {
  double t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline Rgb Hex(uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}
inline double Luma(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
// Screen blend of a light on a colour: brightens without clipping harshly.
inline Rgb Screen(Rgb base, Rgb light) {
  return {1 - (1 - base.r) * (1 - Clamp01(light.r)), 1 - (1 - base.g) * (1 - Clamp01(light.g)),
          1 - (1 - base.b) * (1 - Clamp01(light.b))};
}

// Noise.

uint32_t Hash(int32_t x, int32_t y, uint32_t seed);
double HashUnit(int32_t x, int32_t y, uint32_t seed);  // 0..1
double ValueNoise(double x, double y, uint32_t seed);   // 0..1, smooth
double Fbm(double x, double y, uint32_t seed, int octaves, double gain = 0.5);  // about 0..1
double Ridged(double x, double y, uint32_t seed, int octaves);  // sharp crests, 0..1

// Colour ramps.

struct ColourStop {
  double at;
  Rgb colour;
};
Rgb Gradient(const std::vector<ColourStop>& stops, double t);

// Shapes as signed distances (negative inside), in pixels.

struct Point {
  double x, y;
};
// How far (dx, dy) pixels reach as a viewer sees it, in rows: across counts 1 / kPixelAspect.
inline double RoundLength(double dx, double dy) { return std::hypot(dx / kPixelAspect, dy); }
// The modellers build in world units, square on screen: world x is the picture's columns drawn
// together about the centre by kPixelAspect, and y is the rows.
inline double WorldX(double column) {
  return kPictureWidth / 2.0 + (column - kPictureWidth / 2.0) / kPixelAspect;
}
inline double ColumnOf(double worldX) {
  return kPictureWidth / 2.0 + (worldX - kPictureWidth / 2.0) * kPixelAspect;
}
// A circle as it looks on screen: r rows tall, r * kPixelAspect pixels wide.
double CircleDistance(double x, double y, double cx, double cy, double r);
double EllipseDistance(double x, double y, double cx, double cy, double rx, double ry);
double BoxDistance(double x, double y, double x0, double y0, double x1, double y1);
double CapsuleDistance(double x, double y, Point a, Point b, double r);
double PolygonDistance(double x, double y, const std::vector<Point>& polygon);
// The union of two distances with a fillet about k wide where they meet.
inline double SmoothUnion(double a, double b, double k) {
  double h = Clamp01(0.5 + 0.5 * (b - a) / k);
  return Mix(b, a, h) - k * h * (1 - h);
}
// Coverage of an edge at distance d with a one-pixel soft edge.
inline double Coverage(double d) { return Clamp01(0.5 - d); }

// Painting.

using Shader = std::function<Rgb(double x, double y)>;
// Paints every pixel with the average of samples x samples evaluations of the shader.
void Paint(Canvas& canvas, const Shader& shader, int samples = 1);
// Paints over the existing pixels with alpha from `mask` (0..1).
void PaintOver(Canvas& canvas, const std::function<double(double, double)>& mask,
               const Shader& shader, int samples = 2);
