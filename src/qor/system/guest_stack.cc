/*
 * Carves a guest stack from the heap of the stack area: guard at the bottom, frames above it,
 * thread block at the top.
 */
#include "qor/system/guest_stack.h"

#include "qor/base/bits.h"
#include "qor/memory/memory.h"

namespace qor::runtime {

std::unique_ptr<GuestStack> GuestStack::Create(memory::Memory& memory, uint32_t size) {
  if (size > memory::kStackArea.size) return nullptr;
  memory::Heap& heap = *memory.LookupHeap(memory::kStackArea.base);
  const uint32_t guard_size = heap.page_size();
  const uint32_t usable = (size ? size : kDefaultSize) + kThreadBlockSize + kCallerFrameSize;
  // With 64 KiB pages, the default needs 0x40200 usable bytes, rounded up to 0x50000; the guard
  // makes it 0x60000.
  const uint32_t total = guard_size + AlignUp(usable, heap.page_size());
  const auto start = heap.Alloc(total);
  if (!start) return nullptr;
  heap.Protect(*start, guard_size, memory::PageAccess::kNoAccess);
  return std::unique_ptr<GuestStack>(new GuestStack(heap, *start, *start + total));
}

GuestStack::~GuestStack() { heap_.Release(start_); }

}  // namespace qor::runtime
