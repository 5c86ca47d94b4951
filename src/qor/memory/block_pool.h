#pragma once

#include <cstdint>
#include <memory>

#include "qor/memory/heap.h"
#include "qor/memory/range_allocator.h"

namespace qor::memory {

// Hands out blocks smaller than a page from one allocation of a heap. The bookkeeping lies in host
// memory, where the guest cannot damage it. Any thread.
class BlockPool {
 public:
  static constexpr uint32_t kDefaultAlignment = 32;

  // Takes its pages from the top of the heap; null when they do not fit.
  static std::unique_ptr<BlockPool> Create(Heap& heap, uint8_t* membase, uint32_t size);
  ~BlockPool() { heap_.Release(base_); }

  // The guest address of a zeroed block; 0 when the pool is exhausted or the size is 0.
  uint32_t Allocate(uint32_t size, uint32_t alignment = kDefaultAlignment);
  bool Free(uint32_t address) { return blocks_.Free(address); }

 private:
  BlockPool(Heap& heap, uint8_t* membase, uint32_t base, uint32_t size)
      : heap_(heap), membase_(membase), base_(base), size_(size), blocks_(base, size) {}

  Heap& heap_;
  uint8_t* const membase_;
  const uint32_t base_;
  const uint32_t size_;
  RangeAllocator blocks_;
};

}  // namespace qor::memory
