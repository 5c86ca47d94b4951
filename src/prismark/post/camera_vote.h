#pragma once

#include <array>
#include <cstdint>

#include "prismark/post/mat4d.h"

namespace prismark {

// Finds the camera's motion, which the game never tells. Each draw offers its view-projection of
// this frame and of the last; scenery moves with the camera alone, so the reprojection that most
// draws agree on is the camera's. A reprojection takes this frame's clip space to the last one's.
// Owned by the draw path; renderer thread only.
class CameraVote {
 public:
  // Looks for a perspective matrix among a draw's constants: `count` entries of four floats, of
  // which `registers` gives the guest's numbers. The first one in four consecutive registers wins.
  static bool FindMatrix(const float* constants, const uint8_t* registers, uint32_t count,
                         uint32_t& index, bool& transposed);
  // The four entries from `index` as rows or, when transposed, as columns.
  static Mat4d MatrixAt(const float* constants, uint32_t index, bool transposed);

  // How far apart two reprojections put probe points on a screen of this size. Points that either
  // puts behind the camera are left out.
  static bool WithinPx(const Mat4d& a, const Mat4d& b, double width, double height, double pixels);
  static double DistancePx(const Mat4d& a, const Mat4d& b, double width, double height);

  void Begin();
  // The pair's reprojection, good until the next call; null when `current` is singular.
  const Mat4d* Offer(const Mat4d& current, const Mat4d& previous);
  // The mean of the winner's reprojections; false when nothing has voted.
  bool Result(Mat4d& reprojection, uint32_t& votes, uint32_t& offers) const;

 private:
  struct Candidate {
    Mat4d reference;
    Mat4d sum;
    uint32_t votes;
  };
  // Consecutive draws mostly offer the same pair.
  struct LastOffer {
    bool seen = false;
    bool reprojected = false;
    int32_t candidate = -1;
    Mat4d current, previous, reprojection;
  };

  void Reproject(const Mat4d& current, const Mat4d& previous);
  // -1 when it matches none and there is no room for another.
  int32_t CandidateFor(const Mat4d& reprojection);

  std::array<Candidate, 16> candidates_{};
  int32_t candidate_count_ = 0;
  uint32_t offers_ = 0;
  LastOffer last_{};
};

}  // namespace prismark
