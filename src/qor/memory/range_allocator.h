#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace qor::memory {

// Where an allocation may lie.
struct Placement {
  uint32_t alignment = 1;  // A power of two.
  uint32_t lowest = 0;
  uint32_t highest = UINT32_MAX;  // The last byte that may be used.
  bool top_down = false;
};

// Hands out disjoint ranges of addresses, first fit, and joins those that come back. It never
// touches the memory behind them. Any thread.
class RangeAllocator {
 public:
  RangeAllocator(uint32_t base, uint32_t size);

  // Empty when the size is 0 or nothing fits.
  std::optional<uint32_t> Allocate(uint32_t size, const Placement& placement);
  // False when no allocation starts at the address.
  bool Free(uint32_t address);

 private:
  // Start to end; 64 bits wide so that no sum wraps.
  using Ranges = std::map<uint64_t, uint64_t>;

  uint32_t Take(Ranges::value_type gap, uint64_t start, uint32_t size);

  std::mutex mutex_;
  Ranges gaps_;
  Ranges allocations_;
};

}  // namespace qor::memory
