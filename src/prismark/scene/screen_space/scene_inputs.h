#pragma once

#include <cstdint>

#include "prismark/gfx/context.h"
#include "prismark/post/gtao_projection.h"

namespace prismark {

// The opaque scene, as ambient occlusion and indirect lighting are given it.
struct SceneInputs {
  gfx::Texture* depth = nullptr;
  gfx::TextureView* color = nullptr;  // A render-target view.
  // The picture's place in both targets.
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  GtaoProjection projection{};
  // The viewport's: stored depth = depth_min + range() * device depth.
  float depth_min = 0, depth_max = 1;
  float scale_x = 1, scale_y = 1;  // The targets' render scale.
  int64_t frame = -1;              // -1: not known.
  // From this frame's clip position to the last frame's, with the number of draws that agree on it
  // and of those that voted. Optional.
  const Mat4d* reprojection = nullptr;
  uint32_t votes = 0, voters = 0;

  gfx::Rect picture() const { return {x, y, width, height}; }
  float range() const { return depth_max - depth_min; }
  bool TrustsReprojection(uint32_t least_votes) const {
    return reprojection && votes >= least_votes && 2 * uint64_t{votes} >= voters;
  }
  // The projection's near plane, or the view depth at which the stored depth is 1 if that is less.
  float NearestDepth() const;
};

// At which an effect works, against the picture's.
enum class WorkingResolution : int32_t { kAuto, kFull, kHalf };

}  // namespace prismark
