#pragma once

#include <array>
#include <utility>

#include "prismark/draw/textures/guest_textures.h"
#include "prismark/draw/textures/samplers.h"

namespace prismark {

// Answers what each texture fetch of a draw reads: a resolve's texture if there is one, else the
// guest texture, else a placeholder. The fetch constants are those of the register file, and have
// been requested from the guest textures. Renderer thread only.
class Textures {
 public:
  using TextureBinding = qor::graphics::SpirvShader::TextureBinding;
  using SamplerBinding = qor::graphics::SpirvShader::SamplerBinding;

  struct Swizzle {
    uint32_t components = qor::graphics::xenos::kTextureSwizzle0000;
    uint8_t signs = 0;
  };

  // The views handed out, by their source.
  struct Counts {
    uint32_t resolved = 0;
    uint32_t guest = 0;
    uint32_t placeholders = 0;
    uint32_t other_dimension = 0;
  };

  Textures(gfx::RenderDevice* device, const qor::graphics::RegisterFile& registers,
           ResolvedTextures& resolved, GuestTextures& guest)
      : device_(device), registers_(registers), resolved_(resolved), guest_(guest) {}

  bool Initialize();

  // Never null.
  gfx::TextureView* View(TextureBinding binding);
  bool IsPlaceholder(const gfx::TextureView* view) const;
  gfx::Sampler* Sampler(SamplerBinding binding, float lod_bias);
  Swizzle HostSwizzle(uint32_t slot) { return Facts(slot).swizzle; }
  // The resolve that a 1D or 2D fetch constant reads, or null.
  const ResolvedTexture* Resolved(uint32_t slot) { return Facts(slot).resolved; }
  bool IsResolved(uint32_t slot) { return Resolved(slot) != nullptr; }
  // Whether the fetch constant reads a depth resolve as four bytes.
  bool ReadsPacked(uint32_t slot) { return Facts(slot).packed; }

  // The address of the last depth resolve that was bound that way; 0 for none.
  uint32_t TakePackedRead() { return std::exchange(last_packed_read_, 0); }
  Counts TakeCounts() { return std::exchange(counts_, {}); }

 private:
  using Fetch = qor::graphics::xenos::yu_gpu_texture_fetch_t;

  enum Placeholder { k2D, k3D, kCube, kPacked, kPlaceholderCount };

  // An answer, with what it was found for.
  template <typename Answer>
  struct Cached {
    qor::graphics::WordsOf<Fetch> fetch{};
    uint64_t generation = 0;
    Answer answer;
  };

  struct SlotFacts {
    Swizzle swizzle;
    const ResolvedTexture* resolved = nullptr;
    bool packed = false;
  };

  struct FoundView {
    gfx::TextureView* view = nullptr;
    uint32_t Counts::*source = nullptr;
    bool reads_guest_memory = false;  // Where a resolve could have been.
    uint32_t packed_address = 0;
  };

  struct Slot {
    Cached<SlotFacts> facts;
    // By the placeholder of the dimension, then unsigned and signed.
    Cached<FoundView> views[kPacked][2];
  };

  static Placeholder PlaceholderFor(TextureBinding binding);

  // False, after stamping it as current, when the entry's answer must be found anew.
  template <typename Answer>
  bool IsCurrent(Cached<Answer>& entry, uint32_t slot);
  const SlotFacts& Facts(uint32_t slot);
  SlotFacts FindFacts(uint32_t slot);
  FoundView FindView(TextureBinding binding);
  FoundView UseResolve(ResolvedTexture& resolve, const Fetch& fetch);

  gfx::RenderDevice* device_;
  const qor::graphics::RegisterFile& registers_;
  ResolvedTextures& resolved_;
  GuestTextures& guest_;

  std::array<gfx::Ref<gfx::Texture>, kPlaceholderCount> placeholders_;
  std::array<Slot, qor::graphics::xenos::kTextureFetchConstantCount> slots_;
  Samplers samplers_{device_};
  uint32_t last_packed_read_ = 0;
  Counts counts_;
};

}  // namespace prismark
