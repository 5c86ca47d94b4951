#pragma once

#include <vector>

#include "prismark/post/gtao_projection.h"
#include "prismark/post/motion_vectors.h"

namespace prismark {

// Finds the scene camera's projection: the one that most of a frame's draws use.
class ProjectionVotes {
 public:
  bool full() const { return candidates_.size() >= kMostCandidates; }
  void Offer(const GtaoProjection& projection, DepthRange range);
  // Hands over the best, if any, and starts afresh. True when more than two draws had it.
  bool Take(GtaoProjection& projection, DepthRange& range);

 private:
  static constexpr size_t kMostCandidates = 64;

  struct Candidate {
    GtaoProjection projection;
    DepthRange range;  // Of its first draw.
    uint32_t draws;
  };

  void Log() const;

  std::vector<Candidate> candidates_;
  uint64_t takes_ = 0;
};

}  // namespace prismark
