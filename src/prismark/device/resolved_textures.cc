/*
 * Caches the host textures that resolves write to and finds them again for fetches and vertex
 * reads. A resolve calls `GetOrCreate` and then `Touch`, which stamps the texture with a rising
 * serial and starts the watch on its guest memory; `FindNewest` chooses by that serial.
 * `generation_` rises with changes to the cache, so the address spans behind `VertexSource` are
 * rebuilt only when stale. `EndFrame` advances the frame, rechecks doubtful textures and sweeps
 * idle ones. Lost resolves are noted by address, so that a later read of that memory can be
 * reported.
 */
#include "prismark/device/resolved_textures.h"

#include <fmt/format.h>

#include <algorithm>

#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr uint32_t kCubeFaces = 6;
// A vertex read is matched against this many resolves below its end, if younger than this.
constexpr ptrdiff_t kVertexSpansTried = 4;
constexpr uint64_t kVertexSourceFrames = 2;

}  // namespace

void ResolvedTextures::Initialize(gfx::RenderDevice* device, const RenderScale& scale) {
  device_ = device;
  scale_ = shadow_scale_ = scale;
}

ResolvedTexture* ResolvedTextures::GetOrCreate(uint32_t address, uint32_t guest_format,
                                               uint32_t width, uint32_t height, uint32_t slices,
                                               bool cube, bool shadow) {
  ApplyInvalidations();
  // The slice count given for a cube is ignored in favour of six, here and in `Find`, so both
  // reach the same entry whatever the caller passes.
  const auto [entry, is_new] = textures_.try_emplace(
      Key{address, guest_format, width, height, cube ? kCubeFaces : slices, cube, shadow});
  if (is_new) Create(entry->first, entry->second);
  return entry->second.texture ? &entry->second : nullptr;
}

// On failure the entry stays in the map with a null texture, which the lookups treat as absent and
// `GetOrCreate` does not retry.
void ResolvedTextures::Create(const Key& key, ResolvedTexture& texture) {
  ++generation_;
  texture.last_use = frame_;
  texture.format = HostTextureFormat(key.guest_format);
  if (texture.format == gfx::Format::kUnknown) {
    QOR_LOG_WARN("[prismark] resolve to texture format {} not supported", key.guest_format);
    return;
  }
  RenderScale scale = key.shadow ? shadow_scale_ : scale_;
  // Cube faces must be square on the host, so the smaller factor serves both axes: a scale of 2 by
  // 1 becomes 1 by 1.
  if (key.cube) scale.x = scale.y = std::min(scale.x, scale.y);
  texture.scale = scale;
  texture.width = scale.HostWidth(key.width);
  texture.height = scale.HostHeight(key.height);
  texture.texture = device_->CreateTexture(
      {.name =
           fmt::format("Prismark resolve {}{}x{}x{} at {}{}", key.cube ? "cube " : "", key.width,
                       key.height, key.slices, key.address, key.shadow ? " shadow" : ""),
       .type = key.cube ? gfx::TextureType::kCube : gfx::TextureType::k2DArray,
       .width = texture.width,
       .height = texture.height,
       .depth_or_layers = key.slices,
       .format = texture.format,
       .bind = gfx::Bind::kShaderResource | gfx::Bind::kRenderTarget});
  if (!texture.texture) return;
  texture.shader_view = texture.texture->shader_view();
  if (!key.cube) texture.view_2d = texture.texture->CreateView({.as_2d = true});
  texture.slices = key.slices;
  texture.shadow = key.shadow;
  texture.cube = key.cube;
  texture.address = key.address;
  texture.guest_width = key.width;
  texture.guest_height = key.height;
  texture.guest_format = key.guest_format;
  QOR_LOG_INFO(
      "[prismark] new resolve target: {:#x} {}x{}x{}{}{} guest format {} ({}x{} on the host)",
      key.address, key.width, key.height, key.slices, key.cube ? " cube" : "",
      key.shadow ? " (shadow map)" : "", key.guest_format, texture.width, texture.height);
}

