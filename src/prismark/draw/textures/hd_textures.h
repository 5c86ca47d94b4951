#pragma once

#include <span>
#include <unordered_map>

#include "prismark/draw/hd/hd_pack.h"
#include "prismark/draw/notes/texture_patcher.h"
#include "prismark/gfx/render_device.h"
#include "qor/graphics/texture/texture_key.h"

namespace prismark {

// Makes host textures of the HD pack's pictures. `base_level` is the game texture's, as it lies in
// guest memory. Renderer thread only.
class HdTextures {
 public:
  using TextureKey = qor::graphics::TextureKey;

  explicit HdTextures(gfx::RenderDevice* device) : device_(device) {}

  // The pack's picture, which is kept for good; null without one or while HD textures are off.
  gfx::Texture* Find(const TextureKey& key, std::span<const uint8_t> base_level);
  // The pack's picture after the patcher has drawn over it; null when there is none to patch.
  gfx::Ref<gfx::Texture> MakePatched(const TextureKey& key, std::span<const uint8_t> base_level,
                                     TexturePatcher patcher, bool again) const;

 private:
  gfx::Ref<gfx::Texture> Load(const HdPack& pack, uint64_t pack_key, const TextureKey& key);
  gfx::Ref<gfx::Texture> Create(const gfx::TextureDesc& desc, std::span<const uint8_t> data) const;

  gfx::RenderDevice* device_;
  // Null records a miss.
  std::unordered_map<uint64_t, gfx::Ref<gfx::Texture>> textures_;
  uint32_t made_ = 0;
  uint64_t made_bytes_ = 0;
};

}  // namespace prismark
