#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "qor/graphics/vulkan/present/gamma_ramp_buffer.h"
#include "qor/graphics/vulkan/present/presentation_resources.h"
#include "qor/graphics/vulkan/services/messages.h"
#include "qor/graphics/vulkan/services/services.h"
#include "qor/ui/vulkan/presenter.h"

namespace qor::graphics::vulkan {

// The host pixels to show of a front buffer along one axis, from the size in the swap packet and
// the sizes of the host's image and of the guest's texture. A size of 0 is one that is not known.
uint32_t GetActiveSize(uint32_t packet, uint32_t host, uint32_t unscaled);

// Records the work that turns the front buffer into the presenter's picture: the gamma ramp, then
// FXAA if it is asked for.
class GuestOutput {
 public:
  using RefreshContext = ui::vulkan::VulkanPresenter::RefreshContext;

  struct Request {
    // Ready to be sampled by fragment and compute shaders.
    VkImageView front_buffer = VK_NULL_HANDLE;
    VkExtent2D size{};
    bool pwl = false;
    // The view cannot exchange red and blue, and the shader must.
    bool swap_red_blue = false;
    bool fxaa = false;
    bool fxaa_extreme = false;
  };

  explicit GuestOutput(Services& services)
      : services_(services), gamma_ramps_(services), resources_(services.device) {}

  // False, with a message, on failure.
  bool Initialize() {
    return gamma_ramps_.Initialize() && resources_.Initialize(gamma_ramps_.views());
  }
  GammaRampBuffer& gamma_ramps() { return gamma_ramps_; }

  // At most once a frame, with the request's ramp current. False when nothing is recorded.
  bool Write(const Request& request, RefreshContext& context);

  // The GPU must be idle.
  void ClearCache() { framebuffers_ = {}; }

 private:
  // The picture after the ramp, with its luma.
  struct FxaaSource {
    util::DedicatedImage storage;
    Unique<VkImageView> view;
    VkExtent2D size;
    ImageUse last_use;
  };
  struct Framebuffer {
    Unique<VkFramebuffer> framebuffer;
    uint64_t image_id = 0;
    uint64_t last_submission = 0;
  };

  bool PrepareFxaa(const Request& request);
  bool EnsureSwapFxaaSourceImage(VkExtent2D size);
  void UseFxaaSource(const ImageUse& use);

  void WriteWithCompute(const Request& request, bool fxaa, const RefreshContext& context);
  void Dispatch(VkPipeline pipeline, VkPipelineLayout layout, std::span<const VkDescriptorSet> sets,
                VkExtent2D size, uint32_t push_constants_size);
  bool WriteWithGraphics(const Request& request, const RefreshContext& context);
  VkFramebuffer GetFramebuffer(const RefreshContext& context, VkExtent2D size);

  void BeginWriting(const RefreshContext& context, const ImageUse& use);
  void EndWriting(const RefreshContext& context, const ImageUse& use);
  void WriteSet(VkDescriptorSet set, VkDescriptorType type, VkImageView view) const;
  const PresentationResources::FrameSets& frame_sets() const {
    return resources_.frame_sets(services_.submissions.current_frame());
  }
  VkDescriptorSet ramp_set(bool pwl) const {
    return resources_.ramp_set(gamma_ramps_.current_view_index(pwl));
  }

  Services& services_;
  GammaRampBuffer gamma_ramps_;
  PresentationResources resources_;
  std::optional<FxaaSource> fxaa_source_;
  // As many as the presenter has images.
  std::array<Framebuffer, 3> framebuffers_;

  WarnOnce fxaa_pipelines_unavailable_logged_;
  WarnOnce fxaa_source_image_failed_logged_;
  WarnOnce compute_rb_swap_fallback_missing_logged_;
  WarnOnce swap_rb_swap_fallback_missing_logged_;
};

}  // namespace qor::graphics::vulkan
