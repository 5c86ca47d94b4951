/*
 * Keeps host copies of the guest's textures and reloads them when the guest's bytes change. For a
 * request, changed fetch constants are reported first, then the base class runs and the overrides
 * here serve it with textures and their data; GetView then gives the view to bind. A load compares
 * the hashes of the base level and of the mips with those of the last load and skips a part that
 * is the same. Patches and HD replacements follow a loaded base level.
 */
#include "prismark/draw/textures/guest_textures.h"

#include "prismark/draw/memory/trace.h"
#include "prismark/draw/switches.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "qor/logging/log_limit.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using qor::graphics::TextureKey;
using xenos::DataDimension;
using xenos::FetchOpDimension;

// Whatever is neither 3D nor a cube becomes a 2D array. The overload below maps a fetch's
// dimension in the same way, so that GetView can compare the two results.
gfx::TextureType TypeOf(DataDimension dimension) {
  if (dimension == DataDimension::k3D) return gfx::TextureType::k3D;
  return dimension == DataDimension::kCube ? gfx::TextureType::kCube : gfx::TextureType::k2DArray;
}

gfx::TextureType TypeOf(FetchOpDimension dimension) {
  if (dimension == FetchOpDimension::k3DOrStacked) return gfx::TextureType::k3D;
  return dimension == FetchOpDimension::kCube ? gfx::TextureType::kCube
                                              : gfx::TextureType::k2DArray;
}

// Whether the base level, or the mips, must really be loaded: a write to their pages may have left
// the bytes as they were.
struct PartCheck {
  uint64_t hash = 0;
  uint64_t previous_hash = 0;
  bool load = false;
};

PartCheck CheckPart(const GuestMemory& mirror, bool asked, uint32_t address, uint32_t size,
                    std::optional<uint64_t> loaded_hash) {
  const uint64_t hash = asked ? mirror.MirrorHash(address, size) : 0;
  // A hash of 0 proves nothing about the bytes, so a part that was asked for is then loaded. So it
  // is when loaded_hash is empty, which differs from any hash. A hash of 5 against a loaded 5
  // skips the part, against 7 it loads.
  return {hash, loaded_hash.value_or(0), asked && (hash == 0 || hash != loaded_hash)};
}

void TraceLoad(const GuestMemory& mirror, const TextureKey& key, const PartCheck& base,
               const PartCheck& mips) {
  if (!TraceLine(key.base_address(), 1) && !TraceLine(key.mip_address(), 1)) return;
  QOR_LOG_INFO(
      "[prismark] trace {:08X}: texture {}x{} format {} base page {:X} mip page {:X}: base hash "
      "{:016X} (had {:016X}) load {}, mips hash {:016X} (had {:016X}) load {}; guest data {}",
      TraceAddress(), key.width(), key.height(), static_cast<uint32_t>(key.format),
      uint64_t{key.base_page}, uint64_t{key.mip_page}, base.hash, base.previous_hash, base.load,
      mips.hash, mips.previous_hash, mips.load,
      qor::ToUpper(qor::ToHex(mirror.GuestBytes(TraceAddress(), 4))));
}

void LogReload(const TextureKey& key, const PartCheck& base, const PartCheck& mips) {
  // Static, so the switch is read from the environment at the first call only.
  static qor::LogLimit lines(SwitchLevel("PMX_TEX_LOADS") == '1' ? 20000 : 0);
  if (!lines.Take()) return;
  QOR_LOG_INFO(
      "[prismark] texture reload: base {:08X} mips {:08X} {}x{}x{} format {} levels {} tiled {}: "
      "base {} ({:016X} -> {:016X}) mips {} ({:016X} -> {:016X})",
      key.base_address(), key.mip_address(), key.width(), key.height(), key.depth_or_array_size(),
      static_cast<uint32_t>(key.format), key.mip_max_level + 1, key.tiled != 0, base.load,
      base.previous_hash, base.hash, mips.load, mips.previous_hash, mips.hash);
}

}  // namespace