ResolvedTexture* ResolvedTextures::Find(uint32_t address, uint32_t guest_format, uint32_t width,
                                        uint32_t height, uint32_t slices, bool cube, bool shadow) {
  ApplyInvalidations();
  const auto entry = textures_.find(
      Key{address, guest_format, width, height, cube ? kCubeFaces : slices, cube, shadow});
  return entry != textures_.end() && entry->second.texture ? &entry->second : nullptr;
}

void ResolvedTextures::Touch(ResolvedTexture* texture, uint32_t bytes) {
  // Changes reported so far precede this resolve. Left pending, they would be applied later and
  // invalidate the new contents.
  ApplyInvalidations();
  ++generation_;
  texture->touch_serial = ++touches_;
  texture->last_use = texture->last_resolve = frame_;
  texture->invalid = false;
  texture->recheck_at = 0;
  gone_.erase(texture->address);
  // While the watch holds, guest memory changes only in ways that are reported.
  if (texture->watched && texture->covered_bytes == bytes) return;
  texture->covered_bytes = bytes;
  texture->watched = mirror_ && bytes > 0;
  if (!texture->watched) return;
  // The watch is asked for before the hash is taken, so a write that comes during the hashing is
  // still reported. The hash covers what guest memory holds now, not the resolved pixels, which
  // never get there.
  mirror_->ResolveWritten(texture->address, bytes);
  texture->hash = HashGuest(*texture);
}

template <typename Accept>
ResolvedTexture* ResolvedTextures::FindNewestAmong(uint32_t address, Accept accept) {
  ApplyInvalidations();
  ResolvedTexture* newest = nullptr;
  // A key with only the address set sorts before every other key at that address, so the walk
  // starts at the first of them.
  for (auto entry = textures_.lower_bound(Key{address});
       entry != textures_.end() && entry->first.address == address; ++entry) {
    ResolvedTexture& texture = entry->second;
    if (!texture.texture || !accept(texture)) continue;
    if (!newest || texture.touch_serial > newest->touch_serial) newest = &texture;
  }
  // When the newest is invalid, an older valid one is not offered in its place, since its contents
  // had already been superseded by the later resolve.
  return newest && !newest->invalid ? newest : nullptr;
}

ResolvedTexture* ResolvedTextures::FindNewest(uint32_t address) {
  return FindNewestAmong(address, [](const ResolvedTexture&) { return true; });
}

ResolvedTexture* ResolvedTextures::FindNewest(uint32_t address, bool cube) {
  return FindNewestAmong(address,
                         [cube](const ResolvedTexture& texture) { return texture.cube == cube; });
}

// The map's order is already that of the addresses.
void ResolvedTextures::RebuildSpans() {
  spans_.clear();
  for (auto& [key, texture] : textures_) {
    if (texture.covered_bytes == 0) continue;
    // These pointers lead into the map, so whatever erases an entry must also raise `generation_`.
    spans_.push_back({key.address, uint64_t{key.address} + texture.covered_bytes, &texture});
  }
  spans_generation_ = generation_;
}

ResolvedTexture* ResolvedTextures::VertexSource(uint32_t address, uint32_t size) {
  if (spans_generation_ != generation_) RebuildSpans();
  if (size == 0) return nullptr;
  // For a read of 0x100 bytes at 0x1000 this finds the first span starting at 0x1100 or above.
  // Those to its left start before the read ends, and overlap it if they end above 0x1000. The
  // walk goes down from the highest start, so the nearest match wins, not the latest resolve.
  auto span = std::ranges::lower_bound(spans_, uint64_t{address} + size, {}, &Span::start);
  for (ptrdiff_t left = std::min(span - spans_.begin(), kVertexSpansTried); left > 0; --left) {
    ResolvedTexture* texture = (--span)->texture;
    if (span->end > address && !texture->invalid &&
        frame_ - texture->last_resolve < kVertexSourceFrames) {
      return texture;
    }
  }
  return nullptr;
}

