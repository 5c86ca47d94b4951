/*
 * Divides a range of addresses into gaps and allocations, two maps from start to exclusive end
 * that together cover it. Allocation takes the first gap that fits, from the bottom or the top,
 * and splits it. Freeing moves the entry back and merges it with its neighbours, so no two gaps
 * ever touch.
 */
#include "qor/memory/range_allocator.h"

#include <algorithm>
#include <bit>

namespace qor::memory {
namespace {

std::optional<uint64_t> FitInGap(uint64_t gap_start, uint64_t gap_end, uint32_t size,
                                 const Placement& placement) {
  const uint64_t low = std::max<uint64_t>(gap_start, placement.lowest);
  // Widened before adding 1, so that a highest address of FFFFFFFF gives 100000000 and not 0.
  const uint64_t high = std::min(gap_end, uint64_t{placement.highest} + 1);
  if (low + size > high) return std::nullopt;
  const uint64_t slack = placement.alignment - 1;
  // For 0x1000 bytes aligned to 0x4000 in a gap 0x1000-0x9000, the lowest start is 0x4000 and the
  // highest 0x8000.
  const uint64_t start = (placement.top_down ? high - size : low + slack) & ~slack;
  // Rounding down can fall below the lower bound, and rounding up can push the end past the upper
  // one.
  if (start < low || start + size > high) return std::nullopt;
  return start;
}

}  // namespace

RangeAllocator::RangeAllocator(uint32_t base, uint32_t size)
    : gaps_{{base, uint64_t{base} + size}} {}

std::optional<uint32_t> RangeAllocator::Allocate(uint32_t size, const Placement& placement) {
  // FitInGap uses the alignment as a mask, which needs a power of two; 0 is refused too.
  if (size == 0 || !std::has_single_bit(placement.alignment)) return std::nullopt;
  const auto first_fit = [&](auto gap, auto end) -> std::optional<uint32_t> {
    for (; gap != end; ++gap) {
      if (const auto start = FitInGap(gap->first, gap->second, size, placement)) {
        return Take(*gap, *start, size);
      }
    }
    return std::nullopt;
  };
  std::lock_guard lock(mutex_);
  return placement.top_down ? first_fit(gaps_.rbegin(), gaps_.rend())
                            : first_fit(gaps_.begin(), gaps_.end());
}

// The gap is passed by value because its entry is erased before its bounds are last used.
uint32_t RangeAllocator::Take(Ranges::value_type gap, uint64_t start, uint32_t size) {
  const uint64_t end = start + size;
  gaps_.erase(gap.first);
  if (gap.first < start) gaps_.emplace(gap.first, start);
  if (end < gap.second) gaps_.emplace(end, gap.second);
  allocations_.emplace(start, end);
  return static_cast<uint32_t>(start);
}

bool RangeAllocator::Free(uint32_t address) {
  std::lock_guard lock(mutex_);
  auto allocation = allocations_.extract(address);
  if (!allocation) return false;
  const auto gap = gaps_.insert(std::move(allocation)).position;
  // A gap that starts where this one ends is absorbed first, so that the merge with the preceding
  // gap carries the extended end. Freeing 0x4000-0x5000 between gaps 0x1000-0x4000 and
  // 0x5000-0x9000 leaves 0x1000-0x9000.
  if (const auto following = gaps_.extract(gap->second)) gap->second = following.mapped();
  if (gap != gaps_.begin() && std::prev(gap)->second == gap->first) {
    std::prev(gap)->second = gap->second;
    gaps_.erase(gap);
  }
  return true;
}

}  // namespace qor::memory
