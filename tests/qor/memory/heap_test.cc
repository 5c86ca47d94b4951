/*
 * Checks the guest's memory on the host: views that alias one physical memory, page heaps and
 * their rights, the system heap, guarded access, and the range allocator and register handler on
 * their own. HeapTest maps a complete guest space and probes it with guarded copies, which report
 * an inaccessible address instead of crashing.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <csignal>
#include <random>

#include "qor/base/byte_order.h"
#include "qor/memory/guarded_copy.h"
#include "qor/memory/memory.h"
#include "qor/memory/mmio_handler.h"

namespace qor::memory {
namespace {

class HeapTest : public testing::Test {
 protected:
  bool IsReadable(uint32_t address) { return GuardedRead<uint8_t>(base_, address).has_value(); }
  // Leaves an 'x' at the address when it succeeds, which some tests look for afterwards.
  bool IsWritable(uint32_t address) { return GuardedWrite(base_, address, "x", 1); }

  std::unique_ptr<Memory> memory_ = Memory::Create();
  uint8_t* base_ = memory_->virtual_membase();
};

TEST_F(HeapTest, ViewsShareOnePhysicalMemory) {
  StoreBE<uint32_t>(base_ + 0xA1235000, 0x11223344);
  // Keeps the compiler from moving the reads of the other views before the write.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  EXPECT_EQ(LoadBE<uint32_t>(base_ + 0xC1235000), 0x11223344u);
  // The view at 0xE0000000 is shifted by 0x1000, so its address 0xE1234000 means physical
  // 0x01235000, like the others.
  EXPECT_EQ(LoadBE<uint32_t>(base_ + 0xE1234000), 0x11223344u);
  EXPECT_EQ(LoadBE<uint32_t>(memory_->TranslatePhysical(0x01235000)), 0x11223344u);
  // With the shift, 0xFFFFEFFF is the last byte of physical memory and 0xFFFFF000 already lies
  // past its end.
  EXPECT_TRUE(IsWritable(0xFFFFEFFF));
  EXPECT_EQ(*memory_->TranslatePhysical(kPhysicalMemorySize - 1), 'x');
  EXPECT_FALSE(IsReadable(0xFFFFF000));
}

TEST_F(HeapTest, ViewsAllocateFromOnePoolAndKeepTheirOwnRights) {
  Heap& small = *memory_->LookupHeap(0xE0000000);
  Heap& large = *memory_->LookupHeap(0xA0000000);
  EXPECT_EQ(small.Alloc(1), 0xE0000000u);
  // The small page just allocated is physical 0x1000, which lies inside the first 64 KB page, so
  // the large heap has to start at the next one.
  EXPECT_FALSE(large.AllocFixed(0xA0000000, 1));
  EXPECT_EQ(large.Alloc(1), 0xA0010000u);
  // Alignment counts in physical addresses: 0xE0007000 is physical 0x8000.
  EXPECT_EQ(small.Alloc(1, PageAccess::kReadOnly, {.alignment = 0x8000}), 0xE0007000u);
  EXPECT_EQ(small.Alloc(1, PageAccess::kReadWrite, {.top_down = true}), 0xFFFFE000u);

  EXPECT_EQ(large.QueryRangeAccess(0xA0010000, 0xA001FFFF), PageAccess::kReadWrite);
  EXPECT_EQ(large.QueryRangeAccess(0xA0010000, 0xA0020000), PageAccess::kNoAccess);
  // This is physical 0x10000, which the large heap owns. Its rights there do not carry over to
  // this view.
  EXPECT_EQ(small.QueryRangeAccess(0xE000F000, 0xE000F000), PageAccess::kNoAccess);
  EXPECT_EQ(small.QueryRangeAccess(0xE0007000, 0xE0007FFF), PageAccess::kReadOnly);
}

TEST_F(HeapTest, VirtualPagesObeyTheirRightsAndComeBackZeroed) {
  Heap& heap = *memory_->LookupHeap(kSmallPageArea.base);
  // 0x2001 bytes round up to three pages of 0x1000, so offset 0x2FFF is the last usable byte.
  const uint32_t address = heap.Alloc(0x2001).value();
  EXPECT_TRUE(IsWritable(address + 0x2FFF));
  EXPECT_FALSE(IsReadable(address + 0x3000));

  // The range reaches one byte into a fourth page that is not allocated, so the whole change is
  // refused.
  EXPECT_FALSE(heap.Protect(address + 0x2000, 0x1001, PageAccess::kReadOnly));
  // A single byte changes its whole page, from offset 0x1000 to 0x1FFF.
  EXPECT_TRUE(heap.Protect(address + 0x1800, 1, PageAccess::kReadOnly));
  EXPECT_TRUE(IsReadable(address + 0x1000));
  EXPECT_FALSE(IsWritable(address + 0x1000));
  // A range answers with the weakest rights in it, although two of its three pages are still
  // writable.
  EXPECT_EQ(heap.QueryRangeAccess(address, address + 0x2FFF), PageAccess::kReadOnly);

  EXPECT_FALSE(heap.Release(address + 0x1000));
  EXPECT_TRUE(heap.Release(address));
  EXPECT_FALSE(IsReadable(address));
  ASSERT_TRUE(heap.AllocFixed(address, 0x3000));
  // Offset 0x2FFF held the 'x' from the first check, so a zero proves that the memory was cleared.
  EXPECT_EQ(base_[address + 0x2FFF], 0);

  EXPECT_FALSE(heap.Alloc(0));
  // Rounding this size up to whole pages overflows 32 bits. In the next call, base plus size wraps
  // around to 0x1000, which must not pass for a small end address.
  EXPECT_FALSE(heap.Alloc(0xFFFFFFFF));
  EXPECT_FALSE(heap.AllocFixed(0x3FFFF000, 0xC0002000));
}

TEST_F(HeapTest, SystemHeapBlocksAreAlignedAndZeroed) {
  const uint32_t first = memory_->SystemHeapAlloc(3);
  base_[first] = 7;
  EXPECT_EQ(memory_->SystemHeapAlloc(128, 256) % 256, 0u);
  memory_->SystemHeapFree(first);
  EXPECT_EQ(memory_->SystemHeapAlloc(3), first);
  EXPECT_EQ(base_[first], 0);
  EXPECT_EQ(memory_->SystemHeapAlloc(1u << 30), 0u);
}

TEST_F(HeapTest, UntouchedMemoryIsNotResident) {
  memory_->LookupHeap(kLargePageArea.base)->Alloc(512 << 20).value();
  memory_->LookupHeap(0xA0000000)->Alloc(kPhysicalMemorySize).value();
  memory_->EnablePhysicalMemoryAccessCallbacks(0, kPhysicalMemorySize);
  std::vector<unsigned char> pages(kGuestSpaceSize / page_size());
  ASSERT_EQ(mincore(base_, kGuestSpaceSize, pages.data()), 0);
  // The low bit from mincore marks a resident page. Allocating and arming may reserve address
  // space but must not touch the pages.
  EXPECT_EQ(std::ranges::count_if(pages, [](unsigned char page) { return page & 1; }), 0);
}

TEST_F(HeapTest, GuardedReadsStopAtTheFirstInaccessibleByte) {
  const uint32_t end = memory_->LookupHeap(kSmallPageArea.base)->Alloc(1).value() + 0x1000;
  StoreBE<uint32_t>(base_ + end - 4, 42);
  EXPECT_EQ(GuardedRead<be<uint32_t>>(base_, end - 4).value(), 42u);
  // The first read crosses the end of the page by one byte, and the last would run past the end of
  // the 4 GB space.
  for (const uint32_t address : {end - 3, 0u, 0x7F000000u, 0xFFFFFFFEu}) {
    EXPECT_FALSE(GuardedRead<uint32_t>(base_, address)) << std::hex << address;
  }
}

TEST_F(HeapTest, WildAccessesStillCrash) {
  // The volatile write cannot be optimised away.
  const auto write = [](uint8_t* address) { *static_cast<volatile uint8_t*>(address) = 1; };
  EXPECT_DEATH(write(base_ + 0x20000000), "");
  EXPECT_DEATH(write(static_cast<uint8_t*>(AllocFixed(nullptr, page_size()))), "");
  EXPECT_DEATH(reinterpret_cast<void (*)()>(base_ + 0xA0000000)(), "");
  // A raised signal has no faulting access behind it, so the fault handler must not swallow it.
  EXPECT_DEATH(raise(SIGSEGV), "");
}

TEST(RangeAllocatorTest, NeverOverlapsAndJoinsWhatComesBack) {
  constexpr uint32_t kSize = 0x10000;
  // The range ends exactly at 4 GB, where its end address wraps to zero.
  constexpr uint32_t kBase = 0u - kSize;
  RangeAllocator allocator(kBase, kSize);
  std::vector<bool> used(kSize);
  std::vector<std::pair<uint32_t, uint32_t>> live;
  std::mt19937 random(1);
  for (int step = 0; step < 5000; ++step) {
    const uint32_t size = random() % 700 + 1;
    const Placement placement{.alignment = 1u << random() % 8, .top_down = random() % 2 == 0};
    if (const auto address = allocator.Allocate(size, placement)) {
      ASSERT_EQ(*address % placement.alignment, 0u);
      // Comparing offsets avoids that wrap, and an address below the base turns into a huge offset
      // and fails too.
      ASSERT_LE(*address - kBase, kSize - size);
      const auto bytes = used.begin() + (*address - kBase);
      ASSERT_EQ(std::count(bytes, bytes + size, true), 0);
      std::fill_n(bytes, size, true);
      live.emplace_back(*address, size);
    } else {
      // Swapping with the last entry lets a random block be removed cheaply once the pool has no
      // room for a request.
      std::swap(live[random() % live.size()], live.back());
      ASSERT_TRUE(allocator.Free(live.back().first));
      std::fill_n(used.begin() + (live.back().first - kBase), live.back().second, false);
      live.pop_back();
    }
  }
  for (const auto& [address, size] : live) allocator.Free(address);
  // The full size fits again only if the freed pieces were joined into one.
  EXPECT_EQ(allocator.Allocate(kSize, {}), kBase);
}

TEST(MMIOHandlerTest, RoutesAccessesToTheRegisteredRange) {
  runtime::MMIOHandler handler;
  uint32_t stored = 0;
  const auto read = [](void* context, uint32_t address) {
    return *static_cast<uint32_t*>(context) + (address & 0xFF);
  };
  const auto write = [](void* context, uint32_t, uint32_t value) {
    *static_cast<uint32_t*>(context) = value;
  };
  ASSERT_TRUE(handler.RegisterRange(0x7FC80000, 0x100, &stored, read, write));
  // Its first four bytes overlap the range above, so it is refused. The next one would cross
  // 0x80000000.
  EXPECT_FALSE(handler.RegisterRange(0x7FC800FC, 8, nullptr, read, write));
  EXPECT_FALSE(handler.RegisterRange(0x7FFFFFFC, 8, nullptr, read, write));

  uint32_t value = 0;
  EXPECT_TRUE(handler.CheckStore(0x7FC80000, 0x1200));
  EXPECT_TRUE(handler.CheckLoad(0x7FC800FC, &value));
  // The store left 0x1200 and the read adds the address's low byte, 0xFC.
  EXPECT_EQ(value, 0x12FCu);
  EXPECT_FALSE(handler.CheckLoad(0x7FC80100, &value));
  EXPECT_EQ(value, 0u);
  handler.UnregisterRange(0x7FC80000);
  EXPECT_FALSE(handler.CheckStore(0x7FC80000, 1));
}

}  // namespace
}  // namespace qor::memory
