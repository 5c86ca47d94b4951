// The views through which draws and swaps read textures.
#include "qor/base/bits.h"
#include "qor/graphics/vulkan/texture/cache.h"

namespace qor::graphics::vulkan {
namespace {

using xenos::DataDimension;
using xenos::FetchOpDimension;

// One binding can carry several signs, so both answers can be true at once, and it then gets a
// view of each kind.
bool NeedsView(const TextureCache::TextureBinding& binding, bool is_signed) {
  return is_signed ? texture_util::IsAnySignSigned(binding.swizzled_signs)
                   : texture_util::IsAnySignNotSigned(binding.swizzled_signs);
}

// The default covers 1D and 2D fetches and relies on the order of the enumerators: a data
// dimension up to k2DOrStacked fits. A k3DOrStacked fetch fits only 3D data.
bool CanFetch(FetchOpDimension fetch, DataDimension data) {
  switch (fetch) {
    case FetchOpDimension::k3DOrStacked:
      return data == DataDimension::k3D;
    case FetchOpDimension::kCube:
      return data == DataDimension::kCube;
    default:
      return data <= DataDimension::k2DOrStacked;
  }
}

// The fourth component is left out, so Z, Y, X counts as swapped whatever stands in the last
// place.
bool SwapsRedAndBlue(uint32_t host_swizzle) {
  using enum xenos::TextureSwizzle;
  return xenos::GetSwizzleComponent(host_swizzle, 0) == kZ &&
         xenos::GetSwizzleComponent(host_swizzle, 1) == kY &&
         xenos::GetSwizzleComponent(host_swizzle, 2) == kX;
}

}  // namespace

VulkanTexture* VulkanTextureCache::GetBoundTexture(const TextureBinding& binding,
                                                   bool is_signed) const {
  // A format without a separate signed image keeps both kinds of view on one texture.
  const bool separate = is_signed && IsSignedVersionSeparateForFormat(binding.key);
  return static_cast<VulkanTexture*>(separate ? binding.texture_signed : binding.texture);
}

void VulkanTextureCache::RequestTextures(uint32_t used_texture_mask) {
  TextureCache::RequestTextures(used_texture_mask);
  for (const uint32_t fetch_constant : SetBits(used_texture_mask)) {
    const TextureBinding& binding = texture_binding(fetch_constant);
    for (const bool is_signed : {false, true}) {
      auto* texture =
          static_cast<VulkanTexture*>(is_signed ? binding.texture_signed : binding.texture);
      if (texture == nullptr) continue;
      // Loading the slice records commands, which is better done before the draw's own.
      if (binding.key.dimension == DataDimension::k3D) {
        // Called for its effect; GetBindingView asks for the view itself when it is needed.
        texture->GetOrCreate3DAs2DImageView(is_signed, binding.host_swizzle);
      }
      texture->SetUsage(VulkanTexture::Usage::kGuestSampled);
    }
  }
}

void VulkanTextureCache::UpdateTextureBindingsImpl(uint32_t fetch_constant_mask) {
  for (const uint32_t fetch_constant : SetBits(fetch_constant_mask)) {
    // Cleared first, so that an invalid key, an unsupported format or a missing texture leaves
    // null views behind rather than those of an earlier binding.
    binding_views_[fetch_constant] = {};
    const TextureBinding& binding = texture_binding(fetch_constant);
    if (!binding.key.is_valid) continue;
    for (const bool is_signed : {false, true}) {
      if (!NeedsView(binding, is_signed)) continue;
      if (!GetHostFormatPair(binding.key).Get(is_signed).exists()) {
        // Noted for EndFrame, which logs it once per format.
        UnsupportedUse& use = unsupported_use(binding.key);
        (is_signed ? use.signed_view : use.unsigned_view) = true;
      } else if (VulkanTexture* texture = GetBoundTexture(binding, is_signed)) {
        // Index 0 is the unsigned view and 1 the signed.
        binding_views_[fetch_constant][is_signed] =
            texture->GetView(is_signed, binding.host_swizzle);
      }
    }
  }
}

// null_images_ is set only when the device lacks the nullDescriptor feature. With the feature, the
// null handle itself is returned and may be written to a descriptor.
VkImageView VulkanTextureCache::GetActiveBindingOrNullImageView(uint32_t fetch_constant,
                                                                FetchOpDimension dimension,
                                                                bool is_signed) {
  const VkImageView view = GetBindingView(fetch_constant, dimension, is_signed);
  return view == VK_NULL_HANDLE && null_images_ ? null_images_->GetView(dimension) : view;
}

VkImageView VulkanTextureCache::GetBindingView(uint32_t fetch_constant, FetchOpDimension dimension,
                                               bool is_signed) {
  const TextureBinding& binding = texture_binding(fetch_constant);
  if (!binding.key.is_valid) return VK_NULL_HANDLE;
  if (CanFetch(dimension, binding.key.dimension)) return binding_views_[fetch_constant][is_signed];
  // The one mismatch that can be served is a 1D or 2D fetch from a 3D texture, through a 2D image
  // of it. Cube fetches compare greater than k2D and are turned away.
  if (binding.key.dimension != DataDimension::k3D || dimension > FetchOpDimension::k2D) {
    return VK_NULL_HANDLE;
  }
  // If no sign of the binding is signed, a signed fetch falls back to the unsigned image.
  const bool as_signed = is_signed && NeedsView(binding, /*is_signed=*/true);
  VulkanTexture* texture = GetBoundTexture(binding, as_signed);
  return texture != nullptr ? texture->GetOrCreate3DAs2DImageView(as_signed, binding.host_swizzle)
                            : VK_NULL_HANDLE;
}

std::optional<VulkanTextureCache::SwapTexture> VulkanTextureCache::RequestSwapTexture() {
  const xenos::yu_gpu_texture_fetch_t fetch = register_file().GetTextureFetch(0);
  TextureKey key;
  BindingInfoFromFetchConstant(fetch, key, nullptr);
  if (!key.is_valid || key.base_page == 0 || key.dimension != DataDimension::k2DOrStacked) {
    return std::nullopt;
  }
  auto* texture = static_cast<VulkanTexture*>(FindOrCreateTexture(key));
  if (texture == nullptr) return std::nullopt;
  const uint32_t host_swizzle = GuestToHostSwizzle(fetch.swizzle, GetHostFormatSwizzle(key));
  // Made before the load, so a failure here costs no loading; the texture is marked as used only
  // once both have succeeded.
  const VkImageView view = texture->GetView(/*is_signed=*/false, host_swizzle, /*is_array=*/false);
  if (view == VK_NULL_HANDLE || !LoadTextureData(*texture)) return std::nullopt;
  texture->MarkAsUsed();
  texture->SetUsage(VulkanTexture::Usage::kSwapSampled);

  // Taken from the key of the texture that was found. With a scale of 2 by 2, 1280 by 720 becomes
  // 2560 by 1440, and the unscaled size stays 1280 by 720.
  const VkExtent2D scale = GetScale(texture->key());
  return SwapTexture{.view = view,
                     .width = key.width() * scale.width,
                     .height = key.height() * scale.height,
                     .unscaled_width = key.width(),
                     .unscaled_height = key.height(),
                     .format = key.format,
                     .red_blue_swapped = SwapsRedAndBlue(host_swizzle)};
}

}  // namespace qor::graphics::vulkan
