// A small 3D vector kit shared by the figure renderer and the sculpted props.
#pragma once

#include <cmath>

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// The unit vector along a; a tiny bias keeps a zero vector finite (it stays zero).
inline Vec3 Normalise(Vec3 a) { return a * (1.0 / (Length(a) + 1e-12)); }
// The unit vector along a, or the one toward the viewer where a is zero.
inline Vec3 NormaliseOrFacing(Vec3 a) {
  double l = Length(a);
  return l > 0 ? a * (1 / l) : Vec3{0, 0, 1};
}
