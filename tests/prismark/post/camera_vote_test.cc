/*
 * Checks the 4x4 matrix inverse, the search for a perspective matrix among shader constants, and
 * the vote that finds the camera's motion between two frames. Pairs of matrices, now and before,
 * are offered to the vote, and the motion that most of them share wins. The expected values come
 * from a camera whose projections are worked out without matrices.
 */
#include "prismark/post/camera_vote.h"

#include <gtest/gtest.h>

#include "tests/prismark/post/camera.h"

namespace prismark {
namespace {

using test::Camera;

// The view-projection of an object that stands at this x.
Mat4d ObjectAt(const Camera& camera, double x) {
  Mat4d world = kMat4dIdentity;
  world[3] = x;
  return Mat4dMultiply(camera.Matrix(), world);
}

TEST(Mat4d, InvertsWhatIsRegularAtAnyScale) {
  Mat4d tiny = Camera{3, 4, 1.5}.Matrix(), inverse;
  // The determinant shrinks by 1e-80, so a fixed limit on its size would wrongly call this matrix
  // singular.
  for (double& element : tiny) element *= 1e-20;
  ASSERT_TRUE(Mat4dInvert(tiny, inverse));
  const Mat4d product = Mat4dMultiply(tiny, inverse);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(product[i], kMat4dIdentity[i], 1e-9);

  for (const double flaw : {0.0, 1e-13, double{NAN}, double{INFINITY}}) {
    Mat4d singular = kMat4dIdentity, untouched{7};
    singular[5] = flaw;
    EXPECT_FALSE(Mat4dInvert(singular, untouched));
    EXPECT_EQ(untouched, Mat4d{7});
  }
}

TEST(CameraVotes, FindAPerspectiveInFourConsecutiveRegisters) {
  const Mat4d matrix = Camera{1, 2, 0.3}.Matrix();
  std::array<float, 24> constants{};
  // Six registers of four floats each. The index found is a place in this list, so 1 stands for
  // register 4.
  std::array<uint8_t, 6> registers{0, 4, 5, 6, 7, 9};
  uint32_t index = 0;
  bool transposed = false;
  const auto find = [&] {
    return CameraVote::FindMatrix(constants.data(), registers.data(), 6, index, transposed);
  };
  for (const bool by_columns : {true, false}) {
    std::ranges::copy(by_columns ? Mat4Transposed(matrix.data()) : matrix, &constants[4]);
    ASSERT_TRUE(find());
    EXPECT_EQ(std::pair(index, transposed), std::pair(1u, by_columns));
    EXPECT_NEAR(CameraVote::MatrixAt(constants.data(), index, transposed)[11], matrix[11], 1e-6);
  }
  // The list now reads 0, 4, 5, 6, 8, 9 and has no four in a row.
  registers[4] = 8;
  EXPECT_FALSE(find());
  registers[4] = 7;
  for (size_t i = 12; i < 16; ++i) constants[i] *= 1.3f;
  EXPECT_FALSE(find());
}

TEST(CameraVotes, SceneryOutvotesMovingObjects) {
  const Camera before{1, 2, 0.2};
  CameraVote vote;
  for (const Camera& now : {Camera{1, 2, 0.25}, Camera{1.1, 2.5, 0.2}, Camera{1, 1.5, 0.2}}) {
    vote.Begin();
    // Two objects move by 1 and agree with each other, but the three that stand still outvote
    // them.
    for (const double x : {9.0, 9.0}) vote.Offer(ObjectAt(now, x + 1), ObjectAt(before, x));
    for (const double x : {0.0, 0.0, 5.0}) vote.Offer(ObjectAt(now, x), ObjectAt(before, x));
    // Matrices that cannot be used are refused and do not count among the five offers.
    EXPECT_EQ(vote.Offer({}, before.Matrix()), nullptr);
    EXPECT_EQ(vote.Offer(now.Matrix(), {NAN}), nullptr);

    Mat4d result;
    uint32_t votes, offers;
    ASSERT_TRUE(vote.Result(result, votes, offers));
    EXPECT_EQ(std::pair(votes, offers), std::pair(3u, 5u));
    // The point sits in the first column, so elements 0, 4 and 12 of the product are its x, y and
    // w.
    const Mat4d point =
        Mat4dMultiply(result, {0.5, 0, 0, 0, -0.25, 0, 0, 0, Camera::Depth(10), 0, 0, 0, 1});
    const auto [x, y] = before.Project(now.Unproject(0.5, -0.25, 10));
    EXPECT_GT(point[12], 0);
    EXPECT_NEAR(point[0] / point[12], x, 1e-9);
    EXPECT_NEAR(point[4] / point[12], y, 1e-9);
    EXPECT_FALSE(CameraVote::WithinPx(result, kMat4dIdentity, 1280, 720, 1));
  }
}

TEST(CameraVotes, OnlySixteenCandidatesVoteAndTheEarliestWinsATie) {
  CameraVote vote;
  Mat4d result;
  uint32_t votes, offers;
  EXPECT_FALSE(vote.Result(result, votes, offers));
  for (int i = 0; i < 20; ++i) {
    // Offers 16 to 19 are alike and would win with four votes, but sixteen other candidates came
    // first.
    EXPECT_NE(vote.Offer(ObjectAt({}, std::min(i, 16)), ObjectAt({}, 0)), nullptr);
  }
  ASSERT_TRUE(vote.Result(result, votes, offers));
  EXPECT_EQ(std::pair(votes, offers), std::pair(1u, 20u));
  EXPECT_LT(CameraVote::DistancePx(result, kMat4dIdentity, 1280, 720), 1e-6);
}

TEST(CameraVotes, DistancesAreInPixels) {
  Mat4d shifted = kMat4dIdentity;
  // The screen is 2 units wide, so this is 3 pixels; with 4 down the distance is 5.
  shifted[3] = 2.0 * 3 / 1280;
  shifted[7] = 2.0 * 4 / 720;
  EXPECT_NEAR(CameraVote::DistancePx(shifted, kMat4dIdentity, 1280, 720), 5, 1e-9);
  EXPECT_TRUE(CameraVote::WithinPx(shifted, kMat4dIdentity, 1280, 720, 5.01));
  EXPECT_FALSE(CameraVote::WithinPx(shifted, kMat4dIdentity, 1280, 720, 4.99));
}

}  // namespace
}  // namespace prismark
