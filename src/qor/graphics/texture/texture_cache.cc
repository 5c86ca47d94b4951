/*
 * Finds, creates, loads and evicts host textures, and tracks the guest pages that a scaled resolve
 * wrote last. FindOrCreateTexture settles whether a key reads scaled data, then looks it up or has
 * the backend create it. LoadTextureData loads the outdated parts and marks them again on failure.
 * MarkRangeAsResolved sets the page marks, the global watch clears them on writes, and
 * ReadsScaledResolve consults them. BeginSubmission sets the number and time that textures record
 * when used, by which CompletedSubmissionUpdated evicts.
 */
#include "qor/graphics/texture/texture_cache.h"

#include <algorithm>
#include <chrono>

#include "qor/graphics/flags/flags.h"
#include "qor/memory/global_critical_region.h"

namespace qor::graphics {
namespace {

struct MemoryLimits {
  uint64_t soft;
  uint64_t hard;
  Clock::duration soft_lifetime;
};

// The flags are in MiB, and a negative one counts as 0. At a scale of 2x2 the area is 4, so both
// limits grow by three times the render-to-texture flag; at 1x1 they do not grow.
MemoryLimits GetMemoryLimits(uint32_t scale_area) {
  const auto bytes = [](int32_t mebibytes) {
    return static_cast<uint64_t>(std::max(mebibytes, 0)) << 20;
  };
  // Only what is rendered to grows with the resolution.
  const uint64_t allowance =
      bytes(FLAGS_texture_cache_memory_limit_render_to_texture.Get()) * (scale_area - 1);
  return {bytes(FLAGS_texture_cache_memory_limit_soft.Get()) + allowance,
          bytes(FLAGS_texture_cache_memory_limit_hard.Get()) + allowance,
          std::chrono::seconds(FLAGS_texture_cache_memory_limit_soft_lifetime.Get())};
}

PageRun TexturePagesOf(uint32_t start, uint32_t length) {
  return PageRun::Covering(start, length, xenos::kTexturePageSizeLog2);
}

bool LiesInGuestMemory(const TextureKey& key) {
  const texture_util::GuestTextureLayout layout = key.GetGuestLayout();
  return xenos::IsInPhysicalMemory(key.base_address(), layout.base.level_extent_bytes) &&
         xenos::IsInPhysicalMemory(key.mip_address(), layout.mips_extent_bytes);
}

}  // namespace

TextureCache::TextureCache(const RegisterFile& register_file, SharedMemory& shared_memory,
                           uint32_t draw_resolution_scale_x, uint32_t draw_resolution_scale_y)
    : register_file_(register_file),
      shared_memory_(shared_memory),
      draw_resolution_scale_x_(draw_resolution_scale_x),
      draw_resolution_scale_y_(draw_resolution_scale_y) {
  // Without scaling no page is ever marked, so neither the bitmaps nor the watch is needed.
  if (!IsDrawResolutionScaled()) return;
  scaled_resolve_pages_ =
      ScaledResolvePages(xenos::kPhysicalMemorySize >> xenos::kTexturePageSizeLog2);
  shared_memory_.RegisterGlobalWatch(
      [](void* cache, uint32_t start, uint32_t length) {
        static_cast<TextureCache*>(cache)->ScaledResolveGlobalWatchCallback(start, length);
      },
      this);
}

TextureCache::~TextureCache() {
  DestroyAllTextures(/*from_destructor=*/true);
  shared_memory_.UnregisterGlobalWatch(this);
}

bool TextureCache::GetConfigDrawResolutionScale(uint32_t& x, uint32_t& y) {
  bool as_configured = true;
  const auto resolve_axis = [&as_configured](int32_t own_scale) {
    // An axis left at 1 takes the common scale. With that flag at 9, `wanted` is 9, the scale
    // becomes 7 and the function returns false.
    const int32_t wanted = own_scale == 1 ? FLAGS_resolution_scale.Get() : own_scale;
    const int32_t scale = std::clamp<int32_t>(wanted, 1, kMaxDrawResolutionScale);
    as_configured &= scale == wanted;
    return static_cast<uint32_t>(scale);
  };
  x = resolve_axis(FLAGS_draw_resolution_scale_x.Get());
  y = resolve_axis(FLAGS_draw_resolution_scale_y.Get());
  return as_configured;
}

void TextureCache::ClearCache() { DestroyAllTextures(); }

void TextureCache::DestroyAllTextures(bool from_destructor) {
  // The bindings are emptied first, so that none is left pointing at a destroyed texture.
  const uint32_t unbound = Unbind(nullptr);
  if (unbound != 0 && !from_destructor) UpdateTextureBindingsImpl(unbound);
  textures_.clear();
}

void TextureCache::CompletedSubmissionUpdated(uint64_t completed_submission) {
  const MemoryLimits limits = GetMemoryLimits(draw_resolution_scale_x_ * draw_resolution_scale_y_);
  while (!usage_order_.empty()) {
    const Texture& oldest = *usage_order_.front();
    // The list is in order of last use, so when the GPU may still be using the front texture,
    // those behind it are no older and the loop can stop.
    if (oldest.last_used_submission_ > completed_submission) break;
    // With limits of 100 and 200 MiB, a total of 150 evicts the front texture only once it has
    // gone unused for the lifetime, while 250 evicts it at once.
    const bool must_go = total_host_memory_usage_ > limits.hard ||
                         (total_host_memory_usage_ > limits.soft &&
                          Clock::now() - oldest.last_used_time_ >= limits.soft_lifetime);
    if (!must_go) break;
    if (const uint32_t unbound = Unbind(&oldest)) UpdateTextureBindingsImpl(unbound);
    // The texture's destructor lowers the total and removes it from `usage_order_`, which is what
    // brings the next one to the front.
    textures_.erase(textures_.find(oldest.key()));
  }
}

void TextureCache::BeginSubmission(uint64_t submission) {
  current_submission_ = submission;
  current_submission_time_ = Clock::now();
}

void TextureCache::BeginFrame() {
  if (const uint32_t unbound = Unbind(nullptr)) UpdateTextureBindingsImpl(unbound);
}

TextureCache::Texture* TextureCache::FindOrCreateTexture(TextureKey key) {
  // Must come first: the lookup, the size check and the creation all use the key with this field
  // settled.
  key.scaled_resolve = ReadsScaledResolve(key);
  if (const auto found = textures_.find(key); found != textures_.end()) return found->second.get();
  if (!FitsHost(key) || !LiesInGuestMemory(key)) return nullptr;
  std::unique_ptr<Texture> texture = CreateTexture(key);
  if (texture == nullptr) return nullptr;
  return textures_.emplace(key, std::move(texture)).first->second.get();
}

bool TextureCache::FitsHost(const TextureKey& key) const {
  const uint32_t width = key.width() * (key.scaled_resolve ? draw_resolution_scale_x_ : 1);
  const uint32_t height = key.height() * (key.scaled_resolve ? draw_resolution_scale_y_ : 1);
  return std::max(width, height) <= GetMaxHostTextureWidthHeight(key.dimension) &&
         key.depth_or_array_size() <= GetMaxHostTextureDepthOrArraySize(key.dimension);
}

bool TextureCache::LoadTextureData(Texture& texture) {
  const bool load_base = BeginLoad(texture.base_);
  const bool load_mips = BeginLoad(texture.mips_);
  if (!load_base && !load_mips) return true;
  if (TryLoadTextureDataFromResolveCache(texture, load_base, load_mips)) return true;
  if ((!load_base || MakeResident(texture, texture.base_)) &&
      (!load_mips || MakeResident(texture, texture.mips_)) &&
      LoadTextureDataFromResidentMemoryImpl(texture, load_base, load_mips)) {
    return true;
  }
  // Only the parts that BeginLoad cleared get their mark back, which also raises the cache-wide
  // flag again.
  if (load_base) texture.base_.MarkOutdated();
  if (load_mips) texture.mips_.MarkOutdated();
  return false;
}

// The part counts as current before its memory is read, so a write during the load is not lost.
bool TextureCache::BeginLoad(Texture::GuestPart& part) {
  if (!part.outdated) return false;
  // Cleared before the watch is armed. In the other order, a write that set off the watch in
  // between would have its mark erased, and the texture would stay stale.
  part.outdated = false;
  shared_memory_.WatchRange(part.watch, part.address, part.size);
  return true;
}

bool TextureCache::MakeResident(const Texture& texture, const Texture::GuestPart& part) {
  // The load shaders read up to 16 bytes at a time.
  constexpr uint32_t kSourceAlignmentLog2 = 4;
  return texture.key().scaled_resolve
             ? EnsureScaledResolveMemoryCommitted(part.address, part.size, kSourceAlignmentLog2)
             : shared_memory_.RequestRange(part.address, part.size);
}

bool TextureCache::EnsureScaledResolveMemoryCommitted(uint32_t, uint32_t, uint32_t) {
  return false;
}

void TextureCache::MarkRangeAsResolved(uint32_t start, uint32_t length) {
  const auto lock = thread::global_critical_region::Acquire();
  // This clears the scaled marks of the range, as every write does.
  shared_memory_.RangeWrittenByGpu(start, length);
  // Has to follow the write notice, whose watch callback would otherwise wipe the new marks. The
  // lock keeps other writers out between the two steps.
  if (IsDrawResolutionScaled()) scaled_resolve_pages_.Mark(TexturePagesOf(start, length));
}

void TextureCache::ScaledResolveGlobalWatchCallback(uint32_t start, uint32_t length) {
  scaled_resolve_pages_.Clear(TexturePagesOf(start, length), FLAGS_pre_mask_resolve_l2_block.Get());
}

// Resolves write only tiled textures.
bool TextureCache::ReadsScaledResolve(const TextureKey& key) const {
  if (!IsDrawResolutionScaled() || !key.tiled) return false;
  TextureKey scaled_key = key;
  // Format and size are judged as they would be when scaled, so a texture too large for the host
  // at that scale is read unscaled instead.
  scaled_key.scaled_resolve = 1;
  if (!IsScaledResolveSupportedForFormat(scaled_key) || !FitsHost(scaled_key)) return false;
  const texture_util::GuestTextureLayout layout = key.GetGuestLayout();
  // A single marked page in either the base or the mips makes the whole texture scaled.
  return scaled_resolve_pages_.Any(
             TexturePagesOf(key.base_address(), layout.base.level_extent_bytes)) ||
         scaled_resolve_pages_.Any(TexturePagesOf(key.mip_address(), layout.mips_extent_bytes));
}

}  // namespace qor::graphics
