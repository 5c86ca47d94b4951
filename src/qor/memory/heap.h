#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "qor/memory/host_pages.h"
#include "qor/memory/layout.h"
#include "qor/memory/range_allocator.h"

namespace qor::memory {

class WriteWatches;

// Allocates the pages of one area of the guest's address map and keeps their access rights. Pages
// without access are merely reserved. Owned by Memory; any thread.
class Heap {
 public:
  virtual ~Heap() = default;

  const Area& area() const { return area_; }
  uint32_t page_size() const { return area_.page_size; }
  // What to add to the memory base and a guest address to reach its byte. The host maps single
  // pages, so even the shifted view needs nothing.
  uint32_t host_address_offset() const { return 0; }

  // Sizes are rounded up to whole pages. The placement counts in physical addresses for a view of
  // physical memory and in guest addresses otherwise.
  std::optional<uint32_t> Alloc(uint32_t size, PageAccess access = PageAccess::kReadWrite,
                                Placement placement = {});
  // Allocates the pages that hold the range; false when one of them is taken.
  bool AllocFixed(uint32_t address, uint32_t size, PageAccess access = PageAccess::kReadWrite);
  // False when no allocation starts at the address.
  bool Release(uint32_t address);
  // False unless the range lies within one allocation.
  bool Protect(uint32_t address, uint32_t size, PageAccess access);

  // The rights that every page from `first` to `last`, both included, has.
  PageAccess QueryRangeAccess(uint32_t first, uint32_t last) const;

 protected:
  // `origin` is the allocator's number for the area's first byte.
  Heap(const Area& area, RangeAllocator& allocator, uint32_t origin)
      : area_(area), allocator_(allocator), origin_(origin) {}

  // These two run under the heap's lock.
  virtual bool ApplyAccess(uint32_t address, uint32_t size, PageAccess access) = 0;
  virtual void Discard(uint32_t address, uint32_t size) = 0;
  // Runs without the lock after pages were allocated, released or given other rights.
  virtual void OnChanged(uint32_t address, uint32_t size) = 0;

 private:
  uint32_t ToAllocator(uint32_t address) const { return address - area_.base + origin_; }
  // The pages that hold the range, when it is not empty and lies within the area.
  std::optional<Area> PagesOf(uint32_t address, uint32_t size) const;
  bool SetAccess(const Area& pages, PageAccess access);

  const Area area_;
  RangeAllocator& allocator_;
  const uint32_t origin_;

  mutable std::mutex mutex_;
  // The rights of each allocation's pages, by its address.
  std::map<uint32_t, std::vector<PageAccess>> allocations_;
};

// Private memory: the host enforces its rights, and a new allocation reads as zero.
class VirtualHeap final : public Heap {
 public:
  VirtualHeap(const Area& area, uint8_t* membase)
      : Heap(area, addresses_, area.base), addresses_(area.base, area.size), membase_(membase) {}

 private:
  bool ApplyAccess(uint32_t address, uint32_t size, PageAccess access) override;
  void Discard(uint32_t address, uint32_t size) override;
  void OnChanged(uint32_t, uint32_t) override {}

  RangeAllocator addresses_;
  uint8_t* const membase_;
};

// One view of physical memory. The views share their pages, which always stay accessible and keep
// their contents: rights are only recorded, and every change is told to the write watches.
class PhysicalHeap final : public Heap {
 public:
  PhysicalHeap(const PhysicalView& view, RangeAllocator& physical_pages, WriteWatches& watches)
      : Heap(view, physical_pages, view.physical_base), view_(view), watches_(watches) {}

 private:
  bool ApplyAccess(uint32_t, uint32_t, PageAccess) override { return true; }
  void Discard(uint32_t, uint32_t) override {}
  void OnChanged(uint32_t address, uint32_t size) override;

  const PhysicalView view_;
  WriteWatches& watches_;
};

}  // namespace qor::memory
