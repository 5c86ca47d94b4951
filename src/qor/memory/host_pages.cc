/*
 * Wraps the Linux calls that reserve, protect, empty and unmap host pages, translating access
 * rights into protection flags.
 */
#include "qor/memory/host_pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace qor::memory {
namespace {

int HostProtection(PageAccess access) {
  if (access == PageAccess::kReadWrite) return PROT_READ | PROT_WRITE;
  return access == PageAccess::kReadOnly ? PROT_READ : PROT_NONE;
}

}  // namespace

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

void* AllocFixed(void* address, size_t size, PageAccess access) {
  // MAP_FIXED_NOREPLACE fails where MAP_FIXED would silently replace an existing mapping.
  // MAP_NORESERVE lets a large reservation be made without setting swap space aside.
  const int flags =
      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (address ? MAP_FIXED_NOREPLACE : 0);
  void* pages = mmap(address, size, HostProtection(access), flags, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

bool Protect(void* address, size_t size, PageAccess access) {
  return mprotect(address, size, HostProtection(access)) == 0;
}

// Zeroes follow only for private anonymous pages, as AllocFixed maps them; a shared mapping would
// show its old contents again.
bool DiscardPages(void* address, size_t size) { return madvise(address, size, MADV_DONTNEED) == 0; }

bool DeallocFixed(void* address, size_t size) { return munmap(address, size) == 0; }

}  // namespace qor::memory
