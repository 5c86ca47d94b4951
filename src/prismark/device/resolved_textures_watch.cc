// Keeps the resolved textures coherent with guest memory.

#include <xxhash.h>

#include <algorithm>

#include "prismark/device/resolved_textures.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using qor::memory::kPhysicalMemorySize;

// By then the allocation or release that was reported has taken its course.
constexpr uint64_t kRecheckDelayFrames = 2;
// Changes noted between two frames before they are merged into one. The note is taken in the
// memory watch's fault handler, which must not allocate.
constexpr size_t kPendingRoom = 1024;

// Inclusive, and in 64 bits so that the sum cannot wrap: 0x100 bytes at 0x1000 end at 0x10FF.
// `covered_bytes` must not be 0.
uint64_t LastAddress(const ResolvedTexture& texture) {
  return uint64_t{texture.address} + texture.covered_bytes - 1;
}

// One view with read and write access to the whole range is enough. A view whose physical base
// lies above the range's start cannot map it and is passed over.
bool IsWritableInSomeView(const qor::memory::Memory& memory, uint32_t first, uint32_t last) {
  return std::ranges::any_of(qor::memory::kPhysicalViews, [&](const auto& view) {
    if (first < view.physical_base) return false;
    const qor::memory::Heap* heap = memory.LookupHeap(view.ToGuest(first));
    return heap && heap->QueryRangeAccess(view.ToGuest(first), view.ToGuest(last)) ==
                       qor::memory::PageAccess::kReadWrite;
  });
}

}  // namespace

void ResolvedTextures::Watch(ResolveMirror* mirror) {
  if (mirror_) {
    mirror_->runtime_memory().UnregisterPhysicalMemoryInvalidationCallback(callback_handle_);
  }
  mirror_ = mirror;
  // Both lists need their room before the callback is registered, because it may run on another
  // thread at once. Both, because `ApplyPendingChanges` swaps them.
  pending_.reserve(kPendingRoom);
  working_.reserve(kPendingRoom);
  if (mirror_) {
    callback_handle_ = mirror_->runtime_memory().RegisterPhysicalMemoryInvalidationCallback(
        OnMemoryInvalidated, this);
  }
}

uint8_t* ResolvedTextures::physical_membase() const {
  return mirror_ ? mirror_->runtime_memory().physical_membase() : nullptr;
}

uint64_t ResolvedTextures::HashGuest(const ResolvedTexture& texture) const {
  if (!mirror_ || texture.covered_bytes == 0) return 0;
  const uint32_t start = texture.address % kPhysicalMemorySize;
  // The range is cut at the end of physical memory: if it starts 0x100 bytes before the end and
  // covers 0x400, only 0x100 are hashed.
  return XXH3_64bits(physical_membase() + start,
                     std::min(texture.covered_bytes, kPhysicalMemorySize - start));
}

std::pair<uint32_t, uint32_t> ResolvedTextures::OnMemoryInvalidated(void* cache, uint32_t start,
                                                                    uint32_t length, bool exact) {
  constexpr std::pair<uint32_t, uint32_t> kLeftToOtherWatchers{0, UINT32_MAX};
  if (length == 0) return kLeftToOtherWatchers;
  auto& self = *static_cast<ResolvedTextures*>(cache);
  const Change change{start, uint64_t{start} + length - 1, /*by_cpu=*/!exact};
  std::lock_guard lock(self.mutex_);
  Change* previous = self.pending_.empty() ? nullptr : &self.pending_.back();
  // Ranges that merely adjoin also count: 0x1000-0x10FF and 0x1100-0x11FF become 0x1000-0x11FF.
  // While there is room, changes of different cause stay apart, since one by the CPU invalidates
  // outright and the other kind is first checked against the hash.
  const bool touches =
      previous && change.first <= previous->last + 1 && previous->first <= change.last + 1;
  const bool full = self.pending_.size() == self.pending_.capacity();
  if (previous && ((touches && previous->by_cpu == change.by_cpu) || full)) {
    // Out of room, the last change grows to cover this one too: a wider change, and one by the
    // CPU when either was, only invalidates more.
    previous->first = std::min(previous->first, change.first);
    previous->last = std::max(previous->last, change.last);
    previous->by_cpu = previous->by_cpu || change.by_cpu;
  } else {
    self.pending_.push_back(change);
  }
  self.has_pending_.store(true, std::memory_order_release);
  return kLeftToOtherWatchers;
}

