#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "qor/graphics/target/render_target_cache.h"
#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/render_target/descriptors.h"
#include "qor/graphics/vulkan/services/barriers.h"

namespace qor::graphics::vulkan {

inline constexpr ImageUse kColorAttachmentUse{
    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
    VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
inline constexpr ImageUse kDepthStencilAttachmentUse{
    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};

// The image behind one view of EDRAM. It remembers its last use, from which barriers start.
class VulkanRenderTarget final : public RenderTargetCache::RenderTarget {
 public:
  // `height` is in guest pixels. Null, with the reason in the log, on failure.
  static std::unique_ptr<VulkanRenderTarget> Create(const VulkanDevice& device,
                                                    const RenderTargetConfig& config,
                                                    RenderTargetDescriptors& descriptors,
                                                    RenderTargetKey key, uint32_t height);
  ~VulkanRenderTarget() override;

  // Every target of the Vulkan cache is one of these.
  static VulkanRenderTarget& From(RenderTarget* target) {
    return *static_cast<VulkanRenderTarget*>(target);
  }

  VkImageAspectFlags aspects() const;
  VkImageView attachment_view(bool in_transfer_format) const {
    if (depth_stencil_view_) return depth_stencil_view_.get();
    return (in_transfer_format && transfer_view_ ? transfer_view_ : view_).get();
  }
  // Colour in its transfer format, or depth and stencil.
  VkDescriptorSet descriptor_set() const { return pool_.Get(descriptor_index_); }

  // These queue the barrier that the use needs, if any.
  void UseAsAttachment(Barriers& barriers) {
    Use(barriers, key().is_depth ? kDepthStencilAttachmentUse : kColorAttachmentUse);
  }
  void UseAsSource(Barriers& barriers, VkPipelineStageFlags stage) {
    Use(barriers, {stage, VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
  }

 private:
  using SetPool = ui::vulkan::SingleLayoutDescriptorSetPool;

  VulkanRenderTarget(RenderTargetKey key, SetPool& pool) : RenderTarget(key), pool_(pool) {}

  bool CreateImageAndViews(const VulkanDevice& device, const RenderTargetConfig& config,
                           uint32_t height);
  bool CreateDescriptorSet(const VulkanDevice& device);
  void Use(Barriers& barriers, const ImageUse& use);

  SetPool& pool_;
  size_t descriptor_index_ = SetPool::kNoSet;

  std::optional<util::DedicatedImage> image_;
  // Colour in the host format, or depth alone.
  Unique<VkImageView> view_;
  Unique<VkImageView> depth_stencil_view_;
  Unique<VkImageView> stencil_view_;
  // Empty when the transfer format is the host format.
  Unique<VkImageView> transfer_view_;
  ImageUse use_;
};

}  // namespace qor::graphics::vulkan
