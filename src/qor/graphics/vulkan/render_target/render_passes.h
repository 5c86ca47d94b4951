#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "qor/graphics/target/render_target_cache.h"
#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

struct Framebuffer {
  // Empty with dynamic rendering.
  Unique<VkFramebuffer> framebuffer;
  PassTarget target;
};

// The render passes and framebuffers for each combination of render targets that has been bound.
// With dynamic rendering a framebuffer is only a list of views.
class RenderPasses {
 public:
  // By slot; null where nothing is bound.
  using Attachments = std::array<RenderTargetCache::RenderTarget*, RenderTargetCache::kSlotCount>;

  RenderPasses(Services& services, const RenderTargetCache& cache, const RenderTargetConfig& config)
      : services_(services), cache_(cache), config_(config) {}

  // The one pass, without attachments, of every interlocked draw. Logs a failure.
  bool CreateInterlockPass();
  VkRenderPass interlock_render_pass() const { return interlock_render_pass_.get(); }
  const Framebuffer& interlock_framebuffer() const { return interlock_framebuffer_; }

  // Each is null on failure, and valid until ClearCache.
  VkRenderPass GetHostRenderTargetsRenderPass(RenderPassKey key);
  const Framebuffer* GetHostRenderTargetsFramebuffer(RenderPassKey key,
                                                     uint32_t pitch_tiles_at_32bpp,
                                                     const Attachments& attachments);
  void ClearCache();

 private:
  struct FramebufferKey {
    RenderPassKey render_pass;
    uint16_t pitch_tiles_at_32bpp = 0;
    // By slot.
    std::array<uint16_t, RenderTargetCache::kSlotCount> base_tiles{};

    bool operator==(const FramebufferKey&) const = default;

    struct Hasher {
      size_t operator()(const FramebufferKey& key) const;
    };
  };

  Unique<VkRenderPass> CreateRenderPass(RenderPassKey key) const;
  // Without a pitch, the largest surface.
  PassTarget SizePass(uint32_t pitch_tiles_at_32bpp, xenos::MsaaSamples samples) const;
  bool CreateFramebuffer(VkRenderPass render_pass, Framebuffer& framebuffer) const;

  Services& services_;
  const RenderTargetCache& cache_;
  const RenderTargetConfig& config_;

  // By the key's word; empty where creation failed.
  std::unordered_map<uint32_t, Unique<VkRenderPass>> render_passes_;
  std::unordered_map<FramebufferKey, Framebuffer, FramebufferKey::Hasher> framebuffers_;
  Unique<VkRenderPass> interlock_render_pass_;
  Framebuffer interlock_framebuffer_;
};

}  // namespace qor::graphics::vulkan
