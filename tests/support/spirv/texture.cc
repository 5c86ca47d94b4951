/*
 * Builds float textures and samplers for shader tests. The constructor creates the image and its
 * view, then has the fill function called for each texel of each level, packs the results into one
 * staging buffer and copies them to the image in one submission. Image creation and upload both
 * take their sizes from the same two helpers, so they agree on what the depth means for volumes
 * and for layered textures.
 */
#include "tests/support/spirv/texture.h"

#include <algorithm>

namespace test {
namespace {

namespace util = qor::ui::vulkan::util;

constexpr VkFormat kFormat = VK_FORMAT_R32G32B32A32_SFLOAT;

bool IsVolume(const TextureInfo& info) { return info.type == VK_IMAGE_VIEW_TYPE_3D; }
uint32_t LayerCount(const TextureInfo& info) { return IsVolume(info) ? 1 : info.extent.depth; }

VkExtent3D LevelExtent(const TextureInfo& info, uint32_t level) {
  // Halves once per level, rounding down, and stops at one texel: a width of 5 gives 5, 2, 1, 1.
  const auto shrink = [&](uint32_t size) { return std::max(size >> level, 1u); };
  // Layers do not shrink with the level: a 4 x 4 array of 6 layers is 2 x 2 at level 1, still with
  // 6 layers.
  return {shrink(info.extent.width), shrink(info.extent.height),
          IsVolume(info) ? shrink(info.extent.depth) : 1};
}

}  // namespace

Texture::Texture(const VulkanTestDevice& device, const TextureInfo& info, const Fill& fill) {
  VkImageCreateInfo image =
      util::Image2DInfo(kFormat, {}, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  if (IsVolume(info)) image.imageType = VK_IMAGE_TYPE_3D;
  // Vulkan allows a cube view only on an image created with this flag.
  if (info.type == VK_IMAGE_VIEW_TYPE_CUBE) image.flags = VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  image.extent = LevelExtent(info, 0);
  image.arrayLayers = LayerCount(info);
  image.mipLevels = info.levels;
  image_ = util::CreateDedicatedAllocationImage(device.device(), image).value();
  view_ = Create(device.device(),
                 VkImageViewCreateInfo{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                       .image = image_.image.get(),
                                       .viewType = info.type,
                                       .format = kFormat,
                                       .subresourceRange = util::WholeImage()});
  Upload(device, info, fill);
}

void Texture::Upload(const VulkanTestDevice& device, const TextureInfo& info,
                     const Fill& fill) const {
  std::vector<Float4> texels;
  std::vector<VkBufferImageCopy> copies;
  for (uint32_t level = 0; level < info.levels; ++level) {
    const auto [width, height, depth] = LevelExtent(info, level);
    // The offset is taken before the level's texels are appended, so it is where the level starts:
    // after a 4 x 4 level of one layer, the next starts at byte 256.
    copies.push_back({.bufferOffset = texels.size() * sizeof(Float4),
                      .imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, LayerCount(info)},
                      .imageExtent = {width, height, depth}});
    // The copy expects tightly packed rows, then slices or layers. In a 4 x 2 level, texel 13 is x
    // 1, y 1, layer 1.
    for (uint32_t i = 0; i < width * height * depth * LayerCount(info); ++i) {
      texels.push_back(fill({static_cast<float>(i % width), static_cast<float>(i / width % height),
                             static_cast<float>(i / width / height), static_cast<float>(level)}));
    }
  }
  const size_t size = texels.size() * sizeof(Float4);
  const util::DedicatedBuffer staging = device.HostBuffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
  std::memcpy(staging.mapping, texels.data(), size);
  device.Submit([&](VkCommandBuffer commands) {
    const VkImage image = image_.image.get();
    util::ImageUse sampled = util::kSampledByFragments;
    // Widened so that the barrier covers shaders of every stage, not only fragment shaders.
    sampled.stages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    util::RecordImageBarrier(device.device(), commands, image, {}, util::kTransferDestination);
    device.vk().vkCmdCopyBufferToImage(commands, staging.buffer.get(), image,
                                       util::kTransferDestination.layout, copies.size(),
                                       copies.data());
    util::RecordImageBarrier(device.device(), commands, image, util::kTransferDestination, sampled);
  });
}

// The mipmap mode is left at zero, which is nearest, so even a linear sampler does not blend
// levels. Without the maximum LOD, sampling would stay at level 0.
qor::ui::vulkan::Unique<VkSampler> MakeSampler(const VulkanTestDevice& device, bool is_linear) {
  const VkFilter filter = is_linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  return Create(device.device(),
                VkSamplerCreateInfo{.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
                                    .magFilter = filter,
                                    .minFilter = filter,
                                    .addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                                    .addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                                    .addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                                    .maxLod = VK_LOD_CLAMP_NONE});
}

}  // namespace test
