// The rules that size the host's targets.
#pragma once

#include <cstdint>
#include <optional>

#include "prismark/device/host_formats.h"

namespace prismark {

struct ScaleRequest {
  uint32_t game_width = 0, game_height = 0;
  uint32_t window_width = 0, window_height = 0;
  uint32_t max_texture_size = 0;  // 0: not known.
  bool may_widen = false;
  // The values of the flags with these names.
  double aspect = 0;
  double resolution_scale = 0;
  double upscale_ratio = 0;
};

// Never below the game's own size, nor beyond the largest texture. Logs its choice.
RenderScale ChooseRenderScale(const ScaleRequest& request);

// Empty unless shadow maps come out larger than at the render scale; logged then.
std::optional<RenderScale> ChooseShadowScale(double wanted, const RenderScale& render_scale,
                                             uint32_t max_texture_size);

}  // namespace prismark
