/*
 * Ties a texture to its cache: construction sets up the guest parts and joins the usage order,
 * each new submission that uses it moves it to the end, and destruction returns its bytes and its
 * place.
 */
#include "qor/graphics/texture/texture_cache.h"

namespace qor::graphics {

TextureCache::Texture::GuestPart::GuestPart(TextureCache& cache, uint32_t address, uint32_t size)
    : cache(cache),
      address(address),
      size(size),
      outdated(size != 0),
      watch([](void* part) { static_cast<GuestPart*>(part)->MarkOutdated(); }, this) {}

// Called by the watch and after a failed load. The part is marked before the cache, so a thread
// that sees the cache's flag also finds the part outdated.
void TextureCache::Texture::GuestPart::MarkOutdated() {
  outdated = true;
  cache.any_texture_outdated_ = true;
}

TextureCache::Texture::Texture(TextureCache& cache, const TextureKey& key, bool track_usage)
    : cache_(cache),
      key_(key),
      guest_layout_(key.GetGuestLayout()),
      base_(cache, key.base_address(), guest_layout_.base.level_extent_bytes),
      mips_(cache, key.mip_address(), guest_layout_.mips_extent_bytes),
      last_used_submission_(cache.current_submission_),
      last_used_time_(cache.current_submission_time_) {
  if (track_usage) usage_position_ = cache.usage_order_.insert(cache.usage_order_.end(), this);
}

TextureCache::Texture::~Texture() {
  SetHostMemoryUsage(0);
  if (usage_position_) cache_.usage_order_.erase(*usage_position_);
}

void TextureCache::Texture::MarkAsUsed() {
  if (!usage_position_ || last_used_submission_ == cache_.current_submission_) return;
  last_used_submission_ = cache_.current_submission_;
  last_used_time_ = cache_.current_submission_time_;
  // Splicing relinks the same list node, so `usage_position_` stays valid.
  cache_.usage_order_.splice(cache_.usage_order_.end(), cache_.usage_order_, *usage_position_);
}

void TextureCache::Texture::SetHostMemoryUsage(uint64_t bytes) {
  if (usage_position_) cache_.UpdateTexturesTotalHostMemoryUsage(bytes, host_memory_usage_);
  host_memory_usage_ = bytes;
}

}  // namespace qor::graphics
