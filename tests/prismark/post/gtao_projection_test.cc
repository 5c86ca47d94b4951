/*
 * Checks that the factors of a lens and its depth planes are recovered from a perspective matrix,
 * and that matrices without usable ones are refused. The test camera's matrix is read twice, as
 * doubles and as transposed floats, and both readings have to agree exactly. A table of hand-made
 * matrices, most of which differ just in their depth row, then probes where acceptance ends.
 */
#include "prismark/post/gtao_projection.h"

#include <gtest/gtest.h>

#include "tests/prismark/post/camera.h"

namespace prismark {
namespace {

using test::Camera;

// A lens of 1.5 across and up, looking along z: only the depth row differs.
Mat4d WithDepthRow(double x, double z, double offset) {
  return {1.5, 0, 0, 0, 0, 1.5, 0, 0, x, 0, z, offset, 0, 0, 1, 0};
}

std::array<float, 6> Fields(const GtaoProjection& p) {
  return {p.px, p.py, p.cx, p.cy, p.depth_scale, p.depth_offset};
}

TEST(GtaoProjection, ComesFromAPerspectiveWhoseDepthRowFollowsItsWRow) {
  // Of floats, so that the rows hold the same numbers.
  Mat4d matrix = Camera{1, 2, 0.3}.Matrix();
  // Element i, at row i / 4 and column i % 4, goes to the transposed place: i = 1 lands in
  // rows[4]. The matrix is rounded to float along with it, or the exact comparison below would
  // fail.
  std::array<float, 16> rows;
  for (size_t i = 0; i < 16; ++i) {
    rows[i % 4 * 4 + i / 4] = static_cast<float>(matrix[i]);
    matrix[i] = static_cast<float>(matrix[i]);
  }
  GtaoProjection projection, from_rows;
  ASSERT_TRUE(GtaoProjection::FromMatrix(matrix, projection));
  EXPECT_FLOAT_EQ(projection.px, Camera::kZoom);
  EXPECT_FLOAT_EQ(projection.py, Camera::kZoom);
  EXPECT_NEAR(projection.cx, 0, 1e-6);
  EXPECT_NEAR(projection.near_plane(), Camera::kNear, 1e-5);
  EXPECT_NEAR(projection.far_plane(), Camera::kFar, 0.05);
  ASSERT_TRUE(GtaoProjection::FromViewProjectionRows(rows.data(), from_rows));
  EXPECT_EQ(Fields(from_rows), Fields(projection));
  EXPECT_FALSE(GtaoProjection{}.valid());

  // The residual is what the depth row holds beside the direction of the w row, as a share of
  // squares: an x part of 0.06 gives 0.0036, or 0.36 %, and 0.04 gives 0.16 %.
  const struct {
    const char* what;
    Mat4d matrix;
    bool taken;
  } kCases[] = {
      {"orthographic", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.001, 0, 0, 0, 0, 1}, false},
      {"depth 1.3 times w", WithDepthRow(0, 1.3, -0.13), false},
      {"depth 1.2 times w", WithDepthRow(0, 1.2, -0.12), true},
      {"a residual of 0.36 %", WithDepthRow(0.06, 1, -0.1), false},
      {"a residual of 0.16 %", WithDepthRow(0.04, 1, -0.1), true},
      {"no depth offset", WithDepthRow(0, 1, 0), false},
      {"x along w", {0, 0, 1.5, 0, 0, 1.5, 0, 0, 0, 0, 1, -0.1, 0, 0, 1, 0}, false},
  };
  // Sevens, unlike the 1.5 of the lenses, reveal a refused matrix that still wrote to its output.
  const GtaoProjection kEarlier{7, 7, 7, 7, 7, 7};
  for (const auto& [what, matrix, taken] : kCases) {
    GtaoProjection out = kEarlier;
    EXPECT_EQ(GtaoProjection::FromMatrix(matrix, out), taken) << what;
    if (!taken) {
      EXPECT_EQ(Fields(out), Fields(kEarlier)) << what;
    }
  }
  // Depth 1.2 z - 0.12 is 0 at z = 0.1, the near plane, and equals w = z at z = 0.6, the far
  // plane.
  GtaoProjection wider;
  ASSERT_TRUE(GtaoProjection::FromMatrix(WithDepthRow(0, 1.2, -0.12), wider));
  EXPECT_NEAR(wider.near_plane(), 0.1, 1e-6);
  EXPECT_NEAR(wider.far_plane(), 0.6, 1e-6);
}

}  // namespace
}  // namespace prismark
