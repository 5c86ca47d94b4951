/*
 * Drives the texture cache with textures that have no host storage, recording what it asks for.
 * Bind writes a fetch constant and requests its slot, which can lead the base to create a
 * PlainTexture and load it through the overrides. Loads are listed in `loads` and changed slots
 * gathered in `changed_bindings`. The public flags decide how the next loads turn out.
 */
#pragma once

#include <memory>
#include <vector>

#include "qor/graphics/texture/texture_cache.h"
#include "tests/support/gpu_core/guest_gpu.h"

namespace test {

// A texture cache whose textures take 1 MiB each and hold nothing. Only k_16 needs a separate
// texture to be read as signed.
class PlainTextures : public qor::graphics::TextureCache {
 public:
  struct Load {
    uint32_t base_address;
    bool base;
    bool mips;

    bool operator==(const Load&) const = default;
  };

  // The base gets `scale` for both axes. The register file is also kept here, because Bind writes
  // to it.
  PlainTextures(GuestGpu& gpu, qor::graphics::SharedMemory& shared_memory, uint32_t scale = 1)
      : TextureCache(gpu.regs, shared_memory, scale, scale), regs_(gpu.regs) {}

  // A tiled square of 32-bit texels, with all its mips when they have an address.
  static qor::graphics::xenos::yu_gpu_texture_fetch_t Fetch(uint32_t address, uint32_t size = 64,
                                                            uint32_t mip_address = 0) {
    using namespace qor::graphics;
    // Sizes are stored less one and the pitch in units of 32 texels, so a size of 64 gives 63 and
    // a pitch of 2. Sizes should be multiples of 32. The shifts by 12 drop the low bits of the
    // addresses, which therefore have to be 4 KiB aligned.
    return xenos::yu_gpu_texture_fetch_t{.type = xenos::FetchConstantType::kTexture,
                                         .pitch = size / 32,
                                         .tiled = 1,
                                         .format = xenos::TextureFormat::k_8_8_8_8,
                                         .base_address = address >> 12,
                                         .size = ToWord(xenos::TextureSize2D{size - 1, size - 1}),
                                         .swizzle = xenos::kTextureSwizzleXYZW,
                                         .mip_max_level = 15,
                                         .dimension = xenos::DataDimension::k2DOrStacked,
                                         .mip_address = mip_address >> 12};
  }

  const TextureBinding& Bind(uint32_t slot,
                             const qor::graphics::xenos::yu_gpu_texture_fetch_t& fetch) {
    // The order matters: the register has to hold the new constant before the cache is told of the
    // write, and the request has to come before its binding is read. The slot has to be below 32
    // for the mask.
    regs_.Set(qor::graphics::regno::TextureFetchConstant(slot), fetch);
    TextureFetchConstantsWritten(1u << slot);
    RequestTextures(1u << slot);
    return texture_binding(slot);
  }

  std::vector<Load> loads;
  uint32_t changed_bindings = 0;
  bool loads_fail = false;
  bool has_resolve = false;

 private:
  using DataDimension = qor::graphics::xenos::DataDimension;

  struct PlainTexture : Texture {
    PlainTexture(TextureCache& cache, const TextureKey& key) : Texture(cache, key) {
      SetHostMemoryUsage(1 << 20);
    }
  };

  bool EnsureScaledResolveMemoryCommitted(uint32_t, uint32_t, uint32_t) override { return true; }
  bool IsSignedVersionSeparateForFormat(TextureKey key) const override {
    return key.format == qor::graphics::xenos::TextureFormat::k_16;
  }
  bool IsScaledResolveSupportedForFormat(TextureKey) const override { return true; }
  uint32_t GetHostFormatSwizzle(TextureKey) const override {
    return qor::graphics::xenos::kTextureSwizzleXYZW;
  }
  uint32_t GetMaxHostTextureWidthHeight(DataDimension) const override { return 4096; }
  uint32_t GetMaxHostTextureDepthOrArraySize(DataDimension) const override { return 256; }
  std::unique_ptr<Texture> CreateTexture(TextureKey key) override {
    return std::make_unique<PlainTexture>(*this, key);
  }
  bool TryLoadTextureDataFromResolveCache(Texture&, bool, bool) override { return has_resolve; }
  bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, bool base, bool mips) override {
    // Recorded before the result is chosen, so a load that `loads_fail` turns down is listed as
    // well.
    loads.push_back({texture.key().base_address(), base, mips});
    return !loads_fail;
  }
  // Bits gather over successive requests until a test clears them.
  void UpdateTextureBindingsImpl(uint32_t mask) override { changed_bindings |= mask; }

  qor::graphics::RegisterFile& regs_;
};

}  // namespace test
