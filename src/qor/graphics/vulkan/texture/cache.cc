/*
 * Builds the Vulkan half of the texture cache and answers the base class's questions about
 * formats, sizes and scaling. Create runs Initialize, whose steps feed one another: the host
 * formats decide which load pipelines are built. Many of the other calls pass on to members,
 * filling in the submission numbers or register contents they need. Uses of unsupported formats
 * gather in unsupported_uses_ from BeginFrame until EndFrame logs them.
 */
#include "qor/graphics/vulkan/texture/cache.h"

#include <utility>

#include "qor/graphics/guest/format_info.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

std::unique_ptr<VulkanTextureCache> VulkanTextureCache::Create(const RegisterFile& register_file,
                                                               VulkanSharedMemory& shared_memory,
                                                               uint32_t draw_resolution_scale_x,
                                                               uint32_t draw_resolution_scale_y,
                                                               Services& services) {
  std::unique_ptr<VulkanTextureCache> cache(new VulkanTextureCache(
      register_file, shared_memory, draw_resolution_scale_x, draw_resolution_scale_y, services));
  // On failure the half-built cache is destroyed here, so the destructor has to work with the
  // later members still empty.
  return cache->Initialize() ? std::move(cache) : nullptr;
}

VulkanTextureCache::VulkanTextureCache(const RegisterFile& register_file,
                                       VulkanSharedMemory& shared_memory,
                                       uint32_t draw_resolution_scale_x,
                                       uint32_t draw_resolution_scale_y, Services& services)
    : TextureCache(register_file, shared_memory, draw_resolution_scale_x, draw_resolution_scale_y),
      services_(services),
      device_(services.device),
      shared_memory_(shared_memory),
      samplers_(services.device) {}

// Textures are created with a reference to this cache, so they go while its members, the allocator
// among them, still exist.
VulkanTextureCache::~VulkanTextureCache() { DestroyAllTextures(/*from_destructor=*/true); }

bool VulkanTextureCache::Initialize() {
  // VMA then takes no locks of its own, so allocations must not run on two threads at once.
  allocator_ = ui::vulkan::CreateVmaAllocator(device_, /*externally_synchronized=*/true);
  if (allocator_ == nullptr) return false;
  if (IsDrawResolutionScaled()) {
    // The buffer is told the factor in area: 2 by 3 gives 6.
    scaled_resolve_.emplace(services_, draw_resolution_scale_x() * draw_resolution_scale_y());
    if (!scaled_resolve_->InitializeScaledResolveBuffer()) return false;
  }
  host_formats_ = HostFormats::Choose([this](VkFormat format) {
    return device_.GetFormatProperties(format).optimalTilingFeatures;
  });
  if (!host_formats_) return false;
  const VkDescriptorSetLayout buffer_set_layout =
      services_.descriptors.GetSingleTransientDescriptorLayout(
          SingleTransientDescriptorLayout::kStorageBufferCompute);
  // Has to follow the choice of host formats, as that choice tells which load shaders are needed.
  if (!load_pipelines_.Initialize(device_, buffer_set_layout, host_formats_->GetNeededLoadShaders(),
                                  IsDrawResolutionScaled())) {
    return false;
  }
  // With null descriptors no null images are needed and setup ends here, so a step added below
  // would be skipped on such devices.
  if (device_.properties().nullDescriptor) return true;
  null_images_ = NullImages::Create(device_);
  return null_images_.has_value();
}

void VulkanTextureCache::BeginSubmission(uint64_t submission) {
  TextureCache::BeginSubmission(submission);
  // Done here rather than in Initialize, because clearing goes through services_ and needs an open
  // submission to record into.
  if (null_images_) null_images_->EnsureCleared(services_);
}

void VulkanTextureCache::BeginFrame() {
  TextureCache::BeginFrame();
  unsupported_uses_ = {};
}

void VulkanTextureCache::EndFrame() {
  bool has_heading = false;
  for (uint32_t format = 0; format < unsupported_uses_.size(); ++format) {
    // The entry is emptied as it is read, so a use is logged for one frame and not again for the
    // next.
    const UnsupportedUse use = std::exchange(unsupported_uses_[format], {});
    if (!use.resource && !use.unsigned_view && !use.signed_view) continue;
    if (!std::exchange(has_heading, true)) {
      QOR_GPU_LOG_ERROR("Unsupported texture formats used in the frame:");
    }
    QOR_GPU_LOG_ERROR("* {}{}{}{}", FormatInfo::Get(format)->name, use.resource ? " resource" : "",
                      use.unsigned_view ? " unsigned" : "", use.signed_view ? " signed" : "");
  }
}