void ResolvedTextures::NoteGone(const ResolvedTexture& texture, bool freed) {
  // One record per address: a newer loss replaces the older one and clears `logged`, so it can be
  // reported again.
  gone_[texture.address] = {texture.guest_width,
                            texture.guest_height,
                            texture.guest_format,
                            texture.last_resolve,
                            frame_,
                            freed};
}

void ResolvedTextures::NoteGuestRead(uint32_t address) {
  const auto entry = gone_.find(address);
  if (entry == gone_.end()) return;
  ++counters_.gone_reads;
  Gone& gone = entry->second;
  // Set before the message limit is asked, so a message that the limit holds back is not tried
  // again at the next read. The counter above still counts each read.
  if (std::exchange(gone.logged, true)) return;
  if (const auto ending = gone_read_messages_.Take()) {
    QOR_LOG_INFO(
        "[prismark] a draw reads guest memory at {:#x}, where a resolve wrote a {}x{} texture of "
        "guest format {}: {} {} frames ago, {} frames after its last resolve; it reads what guest "
        "memory holds there instead{}",
        address, gone.guest_width, gone.guest_height, gone.guest_format,
        gone.freed ? "freed unused" : "invalidated", frame_ - gone.frame,
        gone.frame - gone.last_resolve, *ending);
  }
}

// In the order in which they are given up.
std::vector<ResolvedTextures::TextureMap::iterator> ResolvedTextures::IdleTextures(
    uint64_t idle_frames) {
  std::vector<TextureMap::iterator> idle;
  for (auto entry = textures_.begin(); entry != textures_.end(); ++entry) {
    const ResolvedTexture& texture = entry->second;
    // `last_use` is also set from outside. The first comparison keeps the unsigned subtraction
    // from wrapping if it is not below the current frame.
    if (texture.texture && texture.last_use < frame_ && frame_ - texture.last_use > idle_frames) {
      idle.push_back(entry);
    }
  }
  std::ranges::stable_sort(idle, {}, [](TextureMap::iterator entry) {
    // False sorts before true, so invalid textures lead, then the longest unused. An invalid one
    // last used in frame 50 comes before valid ones of frames 10 and 20.
    return std::pair(!entry->second.invalid, entry->second.last_use);
  });
  return idle;
}

Freed ResolvedTextures::EndFrame(uint64_t idle_frames, uint64_t budget_bytes) {
  ++frame_;
  RecheckKept();
  Freed freed;
  if (frame_ % kSweepInterval != 0) return freed;
  uint64_t total = bytes();
  for (const TextureMap::iterator entry : IdleTextures(idle_frames)) {
    const ResolvedTexture& texture = entry->second;
    // Invalid textures come first, so the loop can end at the first valid one once the total fits.
    // With a budget of 100, a total of 130 and idle valid textures of 20 each, two are freed,
    // leaving 90. The total includes textures still in use, so it can stay over budget when the
    // idle ones run out.
    if (!texture.invalid && total <= budget_bytes) break;
    // A serial of 0 means that nothing was ever resolved into it, so there is no loss to remember.
    if (texture.touch_serial != 0) NoteGone(texture, /*freed=*/true);
    total -= texture.bytes();
    ++freed.count;
    freed.bytes += TextureBytes(texture.texture->desc());
    textures_.erase(entry);
  }
  // Makes `VertexSource` rebuild its spans before it follows a pointer to an erased texture.
  if (freed.count != 0) ++generation_;
  return freed;
}

uint64_t ResolvedTextures::bytes() const {
  uint64_t sum = 0;
  for (const auto& [key, texture] : textures_) sum += texture.bytes();
  return sum;
}

}  // namespace prismark
