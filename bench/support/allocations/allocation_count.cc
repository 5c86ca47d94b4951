#include "bench/support/allocations/allocation_count.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

thread_local uint64_t t_allocations = 0;
thread_local uint64_t t_largest = 0;

void* Allocate(size_t size) noexcept {
  ++t_allocations;
  t_largest = std::max<uint64_t>(t_largest, size);
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

uint64_t bench::AllocationCount() { return t_allocations; }

uint64_t bench::TakeLargestAllocation() { return std::exchange(t_largest, 0); }

// Every unaligned form is replaced, so that no block goes from one allocator to the other's
// release, as it would when a library allocates with a form that is not replaced.
void* operator new(size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
