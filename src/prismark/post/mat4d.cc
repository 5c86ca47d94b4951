/*
 * Checks, multiplies and inverts 4 by 4 matrices in double precision, and keeps no state between
 * calls.
 */
#include "prismark/post/mat4d.h"

#include <algorithm>
#include <cmath>

namespace prismark {

bool Mat4dIsFinite(const Mat4d& m) {
  return std::ranges::all_of(m, [](double element) { return std::isfinite(element); });
}

Mat4d Mat4dMultiply(const Mat4d& a, const Mat4d& b) {
  Mat4d product{};
  for (size_t r = 0; r < 4; ++r) {
    for (size_t k = 0; k < 4; ++k) {
      for (size_t c = 0; c < 4; ++c) product[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    }
  }
  return product;
}

// Gauss-Jordan elimination with partial pivoting.
bool Mat4dInvert(const Mat4d& m, Mat4d& inverse) {
  if (!Mat4dIsFinite(m)) return false;
  std::array<std::array<double, 8>, 4> rows{};
  double largest = 0;
  // Each row holds the matrix on the left and the identity on the right. The row steps that turn
  // the left half into the identity turn the right half into the inverse.
  for (size_t i = 0; i < 16; ++i) {
    largest = std::max(largest, std::abs(m[i]));
    rows[i / 4][i % 4] = m[i];
    rows[i / 4][4 + i % 4] = kMat4dIdentity[i];
  }
  // Relative to the largest element, so that matrices of any scale are judged alike. For an
  // all-zero matrix it is 0, and the strict comparison below still fails.
  const double tolerance = largest * 1e-12;
  for (size_t i = 0; i < 4; ++i) {
    auto& pivot = *std::ranges::max_element(rows.begin() + i, rows.end(), {},
                                            [i](const auto& row) { return std::abs(row[i]); });
    if (!(std::abs(pivot[i]) > tolerance)) return false;
    std::swap(pivot, rows[i]);
    const double reciprocal = 1 / rows[i][i];
    for (double& element : rows[i]) element *= reciprocal;
    for (size_t r = 0; r < 4; ++r) {
      if (r == i) continue;
      const double factor = rows[r][i];
      for (size_t c = 0; c < 8; ++c) rows[r][c] -= factor * rows[i][c];
    }
  }
  for (size_t i = 0; i < 16; ++i) inverse[i] = rows[i / 4][4 + i % 4];
  return true;
}

}  // namespace prismark
