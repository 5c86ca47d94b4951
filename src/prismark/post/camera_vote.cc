/*
 * Estimates one reprojection for a frame by letting draws vote. `Begin` opens a vote, each `Offer`
 * turns a pair of matrices into a normalised reprojection and adds it to the candidate it agrees
 * with, and `Result` averages the candidate with the most votes. `FindMatrix` and `MatrixAt` get
 * matrices out of shader constants, and the pixel distances compare two reprojections by their
 * effect on the screen.
 */
#include "prismark/post/camera_vote.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace prismark {
namespace {

// Reprojections agree when their elements do to this share of the largest.
constexpr double kAgreement = 0.002;
constexpr double kSmallestW = 1e-9;
// In clip coordinates, so the outer probes lie three quarters of the way from the centre to the
// edge.
constexpr double kProbe = 0.75;

// A perspective matrix's z row is nearly its w row.
bool IsPerspective(const Mat4d& m) {
  const auto dot = [&m](size_t a, size_t b) {
    return m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
  };
  const double w_squared = dot(3, 3);
  // Written as a negation so that NaN fails too. An orthographic matrix ends here, because the
  // first three elements of its w row are zero.
  if (!(w_squared > 1e-8 && dot(0, 0) > 1e-8 && dot(1, 1) > 1e-8)) return false;
  const double k = dot(2, 3) / w_squared;
  // The squared length of what is left of the z row once its part along the w row is removed. Up
  // to 0.0025, or 5% of the w row's length, is tolerated.
  const double residual = dot(2, 2) - k * k * w_squared;
  return k > 0.8 && k < 1.25 && residual <= 0.0025 * w_squared;
}

bool Agree(const Mat4d& a, const Mat4d& b) {
  double largest = 0;
  // The tolerance follows the largest element of both: if that is 1, elements may differ by 0.002.
  for (size_t i = 0; i < 16; ++i) largest = std::max({largest, std::abs(a[i]), std::abs(b[i])});
  return std::ranges::equal(
      a, b, [largest](double x, double y) { return std::abs(x - y) <= kAgreement * largest; });
}

// In pixels; empty when either matrix puts the point behind the camera.
std::optional<double> SquaredDistanceAt(const Mat4d& a, const Mat4d& b, double x, double y,
                                        double z, double width, double height) {
  const auto row = [&](const Mat4d& m, size_t r) {
    return m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
  };
  const double wa = row(a, 3), wb = row(b, 3);
  if (!(wa > kSmallestW && wb > kSmallestW)) return std::nullopt;
  // Clip space is 2 wide, hence the half: a difference of 0.01 on a width of 1920 is 9.6 pixels.
  const double dx = (row(a, 0) / wa - row(b, 0) / wb) * 0.5 * width;
  const double dy = (row(a, 1) / wa - row(b, 1) / wb) * 0.5 * height;
  return dx * dx + dy * dy;
}

}  // namespace

Mat4d CameraVote::MatrixAt(const float* constants, uint32_t index, bool transposed) {
  const float* first = constants + 4 * size_t{index};
  if (transposed) return Mat4Transposed(first);
  Mat4d matrix;
  std::copy_n(first, matrix.size(), matrix.begin());
  return matrix;
}

bool CameraVote::FindMatrix(const float* constants, const uint8_t* registers, uint32_t count,
                            uint32_t& index, bool& transposed) {
  for (uint32_t i = 0; i + 4 <= count; ++i) {
    // With ascending numbers this proves the four consecutive: 4, 5, 6, 7 pass, while 4, 5, 6, 9
    // do not.
    if (registers[i] + 3 != registers[i + 3]) continue;
    for (const bool by_columns : {false, true}) {
      if (!IsPerspective(MatrixAt(constants, i, by_columns))) continue;
      index = i;
      transposed = by_columns;
      return true;
    }
  }
  return false;
}

