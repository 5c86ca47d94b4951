/*
 * Creates the Vulkan image behind a guest texture, follows its usage for barriers, and keeps its
 * views. Create derives the image from the key and the host formats, and the object then owns
 * image and allocation. SetUsage queues the transition from the recorded usage to the new one, so
 * every change of layout has to go through it. GetView makes views on demand and holds them as
 * long as the texture. A 3D texture can also own a wrapper, a second texture with its first slice
 * as a 2D image, loaded again through the cache when used.
 */
#include "qor/graphics/vulkan/texture/texture.h"

#include <algorithm>

#include "qor/graphics/flags/flags.h"
#include "qor/graphics/vulkan/texture/cache.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using xenos::DataDimension;

ImageUse GetTextureUsageMasks(const Services& services, VulkanTexture::Usage usage) {
  constexpr VkImageLayout kSampledLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  switch (usage) {
    case VulkanTexture::Usage::kUntouched:
      // An empty use, so the first transition has nothing to wait for and no contents to keep.
      break;
    case VulkanTexture::Usage::kLoadTarget:
      return util::kTransferDestination;
    case VulkanTexture::Usage::kGuestSampled:
      return {services.guest_shader_pipeline_stages, VK_ACCESS_SHADER_READ_BIT, kSampledLayout};
    case VulkanTexture::Usage::kSwapSampled:
      return {VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
              VK_ACCESS_SHADER_READ_BIT, kSampledLayout};
  }
  return {};
}

VkComponentMapping GetComponentMapping(uint32_t host_swizzle) {
  // By xenos::TextureSwizzle; the last two are the identity.
  constexpr std::array<VkComponentSwizzle, 8> kSources{
      VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G,    VK_COMPONENT_SWIZZLE_B,
      VK_COMPONENT_SWIZZLE_A, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ONE};
  const auto map = [&](uint32_t component) {
    const auto source = static_cast<uint32_t>(xenos::GetSwizzleComponent(host_swizzle, component));
    // A component that maps to itself becomes the identity, so XYZW gives a mapping without any
    // swizzle. Were X to read W, source 3 would give A.
    return source == component ? VK_COMPONENT_SWIZZLE_IDENTITY : kSources[source];
  };
  return {map(0), map(1), map(2), map(3)};
}

// A 1D texture is a 2D image.
VkImageCreateInfo GetImageInfo(const TextureKey& key, VkFormat format, VkExtent2D scale,
                               bool is_3d_image) {
  VkImageCreateInfo info =
      util::Image2DInfo(format, {key.width() * scale.width, key.height() * scale.height},
                        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
  // The key holds the highest level's index: 3 means four levels.
  info.mipLevels = key.mip_max_level + 1;
  // One field of the key is the depth of a 3D image, or else the number of layers, which is six
  // for a cube.
  if (is_3d_image) {
    info.imageType = VK_IMAGE_TYPE_3D;
    info.extent.depth = key.depth_or_array_size();
  } else {
    info.arrayLayers = key.depth_or_array_size();
  }
  if (key.dimension == DataDimension::kCube) info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  return info;
}

}  // namespace

std::unique_ptr<VulkanTexture> VulkanTexture::Create(VulkanTextureCache& cache,
                                                     const TextureKey& key,
                                                     bool as_3d_to_2d_wrapper) {
  // A guest's fetch constant can say so, but no host has such a cube.
  if (key.dimension == DataDimension::kCube) {
    const VkExtent2D scale = cache.GetScale(key);
    // Vulkan requires square cube faces. The scaled sizes are compared because the scale can
    // differ between the axes.
    if (key.width() * scale.width != key.height() * scale.height) return nullptr;
  }
  const HostFormatPair& pair = cache.GetHostFormatPair(key);
  const VkFormat formats[] = {pair.GetImageFormat(key).format, pair.signed_format.format};
  if (formats[0] == VK_FORMAT_UNDEFINED) {
    // Recorded for the key, so that the cache knows its format has no host image.
    cache.unsupported_use(key).resource = true;
    return nullptr;
  }
  VkImageCreateInfo info =
      GetImageInfo(key, formats[0], cache.GetScale(key),
                   key.dimension == DataDimension::k3D && !as_3d_to_2d_wrapper);
  const VkImageFormatListCreateInfo format_list{
      .sType = VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO,
      .viewFormatCount = std::size(formats),
      .pViewFormats = formats};
  // Signed and unsigned views of one image need the mutable flag when their formats differ. The
  // list limits the formats that the driver must provide for, and it has to outlive
  // vmaCreateImage, which reads it through pNext.
  if (pair.compatible && formats[0] != formats[1]) {
    info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    if (cache.device_.extensions().KHR_image_format_list) info.pNext = &format_list;
  }

  const VmaAllocationCreateInfo allocation_info{.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE};
  VkImage image;
  VmaAllocation allocation;
  if (vmaCreateImage(cache.allocator_.get(), &info, &allocation_info, &image, &allocation,
                     nullptr) != VK_SUCCESS) {
    return nullptr;
  }
  // From here the texture owns both handles, and its destructor frees them. A wrapper is passed as
  // untracked.
  std::unique_ptr<VulkanTexture> texture(
      new VulkanTexture(cache, key, image, allocation, /*tracked=*/!as_3d_to_2d_wrapper));
  texture->is_3d_as_2d_wrapper = as_3d_to_2d_wrapper;
  return texture;
}

