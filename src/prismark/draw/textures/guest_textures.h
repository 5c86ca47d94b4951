#pragma once

#include <array>
#include <optional>
#include <unordered_set>

#include "prismark/device/resolved_textures.h"
#include "prismark/draw/textures/hd_textures.h"
#include "prismark/draw/textures/texture_formats.h"
#include "prismark/draw/textures/texture_loader.h"
#include "qor/graphics/texture/texture_cache.h"

namespace prismark {

// The host's copies of the guest's textures, decoded from the mirror, and what replaces them: the
// HD pack's pictures and the texture patcher's. Renderer thread only.
class GuestTextures final : public qor::graphics::TextureCache {
 public:
  // Since the start, but for the count.
  struct Totals {
    uint64_t loads = 0;
    uint64_t loaded_bytes = 0;
    uint64_t loads_unchanged = 0;
    uint64_t unsupported = 0;
    uint64_t textures = 0;
  };

  GuestTextures(const qor::graphics::RegisterFile& registers, GuestMemory& mirror,
                ResolvedTextures& resolved, gfx::Context* context);
  ~GuestTextures() override { DestroyAllTextures(/*from_destructor=*/true); }

  using TextureCache::BeginFrame;
  void BeginFrame(uint64_t next_frame, uint64_t completed_frame);
  void RequestTextures(uint32_t used_texture_mask) override;

  // Of the requested fetch constant. Null when it has no texture, or one of another dimension.
  gfx::TextureView* GetView(uint32_t fetch_constant,
                            qor::graphics::xenos::FetchOpDimension dimension, bool is_signed,
                            bool& dimension_mismatch);
  // Grows whenever a view that has been handed out may no longer be the right one.
  uint64_t binding_generation() const { return binding_generation_; }
  const Totals& totals() const { return totals_; }

 private:
  using DataDimension = qor::graphics::xenos::DataDimension;

  class HostTexture final : public Texture {
   public:
    HostTexture(GuestTextures& owner, const TextureKey& key, gfx::Ref<gfx::Texture> texture,
                gfx::Format signed_format);
    ~HostTexture() override;

    GuestTextures& owner;
    const gfx::Ref<gfx::Texture> texture;
    gfx::Ref<gfx::TextureView> signed_view;
    // What is drawn in the texture's place while HD textures are on.
    gfx::Ref<gfx::Texture> hd_texture;
    bool hd_is_patched = false;
    bool repatch_pending = false;
  };

  uint32_t GetHostFormatSwizzle(TextureKey key) const override { return FormatOf(key).swizzle; }
  uint32_t GetMaxHostTextureWidthHeight(DataDimension dimension) const override;
  uint32_t GetMaxHostTextureDepthOrArraySize(DataDimension dimension) const override;
  std::unique_ptr<Texture> CreateTexture(TextureKey key) override;
  bool TryLoadTextureDataFromResolveCache(Texture& texture, bool load_base,
                                          bool load_mips) override;
  bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, bool load_base,
                                             bool load_mips) override;
  void UpdateTextureBindingsImpl(uint32_t) override { ++binding_generation_; }

  const TextureFormatRow& FormatOf(const TextureKey& key) const {
    return GetHostFormat(key, bc_supported_);
  }
  std::span<const uint8_t> BaseLevel(const Texture& texture) const {
    return mirror_.GuestBytes(texture.key().base_address(), texture.guest_base_size());
  }
  void NoticeChangedFetchConstants(uint32_t mask);
  bool LoadFromMemory(HostTexture& texture, bool base, bool mips);

  void RepatchAll();
  void Patch(HostTexture& texture, bool again);
  void PatchHd(HostTexture& texture, TexturePatcher patcher, bool again);
  void DropPatchedHd(HostTexture& texture);
  // The HD pack's picture of the texture, whose view is drawn in its place; null without one.
  gfx::Texture* HdView(const HostTexture& texture);
  void SetHdTexture(HostTexture& texture, gfx::Texture* hd_texture, bool is_patched);

  GuestMemory& mirror_;
  ResolvedTextures& resolved_;
  gfx::Context* context_;
  const bool bc_supported_;
  TextureLoader loader_;
  HdTextures hd_textures_;

  // As the last request of each saw them.
  std::array<qor::graphics::WordsOf<qor::graphics::xenos::yu_gpu_texture_fetch_t>,
             qor::graphics::xenos::kTextureFetchConstantCount>
      fetch_constants_{};
  // The textures that the patcher has claimed.
  std::unordered_set<HostTexture*> patched_;
  uint32_t seen_repatch_count_ = RepatchCount();
  uint64_t binding_generation_ = 1;
  Totals totals_;
};

}  // namespace prismark