void ResolvedTextures::ApplyPendingChanges() {
  {
    std::lock_guard lock(mutex_);
    // The swap keeps the lock short, so threads reporting changes do not wait for the hashing
    // below. The flag is cleared under the same lock, so a change noted afterwards sets it again.
    std::swap(pending_, working_);
    has_pending_.store(false, std::memory_order_relaxed);
  }
  for (auto& [key, texture] : textures_) {
    if (!texture.invalid && texture.covered_bytes != 0) ApplyChangesTo(texture);
  }
  // Clearing keeps the capacity, so the next swap hands the callback an empty list with room.
  working_.clear();
}

// A CPU write settles the matter even if it stored the same bytes. Other changes are only
// remembered until the whole list has been searched, so the memory is hashed at most once.
void ResolvedTextures::ApplyChangesTo(ResolvedTexture& texture) {
  const Change* doubtful = nullptr;
  for (const Change& change : working_) {
    if (change.first > LastAddress(texture) || change.last < texture.address) continue;
    if (change.by_cpu) return Invalidate(texture, change);
    doubtful = &change;
  }
  if (!doubtful) return;
  if (HashGuest(texture) != texture.hash) return Invalidate(texture, *doubtful);
  // Without the watch mark, a `Touch` before the recheck cannot take its early return and so asks
  // for a new watch and hash.
  texture.watched = false;
  texture.recheck_at = frame_ + kRecheckDelayFrames;
  recheck_pending_ = true;
}

void ResolvedTextures::Invalidate(ResolvedTexture& texture, const Change& change) {
  // The entry stays in the map, and a later resolve into it makes it valid again through `Touch`.
  texture.invalid = true;
  texture.watched = false;
  texture.recheck_at = 0;
  ++generation_;
  ++counters_.invalidated;
  NoteGone(texture, /*freed=*/false);
  if (const auto ending = invalidated_messages_.Take()) {
    QOR_LOG_INFO(
        "[prismark] resolve target {:#x} {}x{}x{} guest format {} invalidated: guest memory "
        "{:#x}-{:#x} {}, {} frames after its last resolve{}",
        texture.address, texture.guest_width, texture.guest_height, texture.slices,
        texture.guest_format, change.first, change.last,
        change.by_cpu ? "written by the CPU" : "allocated, released or read into with new data",
        frame_ - texture.last_resolve, *ending);
  }
}

void ResolvedTextures::RecheckKept() {
  if (!recheck_pending_) return;
  ApplyInvalidations();
  // Cleared after the pending changes are applied, as those may set it; the loop sets it again for
  // textures not yet due. A change applied in frame 10 is due in frame 12: the call in frame 11
  // puts it off and the next one handles it.
  recheck_pending_ = false;
  for (auto& [key, texture] : textures_) {
    if (texture.recheck_at > frame_) {
      recheck_pending_ = true;
    } else if (std::exchange(texture.recheck_at, 0) != 0) {
      Recheck(texture);
    }
  }
}

void ResolvedTextures::Recheck(ResolvedTexture& texture) {
  const uint64_t last = LastAddress(texture);
  // The bound is tested first, so `last` fits in 32 bits when it is passed on.
  if (!mirror_ || last >= kPhysicalMemorySize ||
      !IsWritableInSomeView(mirror_->runtime_memory(), texture.address, last) ||
      HashGuest(texture) != texture.hash) {
    return Invalidate(texture, {texture.address, last, /*by_cpu=*/false});
  }
  ++counters_.kept;
  if (const auto ending = kept_messages_.Take()) {
    QOR_LOG_INFO(
        "[prismark] resolve target {:#x} {}x{}x{} guest format {} kept: guest memory {:#x}-{:#x} "
        "allocated, released or reprotected with its data unchanged, {} frames after its last "
        "resolve{}",
        texture.address, texture.guest_width, texture.guest_height, texture.slices,
        texture.guest_format, texture.address, last, frame_ - texture.last_resolve, *ending);
  }
  // The stored hash has just matched, so it stays as the reference for the new watch.
  mirror_->ResolveWritten(texture.address, texture.covered_bytes);
  texture.watched = true;
}

}  // namespace prismark
