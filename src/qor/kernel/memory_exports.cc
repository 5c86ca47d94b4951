/*
 * Serves the guest's memory calls from three sources: the virtual heaps, chosen by a flag or by
 * the address, the physical heaps, chosen by page size, and a block pool for the Rtl calls.
 * Protections are translated before a heap is asked for anything, and a heap's refusal reaches the
 * guest as a status or a null address.
 */
#include "qor/base/bits.h"
#include "qor/kernel/abi/exports.h"
#include "qor/kernel/guest_access.h"
#include "qor/memory/memory.h"
#include "qor/system/kernel_state.h"

namespace qor::kernel::exports {
namespace {

using memory::Heap;
using memory::PageAccess;

memory::Memory& GuestMemory() { return *system::kernel_state()->memory(); }

std::optional<PageAccess> ToPageAccess(Protection protection) {
  switch (protection) {
    case Protection::kNoAccess:
      return PageAccess::kNoAccess;
    case Protection::kReadOnly:
      return PageAccess::kReadOnly;
    case Protection::kReadWrite:
      return PageAccess::kReadWrite;
  }
  // The guest can pass any number as a protection; one that matches no case ends here and makes
  // the caller fail.
  return std::nullopt;
}

// The heap of an address in the areas that NtAllocateVirtualMemory serves, else null.
Heap* VirtualHeapOf(uint32_t address) {
  const bool is_virtual =
      memory::kSmallPageArea.Contains(address) || memory::kLargePageArea.Contains(address);
  return is_virtual ? GuestMemory().LookupHeap(address) : nullptr;
}

std::optional<uint32_t> AllocateAnywhere(uint32_t size, uint32_t flags, PageAccess access) {
  const memory::Area& area =
      flags & kAllocateLargePages ? memory::kLargePageArea : memory::kSmallPageArea;
  // The base of the area only serves to find the heap, which then picks the address itself.
  return VirtualHeapOf(area.base)->Alloc(size, access,
                                         {.top_down = (flags & kAllocateTopDown) != 0});
}

std::optional<uint32_t> AllocateAt(uint32_t address, uint32_t size, PageAccess access) {
  Heap* heap = VirtualHeapOf(address);
  if (!heap || !heap->AllocFixed(address, size, access)) return std::nullopt;
  // The guest gets the start of the page that holds its address: with pages of 0x10000 bytes,
  // 0x12345 gives 0x10000.
  return AlignDown(address, heap->page_size());
}

Status Checked(bool succeeded) { return succeeded ? Status::kSuccess : Status::kInvalidParameter; }

}  // namespace

Status NtAllocateVirtualMemory(Ptr<Ptr<void>> address, uint32_t size, uint32_t flags,
                               Protection protection) {
  const auto wanted = Load(address);
  if (!wanted) return Status::kAccessViolation;
  const auto access = ToPageAccess(protection);
  if (!access || size == 0) return Status::kInvalidParameter;

  // A null start leaves the choice to the heap. For a given address the flags are not consulted,
  // since the address itself decides the heap.
  const auto start = *wanted ? AllocateAt(wanted->address(), size, *access)
                             : AllocateAnywhere(size, flags, *access);
  if (!start) return Status::kNoMemory;
  if (Store(address, Ptr<void>(*start))) return Status::kSuccess;
  // The guest cannot learn the address, so the memory is given back here; otherwise it would stay
  // allocated with no one to free it.
  VirtualHeapOf(*start)->Release(*start);
  return Status::kAccessViolation;
}

Status NtProtectVirtualMemory(Ptr<void> address, uint32_t size, Protection protection) {
  // This lookup is not limited to the two virtual areas, unlike those for allocating and freeing
  // virtual memory.
  Heap* heap = GuestMemory().LookupHeap(address.address());
  const auto access = ToPageAccess(protection);
  return Checked(heap && access && heap->Protect(address.address(), size, *access));
}

Status NtFreeVirtualMemory(Ptr<void> address) {
  Heap* heap = VirtualHeapOf(address.address());
  return Checked(heap && heap->Release(address.address()));
}

Ptr<void> MmAllocatePhysicalMemoryEx(uint32_t page_size, uint32_t size, Protection protection,
                                     uint32_t lowest, uint32_t highest, uint32_t alignment) {
  Heap* heap = GuestMemory().LookupPhysicalHeap(page_size);
  const auto access = ToPageAccess(protection);
  if (!heap || !access) return Ptr<void>(0);
  // This call has no status to return, so address 0 stands for failure.
  return Ptr<void>(
      heap->Alloc(size, *access, {alignment, lowest, highest, /*top_down=*/true}).value_or(0));
}

Status MmFreePhysicalMemory(Ptr<void> address) {
  // The order matters: the heap is looked up and used only once the address is known to be a
  // physical one.
  return Checked(memory::PhysicalAddress(address.address()) &&
                 GuestMemory().LookupHeap(address.address())->Release(address.address()));
}

uint32_t MmGetPhysicalAddress(Ptr<const void> address) {
  // An address without a physical counterpart gives 0xFFFFFFFF, because 0 could be taken for a
  // result.
  return memory::PhysicalAddress(address.address()).value_or(UINT32_MAX);
}

Ptr<void> RtlAllocateHeap(uint32_t size) {
  memory::BlockPool* heap = system::kernel_state()->crt_heap();
  // Without a pool the guest sees a null block, as it would from a failed allocation.
  return Ptr<void>(heap ? heap->Allocate(size) : 0);
}

Status RtlFreeHeap(Ptr<void> block) {
  memory::BlockPool* heap = system::kernel_state()->crt_heap();
  // Freeing null succeeds, even when there is no pool.
  return Checked(!block || (heap && heap->Free(block.address())));
}

}  // namespace qor::kernel::exports
