// From fetch constants to the textures that are bound to them.
#include "qor/base/bits.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/texture/texture_cache.h"

namespace qor::graphics {
namespace {

// The "AS_16_16_16_16" formats only ask for more precision in filtering.
xenos::TextureFormat GetStorageFormat(xenos::TextureFormat format) {
  using enum xenos::TextureFormat;
  // The key holds the storage format, so the same data fetched through either name shares one
  // texture.
  switch (format) {
    case k_8_8_8_8_AS_16_16_16_16:
      return k_8_8_8_8;
    case k_DXT1_AS_16_16_16_16:
      return k_DXT1;
    case k_DXT2_3_AS_16_16_16_16:
      return k_DXT2_3;
    case k_DXT4_5_AS_16_16_16_16:
      return k_DXT4_5;
    case k_2_10_10_10_AS_16_16_16_16:
      return k_2_10_10_10;
    case k_10_11_11_AS_16_16_16_16:
      return k_10_11_11;
    case k_11_11_10_AS_16_16_16_16:
      return k_11_11_10;
    default:
      return format;
  }
}

bool IsTextureType(xenos::FetchConstantType type) {
  return type == xenos::FetchConstantType::kTexture ||
         (type == xenos::FetchConstantType::kInvalidVertex &&
          FLAGS_gpu_allow_invalid_fetch_constants.Get());
}

}  // namespace

void TextureCache::BindingInfoFromFetchConstant(const xenos::yu_gpu_texture_fetch_t& fetch,
                                                TextureKey& key, uint8_t* swizzled_signs) {
  // The key stays invalid and the signs 0 on each early return below. `is_valid` is set only once
  // the other fields are filled in, and MakeBinding tests it before using the key.
  key = TextureKey();
  if (swizzled_signs != nullptr) *swizzled_signs = 0;
  if (!IsTextureType(fetch.type)) return;

  uint32_t width_minus_1, height_minus_1, depth_minus_1, base_page, mip_page, mip_max_level;
  texture_util::GetSubresourcesFromFetchConstant(fetch, &width_minus_1, &height_minus_1,
                                                 &depth_minus_1, &base_page, &mip_page, nullptr,
                                                 &mip_max_level);
  // Only a 1D texture can be wider than the key and the guest's layout allow.
  if ((base_page == 0 && mip_page == 0) || width_minus_1 >= xenos::kTexture2DCubeMaxWidthHeight)
    return;

  key.base_page = base_page;
  key.mip_page = mip_page;
  key.dimension = fetch.dimension;
  key.width_minus_1 = width_minus_1;
  key.height_minus_1 = height_minus_1;
  key.depth_or_array_size_minus_1 = depth_minus_1;
  // The pitch describes the base level only. Without one it stays 0, so that constants differing
  // just in an unused pitch make the same key. A zero pitch is replaced by the width in tiles,
  // rounded up: at 32 texels a tile, a width of 100 gives 4.
  if (base_page != 0) {
    key.pitch =
        fetch.pitch != 0 ? fetch.pitch : DivRoundUp(key.width(), xenos::kTextureTileWidthHeight);
  }
  key.mip_max_level = mip_max_level;
  key.tiled = fetch.tiled;
  key.packed_mips = fetch.packed_mips;
  key.format = GetStorageFormat(fetch.format);
  key.endianness = fetch.endianness;
  key.is_valid = 1;
  if (swizzled_signs != nullptr) *swizzled_signs = texture_util::SwizzleSigns(fetch);
}

uint32_t TextureCache::GuestToHostSwizzle(uint32_t guest_swizzle, uint32_t host_format_swizzle) {
  // Chains two swizzles: the guest's picks a component of its format, and the host format's tells
  // where that component is found. If the guest asks for component 2 and the host format keeps it
  // in its first, the result is the first.
  const auto host_component = [&](uint32_t component) {
    const auto guest = static_cast<uint32_t>(xenos::GetSwizzleComponent(guest_swizzle, component));
    if (guest < 4) return xenos::GetSwizzleComponent(host_format_swizzle, guest);
    // Values from 4 up are constants: even ones give 0 and odd ones give 1.
    return guest % 2 == 0 ? xenos::TextureSwizzle::k0 : xenos::TextureSwizzle::k1;
  };
  return xenos::MakeTextureSwizzle(host_component(0), host_component(1), host_component(2),
                                   host_component(3));
}

void TextureCache::RequestTextures(uint32_t used_texture_mask) {
  // Has to come before the loop, which skips slots whose sync bit is still set.
  if (any_texture_outdated_) NoticeOutdatedBindings();

  uint32_t changed = 0;
  // Slots that are out of sync but unused keep their state until a request needs them.
  for (const uint32_t slot : SetBits(used_texture_mask & ~bindings_in_sync_)) {
    const TextureBinding binding = MakeBinding(slot);
    // Compared before the old binding is overwritten. A slot that only needed its data reloaded
    // yields an equal binding, so the backend is not told of it.
    if (binding != bindings_[slot]) changed |= 1u << slot;
    bindings_[slot] = binding;
    // A load that fails is tried again at the next request.
    if (LoadBinding(binding)) bindings_in_sync_ |= 1u << slot;
  }
  // Covers slots that were already in sync as well, because the loop above did not touch those.
  for (const uint32_t slot : SetBits(used_texture_mask)) {
    for (Texture* texture : {bindings_[slot].texture, bindings_[slot].texture_signed}) {
      if (texture != nullptr) texture->MarkAsUsed();
    }
  }
  // The backend is called last, when `bindings_` holds the new textures.
  if (changed != 0) UpdateTextureBindingsImpl(changed);
}

void TextureCache::NoticeOutdatedBindings() {
  // The flag can be cleared at once, since the scan covers every slot in sync, used by this draw
  // or not. The others will be loaded again anyway.
  any_texture_outdated_ = false;
  for (const uint32_t slot : SetBits(bindings_in_sync_)) {
    for (const Texture* texture : {bindings_[slot].texture, bindings_[slot].texture_signed}) {
      if (texture != nullptr && texture->IsOutdated()) bindings_in_sync_ &= ~(1u << slot);
    }
  }
}

TextureCache::TextureBinding TextureCache::MakeBinding(uint32_t fetch_constant) {
  const xenos::yu_gpu_texture_fetch_t fetch = register_file_.GetTextureFetch(fetch_constant);
  TextureBinding binding;
  BindingInfoFromFetchConstant(fetch, binding.key, &binding.swizzled_signs);
  if (!binding.key.is_valid) return binding;
  binding.host_swizzle = GuestToHostSwizzle(fetch.swizzle, GetHostFormatSwizzle(binding.key));

  // The slot's old textures are offered for reuse, so this must run before RequestTextures
  // replaces the binding.
  const TextureBinding& previous = bindings_[fetch_constant];
  const bool is_separate = IsSignedVersionSeparateForFormat(binding.key);
  // When signed data needs its own texture, the signs decide which ones are bound: all unsigned
  // takes the first, all signed the second, and a mix, such as one signed component among unsigned
  // ones, takes both. Otherwise one texture serves every sign.
  if (!is_separate || texture_util::IsAnySignNotSigned(binding.swizzled_signs)) {
    binding.texture = FindBoundTexture(binding.key, previous.texture);
  }
  if (is_separate && texture_util::IsAnySignSigned(binding.swizzled_signs)) {
    TextureKey signed_key = binding.key;
    // Set on a copy, so that the binding's own key stays that of the unsigned version.
    signed_key.signed_separate = 1;
    binding.texture_signed = FindBoundTexture(signed_key, previous.texture_signed);
  }
  return binding;
}

// Games write the same constants again and again. With scaling, though, a write to the texture's
// memory can make the same key mean its scaled twin.
TextureCache::Texture* TextureCache::FindBoundTexture(TextureKey key, Texture* previous) {
  if (previous != nullptr && !IsDrawResolutionScaled() && previous->key() == key) return previous;
  return FindOrCreateTexture(key);
}

bool TextureCache::LoadBinding(const TextureBinding& binding) {
  bool loaded = true;
  // The second texture is loaded even if the first fails. A null one counts as loaded, so a slot
  // with an invalid fetch constant comes in sync without any work.
  for (Texture* texture : {binding.texture, binding.texture_signed}) {
    if (texture != nullptr && !LoadTextureData(*texture)) loaded = false;
  }
  return loaded;
}

uint32_t TextureCache::Unbind(const Texture* texture) {
  uint32_t unbound = 0;
  for (uint32_t slot = 0; slot < bindings_.size(); ++slot) {
    TextureBinding& binding = bindings_[slot];
    // Null matches every slot. Otherwise a slot is emptied entirely even if only one of its two
    // textures matches.
    if (texture != nullptr && binding.texture != texture && binding.texture_signed != texture)
      continue;
    // Only slots that had a valid key are reported. All emptied slots go out of sync, so the next
    // request that uses them builds them anew.
    if (binding.key.is_valid) unbound |= 1u << slot;
    binding = TextureBinding();
    bindings_in_sync_ &= ~(1u << slot);
  }
  return unbound;
}

}  // namespace qor::graphics
