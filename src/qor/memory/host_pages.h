// Reservation and protection of host address space.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::memory {

// A bit for reading and one for writing, so that rights can be intersected.
enum class PageAccess : uint8_t {
  kNoAccess = 0,
  kReadOnly = 1,
  kReadWrite = 3,
};

size_t page_size();

// Maps zeroed pages that take no memory until they are touched: at `address` when that is free, or
// anywhere when it is null. Null on failure.
void* AllocFixed(void* address, size_t size, PageAccess access = PageAccess::kNoAccess);
bool Protect(void* address, size_t size, PageAccess access);
// Gives the pages' memory back to the host; they read as zero afterwards.
bool DiscardPages(void* address, size_t size);
bool DeallocFixed(void* address, size_t size);

}  // namespace qor::memory
