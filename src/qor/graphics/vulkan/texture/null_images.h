#pragma once

#include <array>
#include <optional>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Images of zeros for the slots that have no texture, on a device without null descriptors.
class NullImages {
 public:
  // Empty, with the reason in the log, on failure.
  static std::optional<NullImages> Create(const VulkanDevice& device);

  // Records the images' clear at the first call. A submission is open.
  void EnsureCleared(Services& services);
  VkImageView GetView(xenos::FetchOpDimension dimension) const;

 private:
  NullImages() = default;

  bool CreateImages(const VulkanDevice& device);
  bool BindMemory(const VulkanDevice& device);
  bool CreateViews(const VulkanDevice& device);

  // The second is empty when one memory type suits both images.
  std::array<Unique<VkDeviceMemory>, 2> memory_;
  // The one behind the 2D array and cube views, and the 3D one.
  std::array<Unique<VkImage>, 2> images_;
  Unique<VkImageView> view_2d_array_;
  Unique<VkImageView> view_cube_;
  Unique<VkImageView> view_3d_;
  bool cleared_ = false;
};

}  // namespace qor::graphics::vulkan
