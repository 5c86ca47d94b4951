#pragma once

#include <array>
#include <cstddef>

namespace prismark {

// Row-major: element (r, c) is at 4r + c. Points are column vectors, so row 3 gives w.
using Mat4d = std::array<double, 16>;

constexpr Mat4d kMat4dIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool Mat4dIsFinite(const Mat4d& m);
Mat4d Mat4dMultiply(const Mat4d& a, const Mat4d& b);
// False, with `inverse` untouched, when a pivot is no more than 1e-12 of the largest element.
bool Mat4dInvert(const Mat4d& m, Mat4d& inverse);

// The point as an affine matrix moves it.
constexpr std::array<double, 3> Mat4dTransform(const Mat4d& m, const std::array<double, 3>& point) {
  const auto row = [&](size_t at) {
    return m[at] * point[0] + m[at + 1] * point[1] + m[at + 2] * point[2] + m[at + 3];
  };
  return {row(0), row(4), row(8)};
}

// Exchanges rows and columns, as between this order and a shader's or the game's.
template <typename To = double, typename From>
constexpr std::array<To, 16> Mat4Transposed(const From* m) {
  std::array<To, 16> transposed;
  for (size_t i = 0; i < 16; ++i) transposed[i] = static_cast<To>(m[i % 4 * 4 + i / 4]);
  return transposed;
}

}  // namespace prismark
