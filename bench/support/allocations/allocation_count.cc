#include "bench/support/allocations/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local uint64_t t_allocations = 0;

}  // namespace

uint64_t bench::AllocationCount() { return t_allocations; }

void* operator new(size_t size) {
  ++t_allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
