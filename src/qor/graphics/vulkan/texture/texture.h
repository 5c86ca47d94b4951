#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qor/graphics/texture/texture_cache.h"
#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/texture/host_formats.h"
#include "qor/ui/vulkan/vma.h"

namespace qor::graphics::vulkan {

class VulkanTextureCache;

// The image of a guest texture, with the views that have been asked of it.
class VulkanTexture final : public TextureCache::Texture {
 public:
  enum class Usage { kUntouched, kLoadTarget, kGuestSampled, kSwapSampled };

  // Null when the host has no format for it, or no memory.
  static std::unique_ptr<VulkanTexture> Create(VulkanTextureCache& cache, const TextureKey& key,
                                               bool as_3d_to_2d_wrapper = false);
  ~VulkanTexture() override;

  VkImage image() const { return image_; }
  // Queues the barrier from the previous usage, if that was another.
  void SetUsage(Usage usage);

  // Null when the format lacks the signedness or the view cannot be made.
  VkImageView GetView(bool is_signed, uint32_t host_swizzle, bool is_array = true);
  // The first slice of a 3D texture as a 2D array, ready for guest shaders; null when there is
  // none.
  VkImageView GetOrCreate3DAs2DImageView(bool is_signed, uint32_t host_swizzle);

 private:
  struct ViewKey {
    // The signed view has another format than the unsigned one.
    uint32_t is_signed_separate_view : 1 = 0;
    uint32_t host_swizzle : 12 = 0;
    uint32_t is_array : 1 = 0;
    uint32_t unused0 : 18 = 0;

    bool operator==(const ViewKey&) const = default;
  };

  VulkanTexture(VulkanTextureCache& cache, const TextureKey& key, VkImage image,
                VmaAllocation allocation, bool tracked);

  bool IsImage3D() const {
    return key().dimension == xenos::DataDimension::k3D && !is_3d_as_2d_wrapper;
  }
  Unique<VkImageView> CreateView(VkFormat format, ViewKey view_key) const;
  bool UpdateWrapper();

  VulkanTextureCache& cache_;
  const VkImage image_;
  const VmaAllocation allocation_;
  Usage usage_ = Usage::kUntouched;
  // A texture has one or two as a rule.
  std::vector<std::pair<ViewKey, Unique<VkImageView>>> views_;
  std::unique_ptr<VulkanTexture> wrapper_;
};

}  // namespace qor::graphics::vulkan
