// The pictures that replace a guest texture's own: the patcher's and the HD pack's.
#include <vector>

#include "prismark/draw/textures/guest_textures.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using qor::graphics::TextureKey;

// Widening to size_t first keeps the product out of 32 bits; a 64x32 picture takes 8192 bytes.
size_t PictureBytes(const TextureKey& key) { return size_t{4} * key.width() * key.height(); }

// The patcher gets a bare pointer to the base level, so the size test is what keeps its reads in
// range. One layer and no mips means that a single upload of level 0 replaces everything.
bool CanBePatched(const TextureKey& key, size_t base_size) {
  return key.format == qor::graphics::xenos::TextureFormat::k_8_8_8_8 &&
         key.depth_or_array_size() == 1 && key.mip_max_level == 0 && base_size >= PictureBytes(key);
}

}  // namespace

void GuestTextures::RepatchAll() {
  // Patching changes the set.
  for (HostTexture* texture : std::vector<HostTexture*>(patched_.begin(), patched_.end())) {
    // An outdated base is only marked here; the mark stays until Patch runs for the texture and
    // clears it.
    if (texture->base_outdated()) {
      texture->repatch_pending = true;
    } else {
      Patch(*texture, /*again=*/true);
    }
  }
}

// Asks the patcher at scale 1, without a stored picture, whether it claims the texture. If it
// does, the HD picture is patched too.
void GuestTextures::Patch(HostTexture& texture, bool again) {
  const TextureKey& key = texture.key();
  const TexturePatcher patcher = GetTexturePatcher();
  texture.repatch_pending = false;
  std::vector<uint8_t> pixels;
  if (!patcher || !CanBePatched(key, texture.guest_base_size()) ||
      !patcher(key.width(), key.height(), BaseLevel(texture).data(), pixels, again, 1, nullptr)) {
    patched_.erase(&texture);
    return DropPatchedHd(texture);
  }
  // A claimed texture stays in the set even if its pixels turn out to be of the wrong size, so
  // RepatchAll offers it again.
  patched_.insert(&texture);
  if (pixels.size() != PictureBytes(key)) return DropPatchedHd(texture);

  PatchHd(texture, patcher, again);
  context_->UpdateTexture(texture.texture, {}, gfx::TextureData{pixels});
  QOR_LOG_INFO("[prismark] the game's pictures written over the {}x{} texture at {:08X} ({})",
               key.width(), key.height(), key.base_address(), again ? "again, D160" : "D142");
}

void GuestTextures::PatchHd(HostTexture& texture, TexturePatcher patcher, bool again) {
  const auto patched = hd_textures_.MakePatched(texture.key(), BaseLevel(texture), patcher, again);
  if (!patched) return DropPatchedHd(texture);
  SetHdTexture(texture, patched, /*is_patched=*/true);
}

// Goes back to the pack's own picture, or to none.
void GuestTextures::DropPatchedHd(HostTexture& texture) {
  if (texture.hd_is_patched) SetHdTexture(texture, HdView(texture), /*is_patched=*/false);
}

gfx::Texture* GuestTextures::HdView(const HostTexture& texture) {
  return hd_textures_.Find(texture.key(), BaseLevel(texture));
}

void GuestTextures::SetHdTexture(HostTexture& texture, gfx::Texture* hd_texture, bool is_patched) {
  // Only another texture makes handed-out views stale, so setting the same one again leaves the
  // generation alone.
  if (texture.hd_texture != hd_texture) ++binding_generation_;
  texture.hd_texture = hd_texture;
  texture.hd_is_patched = is_patched;
}

}  // namespace prismark