GuestTextures::HostTexture::HostTexture(GuestTextures& owner, const TextureKey& key,
                                        gfx::Ref<gfx::Texture> texture, gfx::Format signed_format)
    : Texture(owner, key), owner(owner), texture(texture) {
  // The second view reads the same texels as signed. It relies on CreateTexture making the texture
  // typeless just when there is a signed format.
  if (signed_format != gfx::Format::kUnknown) {
    signed_view = texture->CreateView({.format = signed_format});
  }
  SetHostMemoryUsage(TextureBytes(texture->desc()));
  ++owner.totals_.textures;
}

GuestTextures::HostTexture::~HostTexture() {
  --owner.totals_.textures;
  // The set would otherwise keep a dangling pointer to this texture.
  owner.patched_.erase(this);
}

GuestTextures::GuestTextures(const qor::graphics::RegisterFile& registers, GuestMemory& mirror,
                             ResolvedTextures& resolved, gfx::Context* context)
    : TextureCache(registers, mirror, 1, 1),
      mirror_(mirror),
      resolved_(resolved),
      context_(context),
      bc_supported_(context->device()->features().texture_compression_bc),
      loader_(mirror, context),
      hd_textures_(context->device()) {
  if (!bc_supported_) {
    QOR_LOG_WARN("[prismark] no BC texture formats: compressed textures are decompressed");
  }
}

// Frame numbers stand in for the base class's submission numbers, so one submission lasts a whole
// frame. The finished frame is reported before the next begins.
void GuestTextures::BeginFrame(uint64_t next_frame, uint64_t completed_frame) {
  CompletedSubmissionUpdated(completed_frame);
  BeginSubmission(next_frame);
  BeginFrame();
  ++binding_generation_;
}

void GuestTextures::RequestTextures(uint32_t used_texture_mask) {
  // The exchange stores the new count while comparing it, so a change is acted on once, however
  // many requests follow.
  if (const uint32_t count = RepatchCount(); std::exchange(seen_repatch_count_, count) != count) {
    RepatchAll();
  }
  // Has to come before the base class's request, which would otherwise go on with what it knew of
  // the old constants.
  NoticeChangedFetchConstants(used_texture_mask);
  // A named local, so that it lives until the base class's request below is over.
  const GuestMemory::TextureRequest request(mirror_);
  TextureCache::RequestTextures(used_texture_mask);
}

// Nobody reports the writes to the renderer's registers.
void GuestTextures::NoticeChangedFetchConstants(uint32_t mask) {
  // Only slots in the mask are compared. A change in another slot is not lost: its stored words
  // stay old until a request uses it.
  for (const uint32_t slot : qor::SetBits(mask)) {
    const auto words = qor::graphics::ToWords(register_file().GetTextureFetch(slot));
    if (std::exchange(fetch_constants_[slot], words) != words) {
      TextureFetchConstantsWritten(1u << slot);
    }
  }
}

// Null means no texture or the wrong dimension, and the flag tells which. A k3DOrStacked fetch
// counts as 3D, so with a 2D texture bound it is a mismatch.
gfx::TextureView* GuestTextures::GetView(uint32_t fetch_constant, FetchOpDimension dimension,
                                         bool is_signed, bool& dimension_mismatch) {
  auto* texture = static_cast<HostTexture*>(texture_binding(fetch_constant).texture);
  dimension_mismatch = texture && TypeOf(texture->key().dimension) != TypeOf(dimension);
  if (!texture || dimension_mismatch) return nullptr;
  texture->MarkAsUsed();
  if (is_signed && texture->signed_view) return texture->signed_view;
  // HD textures replace unsigned reads only. A signed read that has no signed view falls back to
  // the plain texture's view.
  const bool hd = !is_signed && texture->hd_texture && FLAGS_prismark_hd_textures.Get();
  return (hd ? texture->hd_texture : texture->texture)->shader_view();
}

uint32_t GuestTextures::GetMaxHostTextureWidthHeight(DataDimension dimension) const {
  return dimension == DataDimension::k3D ? 2048 : 16384;
}

uint32_t GuestTextures::GetMaxHostTextureDepthOrArraySize(DataDimension dimension) const {
  return dimension == DataDimension::kCube ? xenos::kCubeFaceCount : 2048;
}

