#pragma once

#include <cstdint>
#include <functional>

#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/vulkan/present/guest_output.h"
#include "qor/graphics/vulkan/processor/caches.h"
#include "qor/graphics/vulkan/services/messages.h"
#include "qor/graphics/vulkan/services/services.h"
#include "qor/ui/presenter.h"

namespace qor::graphics::vulkan {

// Ends the guest's frame, and hands its front buffer to the presenter where it can.
class SwapIssuer {
 public:
  // Gives the words of the table or of the piecewise-linear ramp as they are to be shown.
  using GammaRampSource = std::function<const uint32_t*(bool pwl)>;

  struct Request {
    // May be null.
    ui::Presenter* presenter;
    // As in the packet; 0 for all of the front buffer.
    VkExtent2D size;
    CommandProcessor::SwapPostEffect post_effect;
    bool frame_used_placeholder;
  };

  SwapIssuer(Services& services, Caches& caches, GammaRampSource gamma_ramp)
      : services_(services),
        caches_(caches),
        gamma_ramp_(std::move(gamma_ramp)),
        output_(services) {}

  // False, with a message, on failure.
  bool Initialize() { return output_.Initialize(); }
  void Issue(const Request& request);
  void InvalidateGammaRamp(bool pwl) { output_.gamma_ramps().Invalidate(pwl); }
  // The GPU must be idle.
  void ClearCache() { output_.ClearCache(); }

 private:
  using SwapTexture = VulkanTextureCache::SwapTexture;

  void Present(const Request& request);
  void LogSizes(VkExtent2D packet, const SwapTexture& texture, VkExtent2D active);
  bool Refresh(const GuestOutput::Request& request, GuestOutput::RefreshContext& context);

  Services& services_;
  Caches& caches_;
  const GammaRampSource gamma_ramp_;
  GuestOutput output_;

  WarnOnce skipped_incomplete_frame_logged_;
  WarnOnce draw_scale_cache_mismatch_logged_;
  WarnOnce draw_scale_swap_sizes_logged_;
  WarnOnce draw_scale_swap_unscaled_logged_;
};

}  // namespace qor::graphics::vulkan
