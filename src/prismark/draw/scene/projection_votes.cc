/*
 * Counts how many draws share each camera projection and picks the most common one. Offer adds a
 * draw to the first candidate that nearly matches it, or starts a new candidate while there is
 * room; Take hands over the leader and empties the tally for the next round.
 */
#include "prismark/draw/scene/projection_votes.h"

#include <algorithm>
#include <cmath>

#include "qor/logging/log.h"

namespace prismark {
namespace {

bool Agree(float a, float b) {
  // The tolerance is 1% of the larger magnitude: 100 and 100.9 agree, 100 and 102 do not. Two
  // zeros agree.
  return std::abs(a - b) <= 0.01f * std::max(std::abs(a), std::abs(b));
}

// cx and cy are not compared, so draws that differ only there share a candidate, which keeps the
// first one's values.
bool Agree(const GtaoProjection& a, const GtaoProjection& b) {
  return Agree(a.px, b.px) && Agree(a.py, b.py) && Agree(a.near_plane(), b.near_plane()) &&
         Agree(a.far_plane(), b.far_plane());
}

}  // namespace

void ProjectionVotes::Offer(const GtaoProjection& projection, DepthRange range) {
  const auto match = std::ranges::find_if(
      candidates_, [&](const Candidate& known) { return Agree(known.projection, projection); });
  if (match != candidates_.end()) {
    ++match->draws;
  } else if (!full()) {
    candidates_.push_back({projection, range, 1});
  }
}

bool ProjectionVotes::Take(GtaoProjection& projection, DepthRange& range) {
  // Logs on the 600th call and every 1200 calls after it, before the tally is cleared.
  if (takes_++ % 1200 == 599) Log();
  if (candidates_.empty()) return false;
  // A copy, because clear() destroys the element. On a tie the earliest candidate wins.
  const Candidate best = *std::ranges::max_element(candidates_, {}, &Candidate::draws);
  candidates_.clear();
  projection = best.projection;
  range = best.range;
  return best.draws > 2;
}

void ProjectionVotes::Log() const {
  for (const auto& [p, range, draws] : candidates_) {
    QOR_LOG_INFO(
        "[prismark] ambient occlusion's camera vote: {} draws: near {:.4f} far {:.1f} px {:.4f} py "
        "{:.4f} cx {:.4f} cy {:.4f} depth range {:.4f} {:.4f}",
        draws, p.near_plane(), p.far_plane(), p.px, p.py, p.cx, p.cy, range.near_depth,
        range.far_depth);
  }
}

}  // namespace prismark