bool CameraVote::WithinPx(const Mat4d& a, const Mat4d& b, double width, double height,
                          double pixels) {
  constexpr std::array<std::array<double, 2>, 5> kPoints{
      {{-kProbe, -kProbe}, {kProbe, -kProbe}, {0, 0}, {-kProbe, kProbe}, {kProbe, kProbe}}};
  for (const auto& [x, y] : kPoints) {
    for (const double z : {0.5, 0.99, 0.9999}) {
      const auto squared = SquaredDistanceAt(a, b, x, y, z, width, height);
      // NaN counts as too far. If no probe is visible to both, the answer is true.
      if (squared && !(*squared <= pixels * pixels)) return false;
    }
  }
  return true;
}

double CameraVote::DistancePx(const Mat4d& a, const Mat4d& b, double width, double height) {
  double squared = 0;
  // A finer grid than that of `WithinPx`, whose probes it includes, so it can find a larger
  // distance. It returns 0 when no probe is visible to both.
  for (const double z : {0.5, 0.9, 0.99, 0.999, 0.9999}) {
    for (const double y : {-kProbe, 0.0, kProbe}) {
      for (const double x : {-kProbe, 0.0, kProbe}) {
        squared = std::max(squared, SquaredDistanceAt(a, b, x, y, z, width, height).value_or(0));
      }
    }
  }
  return std::sqrt(squared);
}

void CameraVote::Begin() {
  candidate_count_ = 0;
  offers_ = 0;
  // The remembered candidate index belongs to the former vote and must not be used in the new one.
  last_.seen = false;
}

int32_t CameraVote::CandidateFor(const Mat4d& reprojection) {
  for (int32_t i = 0; i < candidate_count_; ++i) {
    // Compared with the first member, not the running mean, so a candidate cannot drift as votes
    // come in.
    if (Agree(reprojection, candidates_[i].reference)) return i;
  }
  if (candidate_count_ == std::ssize(candidates_)) return -1;
  candidates_[candidate_count_] = {.reference = reprojection};
  return candidate_count_++;
}

void CameraVote::Reproject(const Mat4d& current, const Mat4d& previous) {
  // Also resets `reprojected` and `candidate`. If a return below is taken, the failure is
  // remembered and the same pair is not inverted again.
  last_ = {.seen = true, .current = current, .previous = previous};
  Mat4d inverse;
  if (!Mat4dInvert(current, inverse)) return;
  Mat4d& reprojection = last_.reprojection = Mat4dMultiply(previous, inverse);
  if (!Mat4dIsFinite(reprojection)) return;
  // The element is negative when the camera backs away fast, and w must keep its sign.
  if (const double scale = std::abs(reprojection[15]); scale > kSmallestW) {
    // Scaling a homogeneous matrix does not change where it puts points, but makes elements
    // comparable. A last element of -2 becomes -1.
    for (double& element : reprojection) element /= scale;
  }
  last_.reprojected = true;
  last_.candidate = CandidateFor(reprojection);
}

const Mat4d* CameraVote::Offer(const Mat4d& current, const Mat4d& previous) {
  if (!last_.seen || current != last_.current || previous != last_.previous) {
    Reproject(current, previous);
  }
  if (!last_.reprojected) return nullptr;
  // Counted even when there is no room for a new candidate, so offers can exceed the votes of all
  // candidates together.
  ++offers_;
  if (last_.candidate >= 0) {
    Candidate& candidate = candidates_[last_.candidate];
    ++candidate.votes;
    for (size_t i = 0; i < 16; ++i) candidate.sum[i] += last_.reprojection[i];
  }
  return &last_.reprojection;
}

bool CameraVote::Result(Mat4d& reprojection, uint32_t& votes, uint32_t& offers) const {
  offers = offers_;
  votes = 0;
  if (candidate_count_ == 0) return false;
  const auto candidates = std::span(candidates_).first(candidate_count_);
  // On a tie the candidate seen first wins.
  const Candidate& winner = *std::ranges::max_element(candidates, {}, &Candidate::votes);
  votes = winner.votes;
  // Never divides by zero: `Offer` gives every new candidate its first vote at once.
  for (size_t i = 0; i < 16; ++i) reprojection[i] = winner.sum[i] / votes;
  return true;
}

}  // namespace prismark
