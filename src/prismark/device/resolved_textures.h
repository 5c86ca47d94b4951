#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "prismark/device/resolved_texture.h"
#include "qor/logging/log_limit.h"
#include "qor/memory/memory.h"

namespace prismark {

// What resolves need of the guest-memory mirror. The draw path's GuestMemory is one.
class ResolveMirror {
 public:
  virtual qor::memory::Memory& runtime_memory() const = 0;
  virtual gfx::Buffer* buffer() const = 0;
  // The GPU's contents of the range are now the true ones, and the next guest write to it must be
  // reported to the runtime's invalidation callbacks.
  virtual void ResolveWritten(uint32_t address, uint32_t bytes) = 0;

 protected:
  ~ResolveMirror() = default;
};

// Resolves never reach guest memory: each goes into a host texture kept here under its
// destination's address, which fetches then read in its place, until the guest gives that memory
// other contents. A texture stays where it is until `EndFrame` frees it.
//
// Owned by the renderer core; renderer thread only, but for `OnMemoryInvalidated`.
class ResolvedTextures {
 public:
  // Since they were last taken.
  struct Counters {
    uint32_t invalidated = 0;
    uint32_t kept = 0;
    uint32_t gone_reads = 0;
  };

  ResolvedTextures() = default;
  ResolvedTextures(const ResolvedTextures&) = delete;
  ResolvedTextures& operator=(const ResolvedTextures&) = delete;
  ~ResolvedTextures() { Watch(nullptr); }

  // Shadow maps start with the same scale.
  void Initialize(gfx::RenderDevice* device, const RenderScale& scale);
  void set_shadow_scale(const RenderScale& scale) { shadow_scale_ = scale; }

  // Follows the changes of this mirror's guest memory. Must get null before the mirror ends.
  void Watch(ResolveMirror* mirror);
  ResolveMirror* mirror() const { return mirror_; }
  // The host's view of guest physical memory; null without a mirror.
  uint8_t* physical_membase() const;

  // The destination of a resolve, also when it is invalid. A cube always has six slices. Null for
  // one that cannot be made, which is not retried.
  ResolvedTexture* GetOrCreate(uint32_t address, uint32_t guest_format, uint32_t width,
                               uint32_t height, uint32_t slices, bool cube, bool shadow);
  ResolvedTexture* Find(uint32_t address, uint32_t guest_format, uint32_t width, uint32_t height,
                        uint32_t slices, bool cube, bool shadow);
  // Records a resolve into the texture, which stands for so many bytes of guest memory.
  void Touch(ResolvedTexture* texture, uint32_t bytes);

  // The last resolved texture at this address; null when that one is invalid.
  ResolvedTexture* FindNewest(uint32_t address);
  ResolvedTexture* FindNewest(uint32_t address, bool cube);
  // A valid resolve of this frame or the last that overlaps a read of vertex data.
  ResolvedTexture* VertexSource(uint32_t address, uint32_t size);
  // A fetch at this address found no resolve; reports it if there once was one.
  void NoteGuestRead(uint32_t address);

  // Takes in the reported changes of guest memory. The lookups by address do so by themselves.
  void ApplyInvalidations() {
    if (has_pending_.load(std::memory_order_acquire)) ApplyPendingChanges();
  }
  // The runtime's callback, on whichever thread changes guest memory.
  static std::pair<uint32_t, uint32_t> OnMemoryInvalidated(void* cache, uint32_t start,
                                                           uint32_t length, bool exact);

  // Every 600th frame, frees the textures unused for more than `idle_frames`: all invalid ones,
  // and valid ones, oldest first, while the cache is over its budget.
  Freed EndFrame(uint64_t idle_frames, uint64_t budget_bytes);
  uint64_t frame() const { return frame_; }
  // Changes whenever a texture is made, resolved into, invalidated or freed.
  uint64_t generation() const { return generation_; }

  size_t size() const { return textures_.size(); }
  uint64_t bytes() const;
  Counters TakeCounters() { return std::exchange(counters_, {}); }

 private:
  struct Key {
    uint32_t address = 0, guest_format = 0, width = 0, height = 0, slices = 0;
    bool cube = false, shadow = false;

    auto operator<=>(const Key&) const = default;
  };
  // A change of guest memory; both ends belong to it.
  struct Change {
    uint64_t first, last;
    bool by_cpu;
  };
  // What is remembered of a resolve that can no longer be used.
  struct Gone {
    uint32_t guest_width, guest_height, guest_format;
    uint64_t last_resolve, frame;
    bool freed;
    bool logged = false;
  };
  struct Span {
    uint32_t start;
    uint64_t end;
    ResolvedTexture* texture;
  };
  using TextureMap = std::map<Key, ResolvedTexture>;

  static constexpr uint32_t kMessagesOfAKind = 32;

  void Create(const Key& key, ResolvedTexture& texture);
  template <typename Accept>
  ResolvedTexture* FindNewestAmong(uint32_t address, Accept accept);
  void RebuildSpans();
  std::vector<TextureMap::iterator> IdleTextures(uint64_t idle_frames);
  void NoteGone(const ResolvedTexture& texture, bool freed);

  void ApplyPendingChanges();
  void ApplyChangesTo(ResolvedTexture& texture);
  void Invalidate(ResolvedTexture& texture, const Change& change);
  void RecheckKept();
  void Recheck(ResolvedTexture& texture);
  uint64_t HashGuest(const ResolvedTexture& texture) const;

  gfx::RenderDevice* device_ = nullptr;
  RenderScale scale_, shadow_scale_;
  TextureMap textures_;
  uint64_t touches_ = 0;
  uint64_t generation_ = 0;
  uint64_t frame_ = 0;

  std::vector<Span> spans_;  // By start.
  uint64_t spans_generation_ = 0;

  ResolveMirror* mirror_ = nullptr;
  void* callback_handle_ = nullptr;
  std::mutex mutex_;
  std::vector<Change> pending_;  // Under the mutex.
  std::atomic<bool> has_pending_ = false;
  std::vector<Change> working_;
  bool recheck_pending_ = false;

  std::map<uint32_t, Gone> gone_;
  Counters counters_;
  qor::LogLimit invalidated_messages_{kMessagesOfAKind};
  qor::LogLimit kept_messages_{kMessagesOfAKind};
  qor::LogLimit gone_read_messages_{kMessagesOfAKind};
};

}  // namespace prismark
