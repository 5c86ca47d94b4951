#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "prismark/gfx/vulkan/fifo.h"

namespace prismark::gfx {

class Backend;

// Hands out freshly reset Vulkan queries of one type, from pools that grow with the demand.
class QuerySlots {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  QuerySlots(Backend& backend, VkQueryType type) : backend_(backend), type_(type) {}
  ~QuerySlots();

  // `kNone` when no pool can be made.
  uint32_t Acquire();
  // Any thread. The slot is used again once the submission being recorded has completed.
  void Release(uint32_t slot);

  VkQueryPool pool(uint32_t slot) const { return pools_[slot / kPoolSize]; }
  static uint32_t index(uint32_t slot) { return slot % kPoolSize; }
  std::optional<uint64_t> Read(uint32_t slot) const;

 private:
  static constexpr uint32_t kPoolSize = 1024;

  struct Released {
    uint32_t slot;
    uint64_t submission;
  };

  uint32_t TakeSlot();

  Backend& backend_;
  VkQueryType type_;
  std::vector<VkQueryPool> pools_;
  uint32_t first_unused_ = 0;
  std::mutex mutex_;
  Fifo<Released> released_;
};

}  // namespace prismark::gfx
