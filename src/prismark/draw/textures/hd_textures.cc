/*
 * Finds a replacement picture by a key made from a guest texture's base level, format and size,
 * and uploads it as a host texture. Find keeps what it gets from Load under that key, misses
 * included, so the pack is read once for each picture. MakePatched reads the stored picture again,
 * lets the patcher draw on it and builds new mips; its result is not kept here and belongs to the
 * caller. Both end in Create, which checks the sizes and cuts the data into levels.
 */
#include "prismark/draw/textures/hd_textures.h"

#include <bit>
#include <vector>

#include "prismark/draw/hd/mip_chain.h"
#include "prismark/draw/switches.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using qor::graphics::TextureKey;

constexpr size_t kSmallestBaseLevel = 4096;
constexpr size_t kTexelBytes = 4;

// The switch is read on the first call only, so changing it later has no effect.
bool LogsAll() {
  static const bool on = SwitchLevel("PMX_HD_LOG") == '1';
  return on;
}

// The flag is read on each call, so HD textures can be turned off while running; textures already
// made stay in the map and are found again afterwards.
const HdPack* PackInUse() { return FLAGS_prismark_hd_textures.Get() ? HdPackOpen() : nullptr; }

bool CanBeReplaced(const TextureKey& key) {
  using enum xenos::TextureFormat;
  return key.dimension == xenos::DataDimension::k2DOrStacked && key.depth_or_array_size() == 1 &&
         (key.format == k_8_8_8_8 || key.format == k_DXT1 || key.format == k_DXT2_3 ||
          key.format == k_DXT4_5);
}

// A matching key is not enough: the entry must also have been made for a game picture of this
// size, which PatchScale relies on when it divides.
const HdPack::Entry* FindEntry(const HdPack& pack, uint64_t pack_key, const TextureKey& key) {
  const HdPack::Entry* entry = pack.Find(pack_key);
  const bool fits = entry && entry->game_width == key.width() && entry->game_height == key.height();
  return fits ? entry : nullptr;
}

// A block-compressed picture is not unpacked for a host without BC support; it gives kUnknown,
// which Load treats as a miss.
gfx::Format FormatOf(HdPack::Kind kind, bool bc_supported) {
  if (kind == HdPack::Kind::kUncompressed) return gfx::Format::RGBA8_UNORM;
  if (kind == HdPack::Kind::kBc1 && bc_supported) return gfx::Format::BC1_UNORM;
  if (kind == HdPack::Kind::kBc3 && bc_supported) return gfx::Format::BC3_UNORM;
  return gfx::Format::kUnknown;
}

gfx::TextureDesc Describe(const char* name, const HdPack::Entry& entry, uint32_t levels,
                          gfx::Format format) {
  return {.name = name,
          .type = gfx::TextureType::k2DArray,
          .width = entry.width,
          .height = entry.height,
          .mip_levels = levels,
          .format = format};
}

// 0 unless the picture is a whole multiple of the game's that the patcher knows.
uint32_t PatchScale(const HdPack::Entry& entry) {
  // The division rounds down, so the products are compared afterwards: 1000 over 256 gives 3, but
  // 3 times 256 is 768, so the picture is refused. 1024x512 over 256x128 gives 4.
  const uint32_t scale = entry.width / entry.game_width;
  const bool whole =
      entry.width == entry.game_width * scale && entry.height == entry.game_height * scale;
  return entry.kind == HdPack::Kind::kUncompressed && whole && scale >= 2 && scale <= 8 ? scale : 0;
}

void LogMiss(uint64_t pack_key, const TextureKey& key, size_t base_size) {
  QOR_LOG_INFO(
      "[prismark] HD texture {:016X} not in the pack: {}x{} format {}, base {} bytes at {:08X}, "
      "tiled {}, packed mips {}, levels {}",
      pack_key, key.width(), key.height(), static_cast<uint32_t>(key.format), base_size,
      key.base_address(), key.tiled != 0, key.packed_mips != 0, key.mip_max_level + 1);
}

}  // namespace

gfx::Texture* HdTextures::Find(const TextureKey& key, std::span<const uint8_t> base_level) {
  if (!CanBeReplaced(key) || base_level.size() < kSmallestBaseLevel) return nullptr;
  const HdPack* pack = PackInUse();
  if (!pack) return nullptr;
  // The address is not part of the key, so equal pictures at different places in guest memory
  // share one host texture.
  const uint64_t pack_key = HdTextureKey(base_level, key.format, key.width(), key.height());
  const auto [cached, is_new] = textures_.try_emplace(pack_key);
  if (is_new) {
    if (LogsAll() && !pack->Find(pack_key)) LogMiss(pack_key, key, base_level.size());
    // A failed load is stored as null too, and the same key is not tried again.
    cached->second = Load(*pack, pack_key, key);
  }
  return cached->second;
}

