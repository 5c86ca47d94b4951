#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/support/vulkan/test_device.h"

namespace test {

using Float4 = std::array<float, 4>;

struct RenderTargetInfo {
  VkExtent2D extent{1, 1};
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  // None, and no depth, for the render backend in the shader.
  std::vector<VkFormat> colors{VK_FORMAT_R32G32B32A32_SFLOAT};
  // Adds a 32-bit float depth attachment with stencil.
  bool has_depth_stencil = false;
};

// Attachments that keep their contents from draw to draw. They start cleared to zero.
class RenderTarget {
 public:
  RenderTarget(const VulkanTestDevice& device, RenderTargetInfo info);

  const RenderTargetInfo& info() const { return info_; }
  VkRenderPass render_pass() const { return render_pass_.get(); }
  void BeginPass(VkCommandBuffer commands) const;

  void Clear(const Float4& color = {}, float depth = 0.0f, uint32_t stencil = 0) const;

  // Row by row, with several samples averaged. `Texel` has the size of the attachment's format.
  template <typename Texel = Float4>
  std::vector<Texel> ReadColor(size_t index = 0) const {
    return Read<Texel>(index, VK_IMAGE_ASPECT_COLOR_BIT);
  }
  // With one sample only.
  std::vector<float> ReadDepth() const {
    return Read<float>(info_.colors.size(), VK_IMAGE_ASPECT_DEPTH_BIT);
  }
  std::vector<uint8_t> ReadStencil() const {
    return Read<uint8_t>(info_.colors.size(), VK_IMAGE_ASPECT_STENCIL_BIT);
  }

 private:
  struct Attachment {
    VkFormat format;
    VkImageAspectFlags aspects;
    qor::ui::vulkan::util::DedicatedImage image;
    qor::ui::vulkan::Unique<VkImageView> view;
  };

  template <typename Texel>
  std::vector<Texel> Read(size_t attachment, VkImageAspectFlags aspect) const {
    std::vector<Texel> texels(info_.extent.width * info_.extent.height);
    ReadInto(attachments_[attachment], aspect, texels.data(), texels.size() * sizeof(Texel));
    return texels;
  }

  Attachment MakeAttachment(VkFormat format, VkImageAspectFlags aspects,
                            VkSampleCountFlagBits samples) const;
  void CreateRenderPass();
  Attachment Resolve(const Attachment& source) const;
  void ReadInto(const Attachment& source, VkImageAspectFlags aspect, void* out, size_t size) const;

  const VulkanTestDevice& device_;
  RenderTargetInfo info_;
  std::vector<Attachment> attachments_;
  qor::ui::vulkan::Unique<VkRenderPass> render_pass_;
  qor::ui::vulkan::Unique<VkFramebuffer> framebuffer_;
};

// Submits the commands so that they see everything that earlier submissions wrote.
void SubmitInOrder(const VulkanTestDevice& device,
                   const std::function<void(VkCommandBuffer)>& record);

}  // namespace test
