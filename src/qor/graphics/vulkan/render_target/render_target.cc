/*
 * Builds the Vulkan image behind one render target key, with the views and the descriptor set
 * through which it is drawn to and read, and tracks its last use for barriers. Create makes the
 * image first, then its views, then the set, which is written from those views; a failure on the
 * way gives null and destroys the partly built object. After that only the recorded last use
 * changes, each time Use queues a barrier from it to the next one.
 */
#include "qor/graphics/vulkan/render_target/render_target.h"

#include <fmt/core.h>

#include <array>
#include <string>

#include "qor/graphics/draw/edram_geometry.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

// A barrier on a combined depth and stencil image must name both aspects unless separate layouts
// are enabled for them, so depth targets change layout as a whole.
constexpr VkImageAspectFlags kDepthAndStencil =
    VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;

Unique<VkImageView> CreateView(const VulkanDevice& device, VkImage image, VkFormat format,
                               VkImageAspectFlags aspects) {
  return ui::vulkan::Create(device,
                            VkImageViewCreateInfo{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                                  .image = image,
                                                  .viewType = VK_IMAGE_VIEW_TYPE_2D,
                                                  .format = format,
                                                  .subresourceRange = util::WholeImage(aspects)});
}

// The width comes from the key's pitch in tiles and the height from the caller, both multiplied by
// the resolution scale: a pitch of 8 tiles, each 80 pixels wide, at a horizontal scale of 2 gives
// 1280 texels. Sampled usage is requested for both kinds because the descriptor set reads the
// image.
VkImageCreateInfo DescribeImage(const RenderTargetConfig& config, RenderTargetKey key,
                                uint32_t height) {
  const uint32_t width = key.pitch_tiles_at_32bpp * edram::TileWidthPixels(key.msaa_samples, false);
  VkImageCreateInfo info = util::Image2DInfo(
      key.is_depth ? config.GetDepthVulkanFormat(key.GetDepthFormat())
                   : config.GetColorVulkanFormat(key.GetColorFormat()),
      {width * config.scale_x, height * config.scale_y},
      VK_IMAGE_USAGE_SAMPLED_BIT | (key.is_depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                                 : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT));
  info.samples = config.GetSampleCount(key.msaa_samples);
  return info;
}

}  // namespace

std::unique_ptr<VulkanRenderTarget> VulkanRenderTarget::Create(const VulkanDevice& device,
                                                               const RenderTargetConfig& config,
                                                               RenderTargetDescriptors& descriptors,
                                                               RenderTargetKey key,
                                                               uint32_t height) {
  // Owned from the start, so that returning null after a failure runs the destructor on whatever
  // exists by then.
  std::unique_ptr<VulkanRenderTarget> target(
      new VulkanRenderTarget(key, descriptors.target_pool(key.is_depth)));
  if (!target->CreateImageAndViews(device, config, height) ||
      !target->CreateDescriptorSet(device)) {
    return nullptr;
  }
  return target;
}

VulkanRenderTarget::~VulkanRenderTarget() {
  // A target whose set was never allocated still holds kNoSet, which must not reach the pool. The
  // pool is held by reference and has to outlive its targets, and the GPU must be done with the
  // set and the image by now.
  if (descriptor_index_ != SetPool::kNoSet) pool_.Free(descriptor_index_);
}

