#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qor/memory/block_pool.h"
#include "qor/memory/heap.h"
#include "qor/memory/host_pages.h"
#include "qor/memory/layout.h"
#include "qor/memory/write_watches.h"

namespace qor::memory {

// The guest's 4 GiB address space (see layout.h) and the 512 MiB of physical memory behind its
// upper views. Nothing is resident until it is touched. Owned by the Runtime; any thread.
class Memory {
 public:
  // Null, with the reason in the log, when the host refuses the mappings.
  static std::unique_ptr<Memory> Create();
  ~Memory();

  // The memory base of translated code: the host address of guest address 0.
  uint8_t* virtual_membase() const { return mapping_.get(); }
  // The host's own view of physical memory: accessible throughout, and writes fire no watch.
  uint8_t* physical_membase() const { return mapping_.get() + kPhysicalMembaseOffset; }

  template <typename T = uint8_t>
  T* TranslateVirtual(uint32_t guest_address) const {
    return reinterpret_cast<T*>(virtual_membase() + guest_address);
  }
  template <typename T = uint8_t>
  T* TranslatePhysical(uint32_t physical_address) const {
    return reinterpret_cast<T*>(physical_membase() + (physical_address % kPhysicalMemorySize));
  }

  // Null for an address that no heap manages.
  Heap* LookupHeap(uint32_t guest_address) const;
  // The view that allocates physical memory in pages of this size; null when there is none.
  Heap* LookupPhysicalHeap(uint32_t page_size) const;

  // Small zeroed blocks that the host shares with the guest; 0 on failure.
  uint32_t SystemHeapAlloc(uint32_t size, uint32_t alignment = BlockPool::kDefaultAlignment) {
    return system_heap_->Allocate(size, alignment);
  }
  void SystemHeapFree(uint32_t guest_address) { system_heap_->Free(guest_address); }

  // Stores what the host has read from a file or a socket. Physical memory is written past the
  // watches, and the listeners then hear of the exact range. False when the range is not writable.
  bool Fill(uint32_t guest_address, std::span<const uint8_t> bytes);

  void* RegisterPhysicalMemoryInvalidationCallback(PhysicalMemoryInvalidationCallback callback,
                                                   void* context) {
    return watches_.AddListener(callback, context);
  }
  void UnregisterPhysicalMemoryInvalidationCallback(void* handle) {
    watches_.RemoveListener(handle);
  }
  // Watches the range's pages in every view: the next guest write to each is reported once.
  void EnablePhysicalMemoryAccessCallbacks(uint32_t physical_address, uint32_t length) {
    watches_.Arm(physical_address, length);
  }

 private:
  // An inaccessible gap keeps an overrun of the guest's space out of the host's view.
  static constexpr uint64_t kPhysicalMembaseOffset = kGuestSpaceSize + kHugePageSize;
  static constexpr uint64_t kMappingSize =
      kPhysicalMembaseOffset + kPhysicalMemorySize + kLargePageSize;

  struct Unmap {
    void operator()(uint8_t* mapping) const { DeallocFixed(mapping, kMappingSize); }
  };

  explicit Memory(uint8_t* mapping);
  bool MapPhysicalMemory();

  std::unique_ptr<uint8_t, Unmap> mapping_;
  WriteWatches watches_;
  RangeAllocator physical_pages_;
  std::vector<std::unique_ptr<Heap>> heaps_;
  std::unique_ptr<BlockPool> system_heap_;
};

}  // namespace qor::memory