gfx::Ref<gfx::Texture> HdTextures::Load(const HdPack& pack, uint64_t pack_key,
                                        const TextureKey& key) {
  const HdPack::Entry* entry = FindEntry(pack, pack_key, key);
  if (!entry || entry->levels > xenos::kTextureMaxMips) return nullptr;
  const gfx::Format format = FormatOf(entry->kind, device_->features().texture_compression_bc);
  std::vector<uint8_t> data;
  if (format == gfx::Format::kUnknown || !pack.Read(*entry, data)) return nullptr;
  if (entry->kind == HdPack::Kind::kUncompressed) {
    // The pack's bytes have red and blue the other way round from RGBA8, so bytes 0 and 2 of each
    // texel change places. The bound leaves an incomplete last texel alone.
    for (size_t i = 0; i + kTexelBytes <= data.size(); i += kTexelBytes) {
      std::swap(data[i], data[i + 2]);
    }
  }
  const auto texture = Create(Describe("Prismark HD texture", *entry, entry->levels, format), data);
  if (!texture) return nullptr;

  ++made_;
  made_bytes_ += data.size();
  if (made_ <= 5 || made_ % 25 == 0 || LogsAll()) {
    QOR_LOG_INFO(
        "[prismark] HD texture {:016X}: {}x{} for the game's {}x{} (format {}); {} HD textures "
        "made, {} MB",
        pack_key, entry->width, entry->height, key.width(), key.height(),
        static_cast<uint32_t>(key.format), made_, made_bytes_ >> 20);
  }
  return texture;
}

// Unlike Find, this does not check the length of base_level, so the caller must make sure that it
// holds the whole picture before the patcher reads it.
gfx::Ref<gfx::Texture> HdTextures::MakePatched(const TextureKey& key,
                                               std::span<const uint8_t> base_level,
                                               TexturePatcher patcher, bool again) const {
  const HdPack* pack = PackInUse();
  if (!pack) return nullptr;
  const uint64_t pack_key = HdTextureKey(base_level, key.format, key.width(), key.height());
  const HdPack::Entry* entry = FindEntry(*pack, pack_key, key);
  const uint32_t scale = entry ? PatchScale(*entry) : 0;
  if (scale == 0) return nullptr;

  const size_t level_bytes = kTexelBytes * entry->width * entry->height;
  std::vector<uint8_t> stored, pixels;
  // The stored size is tested before the patcher runs, because it gets no length with the pointer.
  // The stored bytes go in as read, without the swap that Load does, while the pixels that come
  // out are uploaded as RGBA8.
  if (entry->size < level_bytes || !pack->Read(*entry, stored) ||
      !patcher(key.width(), key.height(), base_level.data(), pixels, again, scale, stored.data()) ||
      pixels.size() != level_bytes) {
    return nullptr;
  }
  AppendMipChain(pixels, entry->width, entry->height);
  // A full chain down to 1x1: 512x256 gives bit_width(512), which is 10 levels. AppendMipChain has
  // to append as many, or Create finds too little data.
  const uint32_t levels = std::bit_width(std::max(entry->width, entry->height));
  const auto texture = Create(
      Describe("Prismark HD texture, patched", *entry, levels, gfx::Format::RGBA8_UNORM), pixels);
  if (texture) {
    QOR_LOG_INFO(
        "[prismark] HD texture {:016X}: {}x{} with the game's pictures for its {}x{} texture at "
        "{:08X}{}",
        pack_key, entry->width, entry->height, key.width(), key.height(), key.base_address(),
        again ? " (again)" : "");
  }
  return texture;
}

gfx::Ref<gfx::Texture> HdTextures::Create(const gfx::TextureDesc& desc,
                                          std::span<const uint8_t> data) const {
  // The total is checked up front because taking more bytes than a span holds is undefined, and
  // the loop below does not check again.
  if (std::max(desc.width, desc.height) > device_->info().max_texture_2d_size ||
      data.size() < gfx::GetTextureBytes(desc)) {
    return nullptr;
  }
  std::vector<gfx::TextureData> levels(desc.mip_levels);
  // The levels lie back to back from the largest down, so each one is cut off the front of what
  // remains.
  for (uint32_t mip = 0; mip < levels.size(); ++mip) {
    levels[mip].bytes = data.first(gfx::GetMipInfo(desc, mip).bytes);
    data = data.subspan(levels[mip].bytes.size());
  }
  return device_->CreateTexture(desc, levels);
}

}  // namespace prismark
