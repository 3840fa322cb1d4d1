/*
 * Computes procedural pictures from hashed lattice noise, colour ramps and distances to shapes.
 * The distance functions give negative values inside a shape, zero on its edge and positive values
 * outside. Paint and PaintOver call a shader at several points within each pixel and average the
 * results, which smooths edges. The functions here keep no state of their own, so a noise value
 * depends on its arguments alone.
 */
#include "canvas.h"

#include <algorithm>

// Unsigned arithmetic wraps, so negative coordinates are fine. Changing a constant changes all the
// noise built on it.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Divides by the largest 32-bit value, so both 0 and 1 can occur.
double HashUnit(int32_t x, int32_t y, uint32_t seed) { return Hash(x, y, seed) / 4294967295.0; }

double ValueNoise(double x, double y, uint32_t seed) {
  // A plain cast would round towards zero and fold the cells on both sides of it together; floor
  // puts -0.5 in cell -1 with fraction 0.5.
  double fx = std::floor(x), fy = std::floor(y);
  int32_t ix = int32_t(fx), iy = int32_t(fy);
  double tx = x - fx, ty = y - fy;
  // Quintic fade keeps the gradient continuous, so shading from noise has no creases.
  tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  double a = HashUnit(ix, iy, seed), b = HashUnit(ix + 1, iy, seed);
  double c = HashUnit(ix, iy + 1, seed), d = HashUnit(ix + 1, iy + 1, seed);
  return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}

double Fbm(double x, double y, uint32_t seed, int octaves, double gain) {
  double sum = 0, amplitude = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise(x, y, seed + uint32_t(i) * 1013u);
    norm += amplitude;
    amplitude *= gain;
    // Rotate a little between octaves so the lattice does not line up.
    double nx = x * 1.6 + y * 1.2, ny = -x * 1.2 + y * 1.6;
    // The step above also doubles the frequency, as (1.6, 1.2) has length 2. The shift keeps the
    // origin from being a lattice corner in every octave.
    x = nx + 17.3;
    y = ny + 9.1;
  }
  // Three octaves at gain 0.5 weigh 0.5, 0.25 and 0.125; dividing by their sum, 0.875, brings the
  // result back to 0..1. At least one octave is needed.
  return sum / norm;
}

double Ridged(double x, double y, uint32_t seed, int octaves) {
  double sum = 0, amplitude = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Folds the noise so that its middle value becomes the crest: 0.5 gives 1, while 0 and 1 give
    // 0. Squaring below narrows the crest.
    double n = 1 - std::fabs(ValueNoise(x, y, seed + uint32_t(i) * 7919u) * 2 - 1);
    sum += amplitude * n * n;
    norm += amplitude;
    amplitude *= 0.5;
    double nx = x * 1.7 + y * 1.1, ny = -x * 1.1 + y * 1.7;
    x = nx + 3.7;
    y = ny + 11.9;
  }
  return sum / norm;
}

// Needs at least one stop, with positions in rising order.
Rgb Gradient(const std::vector<ColourStop>& stops, double t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      // t is past the previous stop here, so the divisor is above zero. Two stops at one position
      // make a hard step.
      double u = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      u = u * u * (3 - 2 * u);
      return Mix(stops[i - 1].colour, stops[i].colour, u);
    }
  }
  return stops.back().colour;
}

double CircleDistance(double x, double y, double cx, double cy, double r) {
  return RoundLength(x - cx, y - cy) - r;
}

double EllipseDistance(double x, double y, double cx, double cy, double rx, double ry) {
  // Scaled circle distance: exact enough for soft edges of gently squashed ellipses.
  double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

double BoxDistance(double x, double y, double x0, double y0, double x1, double y1) {
  double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
  // Negative while the point lies between the two sides on that axis. For a box from 0 to 10, the
  // point (13, 14) gives 3 and 4, so distance 5; (5, 9) gives -5 and -1, so -1.
  double dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
  double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
  return outside + std::min(std::max(dx, dy), 0.0);
}

double CapsuleDistance(double x, double y, Point a, Point b, double r) {
  double px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
  // The nearest point's place along the segment, held between its ends to round the caps. The ends
  // must differ, as this divides by the squared length.
  double h = Clamp01((px * bx + py * by) / (bx * bx + by * by));
  return std::hypot(px - bx * h, py - by * h) - r;
}

double PolygonDistance(double x, double y, const std::vector<Point>& polygon) {
  double best = 1e30;
  bool inside = false;
  size_t n = polygon.size();
  // j trails i by one and starts at the last point, so the first edge closes the polygon.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    Point a = polygon[j], b = polygon[i];
    double ex = b.x - a.x, ey = b.y - a.y, wx = x - a.x, wy = y - a.y;
    double h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    double dx = wx - ex * h, dy = wy - ey * h;
    best = std::min(best, dx * dx + dy * dy);
    // Each edge crossed to the right of the point flips the side. Counting only one end of an edge
    // as above y keeps a shared corner from counting twice, and skips level edges, where ey is 0.
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / ey) inside = !inside;
  }
  double d = std::sqrt(best);
  return inside ? -d : d;
}

void Paint(Canvas& canvas, const Shader& shader, int samples) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      Rgb sum;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx)
          sum = sum + shader(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
      canvas.At(x, y) = sum * (1.0 / (samples * samples));
    }
  }
}

void PaintOver(Canvas& canvas, const std::function<double(double, double)>& mask,
               const Shader& shader, int samples) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      Rgb sum;
      double alpha = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          double px = x + (sx + 0.5) / samples, py = y + (sy + 0.5) / samples;
          double a = mask(px, py);
          if (a > 0) {
            // Weighted by coverage here, so the blend below must not multiply the colour by alpha
            // again. With 2 samples a side and two of the four points fully covered, the pixel
            // keeps half its old colour.
            sum = sum + shader(px, py) * a;
            alpha += a;
          }
        }
      if (alpha <= 0) continue;
      double n = samples * samples;
      Rgb& p = canvas.At(x, y);
      p = p * (1 - alpha / n) + sum * (1.0 / n);
    }
  }
}
