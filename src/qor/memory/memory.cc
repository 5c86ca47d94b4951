/*
 * Builds the guest's address space inside one inaccessible host reservation. Virtual heaps open
 * their pages by changing protection, while physical memory is one shared file mapped over the
 * host's view and each guest view. The physical heaps share one allocator, so a page taken through
 * one view is taken in the others too. The write watches join the fault handler last, once
 * everything they rely on is in place.
 */
#include "qor/memory/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qor/base/unique_fd.h"
#include "qor/logging/log.h"
#include "qor/memory/guarded_copy.h"

namespace qor::memory {
namespace {

constexpr uint32_t kSystemHeapSize = 32 << 20;

// MAP_FIXED replaces the part of the reservation at the address, so the range must lie inside the
// mapping.
bool MapShared(int fd, uint8_t* address, uint32_t offset, uint32_t size) {
  return mmap(address, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, offset) !=
         MAP_FAILED;
}

}  // namespace

std::unique_ptr<Memory> Memory::Create() {
  if (void* mapping = AllocFixed(nullptr, kMappingSize)) {
    // The object owns the mapping from here on, so a later failure unmaps it.
    std::unique_ptr<Memory> memory(new Memory(static_cast<uint8_t*>(mapping)));
    if (memory->system_heap_ && memory->MapPhysicalMemory() &&
        AddFaultListener(&memory->watches_)) {
      return memory;
    }
  }
  QOR_LOG_ERROR("The guest's memory could not be mapped: {}", std::strerror(errno));
  return nullptr;
}

Memory::Memory(uint8_t* mapping)
    : mapping_(mapping), watches_(mapping), physical_pages_(0, kPhysicalMemorySize) {
  for (const Area& area : {kSmallPageArea, kLargePageArea, kStackArea, kImageArea}) {
    heaps_.push_back(std::make_unique<VirtualHeap>(area, mapping));
  }
  for (const PhysicalView& view : kPhysicalViews) {
    heaps_.push_back(std::make_unique<PhysicalHeap>(view, physical_pages_, watches_));
  }
  // Needs the heaps built above. Taken from the top, the pool fills 3E000000-3FFFFFFF.
  system_heap_ = BlockPool::Create(*LookupHeap(kSmallPageArea.base), mapping, kSystemHeapSize);
}

// Runs before the members are destroyed, so that later faults do not reach the watches. It finds
// no slot to clear when Create failed before registering them.
Memory::~Memory() { RemoveFaultListener(&watches_); }

bool Memory::MapPhysicalMemory() {
  // The descriptor may close on return, since the mappings keep the file's memory alive.
  const UniqueFd file(memfd_create("guest physical memory", MFD_CLOEXEC));
  if (!file || ftruncate(file.get(), kPhysicalMemorySize) != 0) return false;
  return MapShared(file.get(), physical_membase(), 0, kPhysicalMemorySize) &&
         std::ranges::all_of(kPhysicalViews, [&](const PhysicalView& view) {
           // The last view starts at file offset 0x1000, so E0000000 and A0001000 show the same
           // byte.
           return MapShared(file.get(), TranslateVirtual(view.base), view.physical_base, view.size);
         });
}

Heap* Memory::LookupHeap(uint32_t guest_address) const {
  for (const auto& heap : heaps_) {
    if (heap->area().Contains(guest_address)) return heap.get();
  }
  return nullptr;
}

Heap* Memory::LookupPhysicalHeap(uint32_t page_size) const {
  const auto view = std::ranges::find(kPhysicalViews, page_size, &PhysicalView::page_size);
  return view == kPhysicalViews.end() ? nullptr : LookupHeap(view->base);
}

bool Memory::Fill(uint32_t guest_address, std::span<const uint8_t> bytes) {
  const auto physical = PhysicalAddress(guest_address);
  if (!physical) return GuardedWrite(virtual_membase(), guest_address, bytes.data(), bytes.size());
  // TranslatePhysical wraps only the start, so the end is checked here: two bytes at BFFFFFFF,
  // physical 1FFFFFFF, are refused because one is left.
  if (bytes.size() > kPhysicalMemorySize - *physical) return false;
  std::ranges::copy(bytes, TranslatePhysical(*physical));
  // Reported after the copy, so that listeners find the new bytes.
  watches_.ReportChange(*physical, static_cast<uint32_t>(bytes.size()));
  return true;
}

}  // namespace qor::memory