std::unique_ptr<TextureCache::Texture> VulkanTextureCache::CreateTexture(TextureKey key) {
  return VulkanTexture::Create(*this, key);
}

VkExtent2D VulkanTextureCache::GetScale(const TextureKey& key) const {
  if (!key.scaled_resolve) return {1, 1};
  return {draw_resolution_scale_x(), draw_resolution_scale_y()};
}

bool VulkanTextureCache::IsSignedVersionSeparateForFormat(TextureKey key) const {
  return GetHostFormatPair(key).IsSignedSeparate();
}

bool VulkanTextureCache::IsScaledResolveSupportedForFormat(TextureKey key) const {
  const LoadShaderIndex shader = GetHostFormatPair(key).GetImageFormat(key).load_shader;
  // A null pipeline is the sign that this format's load shader has no variant for scaled data.
  return load_pipelines_.Get(shader, /*resolution_scaled=*/true) != VK_NULL_HANDLE;
}

uint32_t VulkanTextureCache::GetHostFormatSwizzle(TextureKey key) const {
  return GetHostFormatPair(key).swizzle;
}

uint32_t VulkanTextureCache::GetMaxHostTextureWidthHeight(xenos::DataDimension dimension) const {
  switch (dimension) {
    case xenos::DataDimension::k3D:
      return device_.properties().maxImageDimension3D;
    case xenos::DataDimension::kCube:
      return device_.properties().maxImageDimensionCube;
    default:
      return device_.properties().maxImageDimension2D;
  }
}

// Vulkan has one limit for all three sides of a 3D image, a cube is fixed at its faces, and the
// rest are stacked as array layers.
uint32_t VulkanTextureCache::GetMaxHostTextureDepthOrArraySize(
    xenos::DataDimension dimension) const {
  switch (dimension) {
    case xenos::DataDimension::k3D:
      return device_.properties().maxImageDimension3D;
    case xenos::DataDimension::kCube:
      return xenos::kCubeFaceCount;
    default:
      return device_.properties().maxImageArrayLayers;
  }
}

SamplerParameters VulkanTextureCache::GetSamplerParameters(
    const SpirvShader::SamplerBinding& binding) const {
  return samplers_.GetSamplerParameters(
      binding, register_file().GetTextureFetch(binding.fetch_constant), *host_formats_);
}

// The two numbers let the sampler cache tell busy samplers from idle ones: one last used in
// submission 7 may still be in use while 6 is the latest completed.
VkSampler VulkanTextureCache::UseSampler(SamplerParameters parameters, bool& has_overflowed) {
  return samplers_.UseSampler(parameters, services_.submissions.current_submission(),
                              services_.submissions.completed_submission(), has_overflowed);
}

VkBuffer VulkanTextureCache::scaled_resolve_buffer() const {
  return scaled_resolve_ ? scaled_resolve_->buffer() : VK_NULL_HANDLE;
}

std::optional<VulkanTextureCache::ScaledResolveRange> VulkanTextureCache::GetScaledResolveRange(
    uint32_t start, uint32_t length, uint32_t length_alignment_log2) const {
  if (!scaled_resolve_) return std::nullopt;
  return scaled_resolve_->GetRange(start, length, length_alignment_log2);
}

bool VulkanTextureCache::EnsureScaledResolveMemoryCommitted(uint32_t start, uint32_t length,
                                                            uint32_t length_alignment_log2) {
  const auto range = GetScaledResolveRange(start, length, length_alignment_log2);
  // No range, as when resolution is not scaled, means false without an attempt to allocate.
  return range && scaled_resolve_->EnsureScaledResolveBufferAllocated(*range);
}

void VulkanTextureCache::UseScaledResolveBufferForRead() {
  // Without scaling there is no such buffer and nothing to do, so callers need not check first.
  if (scaled_resolve_) scaled_resolve_->UseForRead();
}

void VulkanTextureCache::UseScaledResolveBufferForWrite(VkDeviceSize offset, VkDeviceSize length) {
  if (scaled_resolve_) scaled_resolve_->UseForWrite({offset, length});
}

}  // namespace qor::graphics::vulkan
