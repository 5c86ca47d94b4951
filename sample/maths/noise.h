// Repeatable randomness. Freestanding.
#pragma once

#include "sample/maths/maths.h"

namespace sample {

// A number from 0 to 1 for each pair.
constexpr float Random(uint32_t a, uint32_t b = 0) {
  uint32_t bits = a * 0x9E3779B1 + b * 0x85EBCA77 + 0x165667B1;
  bits = (bits ^ (bits >> 15)) * 0x2C1B3C6D;
  bits = (bits ^ (bits >> 13)) * 0x297A2D39;
  return static_cast<int32_t>((bits ^ (bits >> 16)) & 0xFFFF) * (1.0f / 0xFFFF);
}

// Smooth noise from -1 to 1 with features one unit wide. It repeats after `period`, a power of two.
constexpr float Noise(float x, float y, uint32_t period = 1 << 16) {
  const int32_t column = Floor(x), row = Floor(y);
  const float across = SmoothStep(0, 1, x - column), down = SmoothStep(0, 1, y - row);
  const auto corner = [=](int32_t right, int32_t below) {
    return Random((column + right) & (period - 1), (row + below) & (period - 1));
  };
  const float top = Mix(corner(0, 0), corner(1, 0), across);
  return 2 * Mix(top, Mix(corner(0, 1), corner(1, 1), across), down) - 1;
}

// Layers of noise, each twice as fine and half as strong as the last.
constexpr float LayeredNoise(float x, float y, int layers, uint32_t period = 1 << 16) {
  float sum = 0, strength = 0.5f;
  for (; layers > 0; --layers, strength /= 2, period *= 2) {
    sum += strength * Noise(x, y, period);
    x = 2 * x + 17.3f;
    y = 2 * y + 5.7f;
  }
  return sum;
}

}  // namespace sample
