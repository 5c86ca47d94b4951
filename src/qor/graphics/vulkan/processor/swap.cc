/*
 * Turns the guest's swap into a presented image and the end of a frame. Present checks whether
 * there is something to show, describes the front buffer as an output request, and passes the
 * presenter a callback. That callback, Refresh, brings the gamma ramp up to date, writes the image
 * and ends the submission. Issue ends the frame whatever comes of this, so the early returns in
 * Present need no cleanup of their own.
 */
#include "qor/graphics/vulkan/processor/swap.h"

#include <fmt/format.h>

#include <algorithm>

#include "qor/graphics/flags/flags.h"
#include "qor/graphics/vulkan/services/flags.h"
#include "qor/kernel/video_mode.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using PostEffect = CommandProcessor::SwapPostEffect;

// These 10-bit formats take the piecewise-linear ramp, and all others the table. The choice
// reaches both the ramp upload and the output request, which must agree on it.
bool UsesPwlRamp(xenos::TextureFormat format) {
  return format == xenos::TextureFormat::k_2_10_10_10 ||
         format == xenos::TextureFormat::k_2_10_10_10_AS_16_16_16_16;
}

VkExtent2D GetDisplaySize() {
  kernel::X_VIDEO_MODE mode{};
  kernel::VdQueryVideoMode(&mode);
  // A display mode that reports zero becomes 1, so the presenter is not given an empty size.
  return {std::max<uint32_t>(mode.display_width, 1), std::max<uint32_t>(mode.display_height, 1)};
}

}  // namespace

void SwapIssuer::Issue(const Request& request) {
  Present(request);
  // A frame that is not shown ends all the same, or what it holds would never be reclaimed.
  services_.submissions.EndSubmission(/*is_swap=*/true);
}

void SwapIssuer::Present(const Request& request) {
  if (!request.presenter) {
    QOR_GPU_LOG_ERROR("YULOG_GPU PRESENT: NO PRESENTER");
    return;
  }
  if (!services_.submissions.BeginSubmission(/*is_guest_command=*/true)) {
    QOR_GPU_LOG_ERROR("YULOG_GPU PRESENT: BeginSubmission FAILED");
    return;
  }
  // Both settings must be on for a frame drawn with placeholders to be dropped; otherwise it is
  // shown as it is.
  if (request.frame_used_placeholder && FLAGS_async_shader_compilation.Get() &&
      FLAGS_vulkan_async_skip_incomplete_frames.Get()) {
    skipped_incomplete_frame_logged_(
        "Skipping Vulkan frame presentation due to async placeholder draw usage in this frame");
    return;
  }
  const std::optional<SwapTexture> texture = caches_.textures().RequestSwapTexture();
  if (!texture) {
    QOR_GPU_LOG_ERROR("YULOG_GPU PRESENT: swap_texture_view=NULL");
    return;
  }

  // The active size is worked out for each axis on its own from the packet's size and the scaled
  // and unscaled texture sizes, because the packet speaks in guest pixels while the texture may be
  // larger.
  const GuestOutput::Request output{
      .front_buffer = texture->view,
      .size = {GetActiveSize(request.size.width, texture->width, texture->unscaled_width),
               GetActiveSize(request.size.height, texture->height, texture->unscaled_height)},
      .pwl = UsesPwlRamp(texture->format),
      .swap_red_blue =
          texture->red_blue_swapped && !services_.device.properties().imageViewFormatSwizzle,
      .fxaa = request.post_effect != PostEffect::kNone,
      .fxaa_extreme = request.post_effect == PostEffect::kFxaaExtreme};
  LogSizes(request.size, *texture, output.size);
  const VkExtent2D display = GetDisplaySize();
  // The callback holds the request by reference, so it must run before Present returns.
  request.presenter->RefreshGuestOutput(
      output.size.width, output.size.height, display.width, display.height,
      [&](ui::Presenter::GuestOutputRefreshContext& context) {
        return Refresh(output, static_cast<GuestOutput::RefreshContext&>(context));
      });
}

// Changes nothing about the frame. The first three messages concern a scaled draw resolution, and
// the last is written at any scale.
void SwapIssuer::LogSizes(VkExtent2D packet, const SwapTexture& texture, VkExtent2D active) {
  const VulkanTextureCache& textures = caches_.textures();
  if (textures.IsDrawResolutionScaled()) {
    const VulkanRenderTargetCache& targets = caches_.render_targets();
    // The two caches keep their own scales, and a front buffer sized by one and drawn by the other
    // would not match, for example at 2x2 against 1x1.
    if (targets.draw_resolution_scale_x() != textures.draw_resolution_scale_x() ||
        targets.draw_resolution_scale_y() != textures.draw_resolution_scale_y()) {
      draw_scale_cache_mismatch_logged_(
          "Vulkan draw-scale mismatch: texture cache is {}x{}, render target cache is {}x{}",
          textures.draw_resolution_scale_x(), textures.draw_resolution_scale_y(),
          targets.draw_resolution_scale_x(), targets.draw_resolution_scale_y());
    }
    draw_scale_swap_sizes_logged_(
        "Vulkan draw-scale swap sizing: packet={}x{}, src_scaled={}x{}, src_unscaled={}x{}, "
        "active={}x{}",
        packet.width, packet.height, texture.width, texture.height, texture.unscaled_width,
        texture.unscaled_height, active.width, active.height);
    // A zero means that the unscaled size is not known, which is reported like a texture whose two
    // sizes are equal: 1280x720 for both shows that no scaling reached it.
    const bool unscaled_unknown = texture.unscaled_width == 0 || texture.unscaled_height == 0;
    if (unscaled_unknown ||
        (texture.width == texture.unscaled_width && texture.height == texture.unscaled_height)) {
      draw_scale_swap_unscaled_logged_(
          "Vulkan draw resolution scaling is enabled, but the swap source is unscaled ({}x{}). "
          "This "
          "title may be presenting from an unscaled resolve path.",
          texture.width, texture.height);
    }
  }
  QOR_GPU_LOG_DEBUG(
      "YULOG_GPU PRESENT: swap_texture_view={:p} packet_size={}x{} src_size={}x{} "
      "src_unscaled={}x{} guest_output_size={}x{} format={}",
      fmt::ptr(texture.view), packet.width, packet.height, texture.width, texture.height,
      texture.unscaled_width, texture.unscaled_height, active.width, active.height,
      static_cast<uint32_t>(texture.format));
}

bool SwapIssuer::Refresh(const GuestOutput::Request& request,
                         GuestOutput::RefreshContext& context) {
  GammaRampBuffer& ramps = output_.gamma_ramps();
  // Two ramps are kept apart, and just the one this frame uses is uploaded, and only after
  // InvalidateGammaRamp or another cause has made it stale.
  if (!ramps.is_current(request.pwl)) ramps.Upload(request.pwl, gamma_ramp_(request.pwl));
  // The presenter may show the image as soon as this returns.
  return output_.Write(request, context) && services_.submissions.EndSubmission(/*is_swap=*/true);
}

}  // namespace qor::graphics::vulkan
