/*
 * Turns page requests into ranges of an allocator and records the rights of each page, keyed by
 * the allocation's guest address. The allocator may be shared with other heaps and counts from its
 * own origin, so addresses are converted on the way in and out. Each heap kind supplies what
 * rights, release and change mean for its pages. The heap's lock guards the record, while the
 * allocator has a lock of its own.
 */
#include "qor/memory/heap.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/memory/write_watches.h"

namespace qor::memory {

std::optional<uint32_t> Heap::Alloc(uint32_t size, PageAccess access, Placement placement) {
  // Checked before rounding, which could otherwise wrap a size close to 4 GiB to 0.
  if (size > area_.size) return std::nullopt;
  size = AlignUp(size, page_size());
  placement.alignment = std::max(placement.alignment, page_size());
  placement.lowest = std::max(placement.lowest, origin_);
  const auto start = allocator_.Allocate(size, placement);
  if (!start) return std::nullopt;

  // In the view at E0000000, whose origin is 0x1000, allocator address 0x3000 becomes guest
  // address E0002000.
  const uint32_t address = *start - origin_ + area_.base;
  {
    std::lock_guard lock(mutex_);
    if (!ApplyAccess(address, size, access)) {
      allocator_.Free(*start);
      return std::nullopt;
    }
    allocations_[address].assign(size / page_size(), access);
  }
  OnChanged(address, size);
  return address;
}

bool Heap::AllocFixed(uint32_t address, uint32_t size, PageAccess access) {
  const auto pages = PagesOf(address, size);
  if (!pages) return false;
  // The bounds leave room for exactly these pages, so the allocator either returns this start or
  // fails.
  const uint32_t start = ToAllocator(pages->base);
  return Alloc(pages->size, access, {.lowest = start, .highest = start + pages->size - 1})
      .has_value();
}

bool Heap::Release(uint32_t address) {
  uint32_t size;
  {
    std::lock_guard lock(mutex_);
    const auto allocation = allocations_.extract(address);
    if (!allocation) return false;
    size = static_cast<uint32_t>(allocation.mapped().size()) * page_size();
    // Done under the lock and before the range is free again, so that a new owner cannot lose its
    // rights or contents to this release.
    Discard(address, size);
    allocator_.Free(ToAllocator(address));
  }
  OnChanged(address, size);
  return true;
}

bool Heap::Protect(uint32_t address, uint32_t size, PageAccess access) {
  const auto pages = PagesOf(address, size);
  if (!pages || !SetAccess(*pages, access)) return false;
  OnChanged(pages->base, pages->size);
  return true;
}

bool Heap::SetAccess(const Area& pages, PageAccess access) {
  std::lock_guard lock(mutex_);
  // The allocation that could hold the pages is the last one starting at or below them. With 4 KiB
  // pages and allocations at 0x10000 and 0x20000, a base of 0x12000 selects the first, at index 2.
  const auto following = allocations_.upper_bound(pages.base);
  if (following == allocations_.begin()) return false;
  auto& [start, rights] = *std::prev(following);
  const uint32_t first = (pages.base - start) / page_size();
  const uint32_t count = pages.size / page_size();
  if (first + count > rights.size() || !ApplyAccess(pages.base, pages.size, access)) return false;
  std::fill_n(rights.begin() + first, count, access);
  return true;
}

PageAccess Heap::QueryRangeAccess(uint32_t first, uint32_t last) const {
  const auto pages = first <= last ? PagesOf(first, last - first + 1) : std::nullopt;
  if (!pages) return PageAccess::kNoAccess;

  std::lock_guard lock(mutex_);
  PageAccess common = PageAccess::kReadWrite;
  // The range may span several allocations, but a single unallocated page makes the answer
  // kNoAccess.
  for (uint32_t page = pages->base; page != pages->end(); page += page_size()) {
    const auto following = allocations_.upper_bound(page);
    if (following == allocations_.begin()) return PageAccess::kNoAccess;
    const auto& [start, rights] = *std::prev(following);
    const uint32_t index = (page - start) / page_size();
    if (index >= rights.size()) return PageAccess::kNoAccess;
    // The smaller value is the intersection, because each right includes the lesser ones.
    common = std::min(common, rights[index]);
  }
  return common;
}

std::optional<Area> Heap::PagesOf(uint32_t address, uint32_t size) const {
  if (size == 0 || !area_.Contains(address) || size > area_.end() - address) return std::nullopt;
  const uint32_t start = AlignDown(address, page_size());
  // With 4 KiB pages, two bytes at 0x12FFF touch two pages: the start is 0x12000 and the size
  // 0x2000.
  return Area{start, AlignUp(address + size, page_size()) - start, page_size()};
}

bool VirtualHeap::ApplyAccess(uint32_t address, uint32_t size, PageAccess access) {
  return memory::Protect(membase_ + address, size, access);
}

void VirtualHeap::Discard(uint32_t address, uint32_t size) {
  // Access goes first, so that a late write cannot bring a page back after it was discarded.
  memory::Protect(membase_ + address, size, PageAccess::kNoAccess);
  DiscardPages(membase_ + address, size);
}

void PhysicalHeap::OnChanged(uint32_t address, uint32_t size) {
  watches_.ReportChange(view_.ToPhysical(address), size);
}

}  // namespace qor::memory
