#include "qor/memory/block_pool.h"

#include <cstring>

#include "qor/base/bits.h"

namespace qor::memory {

std::unique_ptr<BlockPool> BlockPool::Create(Heap& heap, uint8_t* membase, uint32_t size) {
  const auto base = heap.Alloc(size, PageAccess::kReadWrite, {.top_down = true});
  if (!base) return nullptr;
  return std::unique_ptr<BlockPool>(new BlockPool(heap, membase, *base, size));
}

uint32_t BlockPool::Allocate(uint32_t size, uint32_t alignment) {
  if (size > size_) return 0;
  // Whole granules leave no slivers between blocks for the search to step over.
  const auto address = blocks_.Allocate(AlignUp(size, kDefaultAlignment), {.alignment = alignment});
  if (!address) return 0;
  std::memset(membase_ + *address, 0, size);
  return *address;
}

}  // namespace qor::memory
