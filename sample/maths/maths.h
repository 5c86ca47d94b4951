// Vectors, transforms and the elementary functions. Freestanding: the title and the tools that make
// its files share this, and so agree on every result.
//
// Space is right-handed and measured in metres, with y up. Things face along their negative z axis.
#pragma once

#include <stdint.h>

namespace sample {

inline constexpr float kPi = 3.14159265f;

constexpr float Radians(float degrees) { return degrees * (kPi / 180); }

template <typename T>
constexpr T Min(T a, T b) {
  return b < a ? b : a;
}

template <typename T>
constexpr T Max(T a, T b) {
  return a < b ? b : a;
}

template <typename T>
constexpr T Clamp(T value, T low, T high) {
  return Min(Max(value, low), high);
}

template <typename T>
constexpr T Mix(T a, T b, float share) {
  return a + (b - a) * share;
}

constexpr float Abs(float value) { return value < 0 ? -value : value; }
constexpr float Saturate(float value) { return Clamp(value, 0.0f, 1.0f); }

// Rises smoothly from 0 at `from` to 1 at `to`, which may be the smaller.
constexpr float SmoothStep(float from, float to, float value) {
  const float t = Saturate((value - from) / (to - from));
  return t * t * (3 - 2 * t);
}

constexpr int32_t Floor(float value) {
  const auto whole = static_cast<int32_t>(value);
  return whole > value ? whole - 1 : whole;
}

constexpr float Fraction(float value) { return value - Floor(value); }

// The same angle between -pi and pi.
constexpr float WrapAngle(float angle) { return angle - 2 * kPi * Floor(angle / (2 * kPi) + 0.5f); }

inline float Sqrt(float value) { return __builtin_sqrtf(value); }

constexpr float Sin(float angle) {
  float x = WrapAngle(angle);
  if (Abs(x) > kPi / 2) x = (x < 0 ? -kPi : kPi) - x;
  float sum = 1;
  for (int n = 10; n > 0; n -= 2) sum = 1 - sum * x * x / (n * (n + 1));
  return x * sum;
}

constexpr float Cos(float angle) { return Sin(angle + kPi / 2); }
constexpr float Tan(float angle) { return Sin(angle) / Cos(angle); }

inline float Atan2(float y, float x) {
  if (x == 0 && y == 0) return 0;
  // Halving the angle twice brings it to where the series is short.
  float t = Abs(y) / (Abs(x) + Sqrt(x * x + y * y));
  t /= 1 + Sqrt(1 + t * t);
  float sum = 0;
  for (int n = 15; n > 0; n -= 2) sum = 1.0f / n - sum * t * t;
  const float angle = x < 0 ? kPi - 4 * t * sum : 4 * t * sum;
  return y < 0 ? -angle : angle;
}

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return Sqrt(Dot(a, a)); }
inline Vec3 Normalize(Vec3 a) { return a * (1 / Max(Length(a), 1e-12f)); }

// A colour from 0xRRGGBB.
constexpr Vec3 Rgb(uint32_t code) {
  return Vec3{float(code >> 16), float(code >> 8 & 255), float(code & 255)} * (1.0f / 255);
}

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

constexpr Vec4 Extend(Vec3 a, float w) { return {a.x, a.y, a.z, w}; }
constexpr Vec4 operator+(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vec4 operator-(Vec4 a, Vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vec4 operator*(Vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr float Dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Where a thing's own axes and origin lie.
struct Transform {
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
  Vec3 back{0, 0, 1};
  Vec3 position;

  constexpr Vec3 forward() const { return -back; }
  constexpr Vec3 Turn(Vec3 v) const { return right * v.x + up * v.y + back * v.z; }
  constexpr Vec3 Apply(Vec3 point) const { return Turn(point) + position; }
};

// `inner` is given in the space of `outer`.
constexpr Transform operator*(const Transform& outer, const Transform& inner) {
  return {outer.Turn(inner.right), outer.Turn(inner.up), outer.Turn(inner.back),
          outer.Apply(inner.position)};
}

// Positive angles turn right, raise the nose and lower the right side. Heading 0 is north: -z.
constexpr Transform Pose(Vec3 position, float heading = 0, float pitch = 0, float roll = 0) {
  const Vec3 level_right{Cos(heading), 0, Sin(heading)};
  const Vec3 back{-Sin(heading) * Cos(pitch), -Sin(pitch), Cos(heading) * Cos(pitch)};
  const Vec3 right = level_right * Cos(roll) - Cross(back, level_right) * Sin(roll);
  return {right, Cross(back, right), back, position};
}

constexpr Transform Scaled(const Transform& t, Vec3 scale) {
  return {t.right * scale.x, t.up * scale.y, t.back * scale.z, t.position};
}

// Multiplies column vectors; a shader takes one row for each component of its result.
struct Matrix {
  Vec4 rows[4];
};

constexpr Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix product;
  for (int i = 0; i < 4; ++i) {
    const Vec4 row = a.rows[i];
    product.rows[i] = b.rows[0] * row.x + b.rows[1] * row.y + b.rows[2] * row.z + b.rows[3] * row.w;
  }
  return product;
}

constexpr Matrix ToMatrix(const Transform& t) {
  return {{{t.right.x, t.up.x, t.back.x, t.position.x},
           {t.right.y, t.up.y, t.back.y, t.position.y},
           {t.right.z, t.up.z, t.back.z, t.position.z},
           {0, 0, 0, 1}}};
}

// Into the space of an unscaled transform.
constexpr Matrix ViewMatrix(const Transform& t) {
  return {{Extend(t.right, -Dot(t.right, t.position)),
           Extend(t.up, -Dot(t.up, t.position)),
           Extend(t.back, -Dot(t.back, t.position)),
           {0, 0, 0, 1}}};
}

// Depth runs from 0 at the near plane to 1 at the far one.
constexpr Matrix Perspective(float vertical_angle, float aspect, float near, float far) {
  const float scale = 1 / Tan(vertical_angle / 2);
  const float depth = far / (near - far);
  return {
      {{scale / aspect, 0, 0, 0}, {0, scale, 0, 0}, {0, 0, depth, depth * near}, {0, 0, -1, 0}}};
}

}  // namespace sample