std::unique_ptr<GuestTextures::Texture> GuestTextures::CreateTexture(TextureKey key) {
  const TextureFormatRow& row = FormatOf(key);
  // Refused before anything is created, since there is no shader to fill such a texture.
  if (!loader_.Has(row.load_shader)) {
    ++totals_.unsupported;
    return nullptr;
  }
  // The guest gives the index of the last mip, so a mip_max_level of 3 makes 4 levels.
  const gfx::TextureDesc desc{
      .name = fmt::format("Prismark texture {} format {}", key.base_address(),
                          static_cast<uint32_t>(key.format)),
      .type = TypeOf(key.dimension),
      .width = key.width(),
      .height = key.height(),
      .depth_or_layers = key.depth_or_array_size(),
      .mip_levels = key.mip_max_level + 1u,
      .format = row.format,
      .typeless = row.signed_format != gfx::Format::kUnknown};
  const gfx::Ref<gfx::Texture> texture = context_->device()->CreateTexture(desc);
  if (texture) return std::make_unique<HostTexture>(*this, key, texture, row.signed_format);
  QOR_LOG_ERROR("[prismark] could not create {} ({}x{}x{}, {} mips)", desc.name, desc.width,
                desc.height, desc.depth_or_layers, desc.mip_levels);
  return nullptr;
}

// Copies nothing; it only answers whether the base level has a resolvable format and a resolved
// texture at its address. A request for mips alone gives false.
bool GuestTextures::TryLoadTextureDataFromResolveCache(Texture& texture, bool load_base, bool) {
  const TextureKey& key = texture.key();
  return load_base && ResolvableFormat(static_cast<uint32_t>(key.format)) &&
         resolved_.FindNewest(key.base_address());
}

bool GuestTextures::LoadTextureDataFromResidentMemoryImpl(Texture& guest_texture, bool load_base,
                                                          bool load_mips) {
  auto& texture = static_cast<HostTexture&>(guest_texture);
  const TextureKey& key = texture.key();
  // Both hashes are taken before the load but stored after it, so a failed load leaves the old
  // ones and the part is not mistaken for loaded.
  const PartCheck base = CheckPart(mirror_, load_base, key.base_address(),
                                   texture.guest_base_size(), texture.base_hash);
  const PartCheck mips = CheckPart(mirror_, load_mips, key.mip_address(), texture.guest_mips_size(),
                                   texture.mips_hash);
  TraceLoad(mirror_, key, base, mips);
  if (!base.load && !mips.load) {
    ++totals_.loads_unchanged;
    // A pending patch is applied even though no byte changed, since no load will come to do it.
    // The flag tells Patch that the data was not loaded afresh.
    if (texture.repatch_pending) Patch(texture, /*again=*/true);
    return true;
  }

  if (texture.base_hash || texture.mips_hash) LogReload(key, base, mips);
  if (!LoadFromMemory(texture, base.load, mips.load)) return false;
  if (mips.load) texture.mips_hash = mips.hash;
  if (base.load) {
    texture.base_hash = base.hash;
    // Patching goes first because it decides hd_is_patched: a patched HD texture must not be
    // replaced by the plain one. Loading only mips leaves both alone.
    Patch(texture, /*again=*/false);
    if (!texture.hd_is_patched) SetHdTexture(texture, HdView(texture), /*is_patched=*/false);
  }
  return true;
}

bool GuestTextures::LoadFromMemory(HostTexture& texture, bool base, bool mips) {
  // Compression is looked up for the host's format, as a compressed guest texture may be
  // decompressed for the host.
  const TextureFormatRow& row = FormatOf(texture.key());
  const std::optional<uint64_t> bytes =
      loader_.Load({texture.key(), texture.guest_layout(), row.load_shader,
                    gfx::GetFormatInfo(row.format).compressed(), base, mips},
                   texture.texture);
  if (!bytes) return false;
  ++totals_.loads;
  totals_.loaded_bytes += *bytes;
  return true;
}

}  // namespace prismark
