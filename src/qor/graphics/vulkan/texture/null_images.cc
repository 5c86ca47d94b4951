/*
 * Makes two one-texel images, a layered one seen as 2D array or cube and a 3D one, that are bound
 * where a slot has no texture. Creation goes through images, memory and views in that order, as
 * each step uses the handles of the one before, and the first failure ends it. The images hold
 * nothing defined until EnsureCleared has recorded their clear, which also moves them to the
 * layout for sampling. GetView then only picks one of the three views.
 */
#include "qor/graphics/vulkan/texture/null_images.h"

#include <utility>

#include "qor/base/bits.h"
#include "qor/graphics/vulkan/services/messages.h"

namespace qor::graphics::vulkan {
namespace {

constexpr VkFormat kFormat = VK_FORMAT_R8G8B8A8_UNORM;
constexpr size_t k2DArrayCube = 0;
constexpr size_t k3D = 1;
constexpr const char* kImageNames[] = {"2D array and cube", "3D"};

// Returning false lets a caller log and fail in one expression.
bool FailTo(const char* action, const char* name) {
  QOR_GPU_LOG_ERROR("VulkanTextureCache: Failed to {} the null {} image", action, name);
  return false;
}

// Bit n of the mask allows memory type n, as in VkMemoryRequirements.
uint32_t ChooseType(const VulkanDevice& device, uint32_t allowed_types) {
  return util::ChooseMemoryType(device.memory_types(), allowed_types,
                                util::MemoryPurpose::kDeviceLocal);
}

}  // namespace

std::optional<NullImages> NullImages::Create(const VulkanDevice& device) {
  NullImages images;
  if (!images.CreateImages(device) || !images.BindMemory(device) || !images.CreateViews(device)) {
    return std::nullopt;
  }
  return images;
}

bool NullImages::CreateImages(const VulkanDevice& device) {
  const VkImageCreateInfo texel = util::Image2DInfo(
      kFormat, {1, 1}, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
  std::array infos{texel, texel};
  // A cube view needs both this flag and six layers; the 2D array view takes just the first layer
  // of the same image.
  infos[k2DArrayCube].flags = VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  infos[k2DArrayCube].arrayLayers = xenos::kCubeFaceCount;
  infos[k3D].imageType = VK_IMAGE_TYPE_3D;
  for (size_t i = 0; i < images_.size(); ++i) {
    images_[i] = ui::vulkan::Create(device, infos[i]);
    if (!images_[i]) return FailTo("create", kImageNames[i]);
  }
  return true;
}

bool NullImages::BindMemory(const VulkanDevice& device) {
  const auto& vk = device.functions();
  std::array<VkMemoryRequirements, 2> needs;
  for (size_t i = 0; i < images_.size(); ++i) {
    vk.vkGetImageMemoryRequirements(device.device(), images_[i].get(), &needs[i]);
  }
  // Logs its own failure, so callers only pass the result on.
  const auto bind = [&](size_t i, const Unique<VkDeviceMemory>& memory, VkDeviceSize offset) {
    return vk.vkBindImageMemory(device.device(), images_[i].get(), memory.get(), offset) ==
               VK_SUCCESS ||
           FailTo("bind the memory to", kImageNames[i]);
  };

  // A type must be allowed for both images to be shared: masks 0b0110 and 0b0011 leave only
  // 0b0010.
  const uint32_t common_type =
      ChooseType(device, needs[k2DArrayCube].memoryTypeBits & needs[k3D].memoryTypeBits);
  if (common_type != util::kNoMemoryType) {
    // The 3D image follows the first at its own alignment: after 600 bytes, with an alignment of
    // 256, it starts at 768.
    const VkDeviceSize offset_3d = AlignUp(needs[k2DArrayCube].size, needs[k3D].alignment);
    memory_[0] = util::AllocateMemory(device, offset_3d + needs[k3D].size, common_type);
    if (!memory_[0]) {
      return Fail("VulkanTextureCache: Failed to allocate the memory for the null images");
    }
    return bind(k2DArrayCube, memory_[0], 0) && bind(k3D, memory_[0], offset_3d);
  }
  // No type suits both, so each image gets an allocation of its own, bound at offset 0.
  for (size_t i = 0; i < images_.size(); ++i) {
    const uint32_t type = ChooseType(device, needs[i].memoryTypeBits);
    if (type == util::kNoMemoryType) {
      return Fail("VulkanTextureCache: Failed to get the memory types for the null images");
    }
    memory_[i] = util::AllocateMemory(device, needs[i].size, type, images_[i].get());
    if (!memory_[i]) return FailTo("allocate the memory for", kImageNames[i]);
    if (!bind(i, memory_[i], 0)) return false;
  }
  return true;
}

bool NullImages::CreateViews(const VulkanDevice& device) {
  // Where views can swizzle, every component reads as the constant zero. Elsewhere the swizzle
  // must be the identity, and the zeros come from the clear alone.
  const VkComponentSwizzle component = device.properties().imageViewFormatSwizzle
                                           ? VK_COMPONENT_SWIZZLE_ZERO
                                           : VK_COMPONENT_SWIZZLE_IDENTITY;
  const auto create = [&](Unique<VkImageView>& view, size_t image, VkImageViewType type,
                          const char* name) {
    VkImageSubresourceRange range = util::WholeImage();
    // A cube view must cover six layers. The 3D image has one array layer, and one is enough for
    // the 2D array.
    range.layerCount = type == VK_IMAGE_VIEW_TYPE_CUBE ? xenos::kCubeFaceCount : 1;
    view = ui::vulkan::Create(
        device, VkImageViewCreateInfo{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                      .image = images_[image].get(),
                                      .viewType = type,
                                      .format = kFormat,
                                      .components = {component, component, component, component},
                                      .subresourceRange = range});
    if (!view)
      QOR_GPU_LOG_ERROR("VulkanTextureCache: Failed to create the null {} image view", name);
    return static_cast<bool>(view);
  };
  return create(view_2d_array_, k2DArrayCube, VK_IMAGE_VIEW_TYPE_2D_ARRAY, "2D array") &&
         create(view_cube_, k2DArrayCube, VK_IMAGE_VIEW_TYPE_CUBE, "cube") &&
         create(view_3d_, k3D, VK_IMAGE_VIEW_TYPE_3D, "3D");
}

void NullImages::EnsureCleared(Services& services) {
  // The flag is set by the very call that records the clear, so later calls cost nothing.
  if (std::exchange(cleared_, true)) return;
  constexpr VkImageSubresourceRange kWhole = util::WholeImage();
  constexpr VkClearColorValue kZeros{};
  const ImageUse sampled{services.guest_shader_pipeline_stages, VK_ACCESS_SHADER_READ_BIT,
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  for (const Unique<VkImage>& image : images_) {
    // The empty source use keeps no earlier contents, which is fine as the clear replaces them
    // all.
    services.barriers.PushImageMemoryBarrier(image.get(), kWhole, {}, util::kTransferDestination);
  }
  // The layout change has to be recorded before the clears, and Vulkan allows vkCmdClearColorImage
  // only outside a render pass.
  services.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  for (const Unique<VkImage>& image : images_) {
    services.commands.CmdVkClearColorImage(image.get(), util::kTransferDestination.layout, &kZeros,
                                           1, &kWhole);
    // This one is just queued; it must be submitted before a draw that samples the image.
    services.barriers.PushImageMemoryBarrier(image.get(), kWhole, util::kTransferDestination,
                                             sampled);
  }
}

VkImageView NullImages::GetView(xenos::FetchOpDimension dimension) const {
  switch (dimension) {
    case xenos::FetchOpDimension::kCube:
      return view_cube_.get();
    case xenos::FetchOpDimension::k3DOrStacked:
      return view_3d_.get();
    // The other dimensions share the array view, since 1D textures are 2D images here.
    default:
      return view_2d_array_.get();
  }
}

}  // namespace qor::graphics::vulkan
