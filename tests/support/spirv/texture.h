#pragma once

#include <functional>

#include "tests/support/spirv/render_target.h"

namespace test {

struct TextureInfo {
  VkImageViewType type = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
  // The depth counts layers or faces, unless the texture is 3D.
  VkExtent3D extent{1, 1, 1};
  uint32_t levels = 1;
};

// A texture of four floats a texel, ready to be sampled by any stage.
class Texture {
 public:
  // Is given a texel's x, y, z or layer, and level.
  using Fill = std::function<Float4(const Float4& place)>;

  Texture(const VulkanTestDevice& device, const TextureInfo& info, const Fill& fill);

  VkImageView view() const { return view_.get(); }

 private:
  void Upload(const VulkanTestDevice& device, const TextureInfo& info, const Fill& fill) const;

  qor::ui::vulkan::util::DedicatedImage image_;
  qor::ui::vulkan::Unique<VkImageView> view_;
};

// Clamps to the edge and reaches every level.
qor::ui::vulkan::Unique<VkSampler> MakeSampler(const VulkanTestDevice& device, bool is_linear);

}  // namespace test