bool VulkanRenderTarget::CreateImageAndViews(const VulkanDevice& device,
                                             const RenderTargetConfig& config, uint32_t height) {
  const bool is_depth = key().is_depth;
  VkImageCreateInfo info = DescribeImage(config, key(), height);
  if (info.format == VK_FORMAT_UNDEFINED) {
    QOR_GPU_LOG_ERROR("VulkanRenderTargetCache: Unknown color render target format {}",
                      uint32_t{key().resource_format});
    return false;
  }
  const VkFormat transfer_format = is_depth ? info.format
                                            : config.GetColorOwnershipTransferVulkanFormat(
                                                  key().GetColorFormat(), key().msaa_samples);
  // Vulkan allows a view in a format other than the image's own only if the image was created with
  // this flag, so it has to be set before the image is made. Depth targets never need it here.
  if (transfer_format != info.format) info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;

  // The enum's value is the base-2 logarithm of the sample count: 2 gives 1 << 2, logged as
  // 4xMSAA.
  const std::string size = fmt::format("{}x{} {}xMSAA", info.extent.width, info.extent.height,
                                       1u << static_cast<uint32_t>(key().msaa_samples));
  const std::string name = fmt::format("{} {}", size, key().GetFormatName());
  image_ = util::CreateDedicatedAllocationImage(device, info);
  if (!image_) {
    QOR_GPU_LOG_ERROR("VulkanRenderTarget: Failed to create a {} render target image", name);
    return false;
  }

  // Fills the given member and tells whether that worked, so the && chains below stop at the first
  // view that fails.
  const auto add_view = [&](Unique<VkImageView>& view, const char* kind, VkFormat format,
                            VkImageAspectFlags aspects) {
    view = CreateView(device, image_->image.get(), format, aspects);
    if (view) return true;
    QOR_GPU_LOG_ERROR("VulkanRenderTarget: Failed to create a {} view for a {} render target", kind,
                      aspects == VK_IMAGE_ASPECT_STENCIL_BIT ? size : name);
    return false;
  };
  // A descriptor may read just one aspect of a depth and stencil image, while the attachment takes
  // both, hence three views of one image.
  if (is_depth) {
    return add_view(view_, "depth", info.format, VK_IMAGE_ASPECT_DEPTH_BIT) &&
           add_view(depth_stencil_view_, "depth / stencil", info.format, kDepthAndStencil) &&
           add_view(stencil_view_, "stencil", info.format, VK_IMAGE_ASPECT_STENCIL_BIT);
  }
  // With equal formats `transfer_view_` stays empty, and both attachment_view and
  // CreateDescriptorSet fall back to `view_`.
  return add_view(view_, "color", info.format, VK_IMAGE_ASPECT_COLOR_BIT) &&
         (transfer_format == info.format ||
          add_view(transfer_view_, "transfer", transfer_format, VK_IMAGE_ASPECT_COLOR_BIT));
}

// Needs the views to exist already, as their handles go into the set.
bool VulkanRenderTarget::CreateDescriptorSet(const VulkanDevice& device) {
  descriptor_index_ = pool_.Allocate();
  if (descriptor_index_ == SetPool::kNoSet) {
    QOR_GPU_LOG_ERROR(
        "VulkanRenderTargetCache: Failed to allocate sampled image descriptors for a {} render "
        "target",
        key().is_depth ? "depth/stencil" : "color");
    return false;
  }
  // The layout named here must be the one the image is in when a shader reads it, which is what
  // UseAsSource brings about.
  constexpr VkImageLayout kLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  const std::array<VkDescriptorImageInfo, 2> images{{
      {VK_NULL_HANDLE, (transfer_view_ ? transfer_view_ : view_).get(), kLayout},
      {VK_NULL_HANDLE, stencil_view_.get(), kLayout},
  }};
  // The second descriptor runs on into binding 1.
  const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                   .dstSet = descriptor_set(),
                                   .descriptorCount = stencil_view_ ? 2u : 1u,
                                   .descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                                   .pImageInfo = images.data()};
  // The set is written this once, before anyone can bind it, so it is never updated while the GPU
  // may be reading it.
  device.functions().vkUpdateDescriptorSets(device.device(), 1, &write, 0, nullptr);
  return true;
}

VkImageAspectFlags VulkanRenderTarget::aspects() const {
  return key().is_depth ? kDepthAndStencil : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
}

// Calls must come in the order in which the uses are recorded, because each barrier starts from
// the use that the previous call left.
void VulkanRenderTarget::Use(Barriers& barriers, const ImageUse& use) {
  barriers.PushImageMemoryBarrier(image_->image.get(), util::WholeImage(aspects()), use_, use);
  // Stored only after the push, which still needs the old value as the barrier's source.
  use_ = use;
}

}  // namespace qor::graphics::vulkan
