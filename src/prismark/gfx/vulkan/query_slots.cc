/*
 * Numbers Vulkan queries by slot across pools of 1024, so slot 1030 is query 6 of pool 1. A
 * released slot stays in a queue until the GPU has passed its submission, and `Acquire` prefers
 * such a slot to an unused one.
 */
#include "prismark/gfx/vulkan/query_slots.h"

#include "prismark/gfx/vulkan/backend.h"

namespace prismark::gfx {

QuerySlots::~QuerySlots() {
  for (VkQueryPool pool : pools_) vkDestroyQueryPool(backend_.device(), pool, nullptr);
}

uint32_t QuerySlots::Acquire() {
  const uint32_t slot = TakeSlot();
  if (slot != kNone) vkResetQueryPool(backend_.device(), pool(slot), index(slot), 1);
  return slot;
}

uint32_t QuerySlots::TakeSlot() {
  const std::lock_guard lock(mutex_);
  // The front is the oldest release, so if it is not ready, none behind it is.
  if (!released_.empty() && released_.front().submission <= backend_.queue().completed()) {
    const uint32_t slot = released_.front().slot;
    released_.PopFront();
    return slot;
  }
  if (first_unused_ == pools_.size() * kPoolSize) {
    const VkQueryPoolCreateInfo info{
        .sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO,
        .queryType = type_,
        .queryCount = kPoolSize,
    };
    VkQueryPool pool = VK_NULL_HANDLE;
    if (!backend_.Created(vkCreateQueryPool(backend_.device(), &info, nullptr, &pool), "queries")) {
      return kNone;
    }
    pools_.push_back(pool);
  }
  return first_unused_++;
}

void QuerySlots::Release(uint32_t slot) {
  if (slot == kNone) return;
  const std::lock_guard lock(mutex_);
  // The number is read under the lock, so that `released_` stays sorted by submission.
  released_.PushBack({slot, backend_.queue().next()});
}

std::optional<uint64_t> QuerySlots::Read(uint32_t slot) const {
  uint64_t value = 0;
  // Without the wait flag this returns at once, and a result that is not there yet gives empty.
  if (slot == kNone ||
      vkGetQueryPoolResults(backend_.device(), pool(slot), index(slot), 1, sizeof(value), &value,
                            sizeof(value), VK_QUERY_RESULT_64_BIT) != VK_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

}  // namespace prismark::gfx