VulkanTexture::VulkanTexture(VulkanTextureCache& cache, const TextureKey& key, VkImage image,
                             VmaAllocation allocation, bool tracked)
    : Texture(cache, key, tracked), cache_(cache), image_(image), allocation_(allocation) {
  VmaAllocationInfo info;
  vmaGetAllocationInfo(cache.allocator_.get(), allocation, &info);
  // The size of the allocation, which can exceed what the texels need.
  SetHostMemoryUsage(info.size);
}

VulkanTexture::~VulkanTexture() {
  // Members are destroyed after this body, so without the explicit clear the views would outlive
  // their image.
  views_.clear();
  vmaDestroyImage(cache_.allocator_.get(), image_, allocation_);
}

void VulkanTexture::SetUsage(Usage usage) {
  // The same usage queues no barrier, so repeated draws with a texture cost nothing here.
  if (usage == usage_) return;
  Services& services = cache_.services_;
  services.barriers.PushImageMemoryBarrier(image_, util::WholeImage(),
                                           GetTextureUsageMasks(services, usage_),
                                           GetTextureUsageMasks(services, usage));
  usage_ = usage;
}

VkImageView VulkanTexture::GetView(bool is_signed, uint32_t host_swizzle, bool is_array) {
  const HostFormatPair& pair = cache_.GetHostFormatPair(key());
  const VkFormat format = pair.Get(is_signed).format;
  if (format == VK_FORMAT_UNDEFINED) return VK_NULL_HANDLE;
  const ViewKey view_key{
      .is_signed_separate_view = format != pair.unsigned_format.format,
      .host_swizzle = cache_.device_.properties().imageViewFormatSwizzle
                          ? host_swizzle
                          : xenos::kTextureSwizzleXYZW,
      .is_array = is_array && !IsImage3D() && key().dimension != DataDimension::kCube};
  const auto found =
      std::ranges::find_if(views_, [&](const auto& view) { return view.first == view_key; });
  if (found != views_.end()) return found->second.get();

  Unique<VkImageView> view = CreateView(format, view_key);
  // Growing the vector moves the owners and not the Vulkan handles, so those returned earlier stay
  // valid.
  if (view) return views_.emplace_back(view_key, std::move(view)).second.get();
  if (is_3d_as_2d_wrapper) {
    QOR_GPU_LOG_ERROR("VulkanTextureCache: Failed to create 3D-as-2D wrapper image view");
  } else {
    QOR_GPU_LOG_ERROR(
        "VulkanTextureCache: Failed to create an image view for Vulkan format {} ({}signed) with "
        "swizzle 0x{:3X}",
        static_cast<uint32_t>(format), is_signed ? "" : "un", uint32_t{view_key.host_swizzle});
  }
  return VK_NULL_HANDLE;
}

Unique<VkImageView> VulkanTexture::CreateView(VkFormat format, ViewKey view_key) const {
  VkImageViewCreateInfo info{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                             .image = image_,
                             .viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY,
                             .format = format,
                             .components = GetComponentMapping(view_key.host_swizzle),
                             .subresourceRange = util::WholeImage()};
  // A cube is also a layered 2D image, so it has to be told apart before the 2D cases.
  if (key().dimension == DataDimension::kCube) {
    info.viewType = VK_IMAGE_VIEW_TYPE_CUBE;
  } else if (IsImage3D()) {
    info.viewType = VK_IMAGE_VIEW_TYPE_3D;
  } else if (!view_key.is_array) {
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    // A plain 2D view can show only one layer, so it takes the first of an array.
    info.subresourceRange.layerCount = 1;
  }
  return ui::vulkan::Create(cache_.device_, info);
}

VkImageView VulkanTexture::GetOrCreate3DAs2DImageView(bool is_signed, uint32_t host_swizzle) {
  // Null also tells the caller that the wrapper could not be made or loaded.
  if (!FLAGS_gpu_3d_to_2d_texture.Get() || !UpdateWrapper()) return VK_NULL_HANDLE;
  return wrapper_->GetView(is_signed, host_swizzle);
}

// The wrapper watches its guest memory as any texture does, so loading it again is free until the
// slice has been written.
bool VulkanTexture::UpdateWrapper() {
  // The wrapper holds only the base level, and page 0 means that there is none to load.
  if (key().base_page == 0) return false;
  if (wrapper_ == nullptr) {
    // The same guest address with one slice and one level, so 64 slices become 1 while width and
    // height stay.
    TextureKey slice_key = key();
    slice_key.depth_or_array_size_minus_1 = 0;
    slice_key.mip_max_level = 0;
    wrapper_ = Create(cache_, slice_key, /*as_3d_to_2d_wrapper=*/true);
    if (wrapper_ == nullptr) {
      QOR_GPU_LOG_ERROR("VulkanTextureCache: Failed to create 3D-as-2D wrapper image");
      return false;
    }
  }
  // After a failure it is kept, since earlier draws may still be reading it.
  if (!cache_.LoadTextureData(*wrapper_)) {
    QOR_GPU_LOG_ERROR("VulkanTextureCache: Failed to load 3D-as-2D wrapper data");
    return false;
  }
  // Loading can leave the image as a load target, so it is made ready for sampling afterwards; if
  // nothing was loaded, this does nothing.
  wrapper_->SetUsage(Usage::kGuestSampled);
  return true;
}

}  // namespace qor::graphics::vulkan
