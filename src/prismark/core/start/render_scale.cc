/*
 * Chooses how much larger than the guest's the host's targets are. The render scale starts from a
 * fixed factor or from the fit into the output, is held between bounds, and is stretched in x when
 * the picture may be widened. The shadow scale is chosen against the finished render scale, so
 * that one has to come first.
 */
#include "prismark/core/start/render_scale.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "qor/logging/log.h"

namespace prismark {
namespace {

// How much wider than the game's own the picture is to be; 1 for not at all.
double Widening(const ScaleRequest& request, double game_aspect) {
  const double window_aspect = request.window_width != 0 && request.window_height != 0
                                   ? 1.0 * request.window_width / request.window_height
                                   : game_aspect;
  // For a 1280x720 game in a 2560x1080 window this gives 1.3333. Differences of up to 1% count as
  // none, so a 1366x768 window, at about 1.0005, leaves the picture alone.
  const double widening = (request.aspect > 0 ? request.aspect : window_aspect) / game_aspect;
  return request.may_widen && std::isfinite(widening) && std::abs(widening - 1) > 0.01 ? widening
                                                                                       : 1;
}

struct WantedScale {
  double scale;
  std::string source;
};

WantedScale Wanted(const ScaleRequest& request, double picture_width, double picture_height) {
  if (request.resolution_scale > 0) return {request.resolution_scale, "prismark_resolution_scale"};
  // The smaller ratio keeps the whole picture inside the output: 1280x720 in 1920x1080 fits at
  // 1.5. An upscale ratio of 1.5 would bring that down to 1.
  const double fit =
      std::min(request.window_width / picture_width, request.window_height / picture_height);
  const double ratio = request.upscale_ratio;
  if (ratio > 0 && std::abs(ratio - 1) > 0.001) {
    return {fit / ratio,
            fmt::format("from the output divided by {:.2f}, prismark_upscale_ratio", ratio)};
  }
  return {fit, "from the output"};
}

}  // namespace

RenderScale ChooseRenderScale(const ScaleRequest& request) {
  // At least 1, since both sizes are divided by.
  const uint32_t width = std::max(1u, request.game_width);
  const uint32_t height = std::max(1u, request.game_height);
  const double widening = Widening(request, 1.0 * width / height);
  const WantedScale wanted = Wanted(request, widening * width, height);

  const double longest_side = std::max<double>(height, std::max(1.0, widening) * width);
  // An unknown texture size of 0 gives a limit of 1. With 16384 and a longest side of 1280 the
  // limit is 12.8.
  const double most = std::max(1.0, request.max_texture_size / longest_side);
  // A picture narrower than the game's needs more height to keep its width: at a widening of 0.75,
  // y starts at 1.3333 and x comes out as 1.
  const double least = 1 / std::min(1.0, widening);
  const double y = std::min(most, std::max(least, wanted.scale));
  const RenderScale scale{static_cast<float>(y * widening), static_cast<float>(y)};

  QOR_LOG_INFO(
      "[prismark] render scale {:.4f} x {:.4f} ({}{}): the game's {}x{} rendered at {}x{}, for a "
      "{}x{} output",
      scale.x, scale.y, wanted.source,
      widening != 1
          ? fmt::format(", filling it: the game's cameras widened by {:.4f}", scale.x / scale.y)
          : "",
      width, height, scale.HostWidth(width), scale.HostHeight(height), request.window_width,
      request.window_height);
  return scale;
}

std::optional<RenderScale> ChooseShadowScale(double wanted, const RenderScale& render_scale,
                                             uint32_t max_texture_size) {
  constexpr double kLargestMapSide = 2048;
  const double most = max_texture_size != 0 ? max_texture_size / kLargestMapSide : 1;
  const auto factor = static_cast<float>(std::min(wanted, most));
  // Written as a negation so that a wanted scale that is not a number also ends here. With a 16384
  // texture limit the factor can reach 8.
  if (!(factor > std::max(render_scale.x, render_scale.y))) return std::nullopt;
  const RenderScale scale{factor, factor};
  QOR_LOG_INFO(
      "[prismark] shadow maps at scale {:.4f} (prismark_shadow_scale; the render scale is {:.4f} x "
      "{:.4f}): a 1024x1024 map is {}x{} on the host",
      factor, render_scale.x, render_scale.y, scale.HostWidth(1024), scale.HostHeight(1024));
  return scale;
}

}  // namespace prismark
