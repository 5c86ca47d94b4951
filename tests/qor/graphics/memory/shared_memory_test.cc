/*
 * Tests the GPU's copy of guest memory, which tracks valid pages and uploads the others on
 * request. Guest writes make pages invalid, RangeWrittenByGpu marks what the GPU owns, and both
 * fire watches. RequestRange brings a range up to date, and the uploads it makes are recorded as
 * page runs for comparison. Other tests check the bytes against a plain model or race a writer
 * thread against requests.
 */
#include "qor/graphics/memory/shared_memory.h"

#include <gmock/gmock.h>

#include <atomic>
#include <random>
#include <thread>

#include "tests/support/gpu_core/guest_gpu.h"

namespace qor::graphics {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kPages = 256;

class SharedMemoryTest : public testing::Test, protected test::GuestGpu {
 protected:
  std::vector<PageRun> Request(uint32_t first_page, uint32_t count) {
    shared_.uploads.clear();
    EXPECT_TRUE(shared_.RequestRange(first_page * kPage, count * kPage));
    return shared_.uploads;
  }

  test::ArraySharedMemory shared_{*memory, kPages* kPage};
};

TEST_F(SharedMemoryTest, RequestedBytesEqualAPlainModel) {
  std::mt19937 random(1);
  std::vector<uint8_t> model(kPages * kPage);
  for (int step = 0; step < 3000; ++step) {
    // The start stays more than 8 pages below the end and the length is at most 8 pages, so no
    // range leaves the buffer.
    const uint32_t start = random() % (model.size() - 8 * kPage);
    const uint32_t length = 1 + random() % (8 * kPage);
    const uint32_t first_byte = start / kPage * kPage;
    const uint8_t value = random();
    switch (random() % 3) {
      case 0:
        // The guest's copy of a written page becomes the true one, whatever the GPU put there.
        *Guest(start) = value;
        std::memcpy(&model[first_byte], Guest(first_byte), kPage);
        break;
      case 1:
        // Requesting first fills in the rest of the first and last page, which the GPU write
        // itself does not touch.
        ASSERT_TRUE(shared_.RequestRange(start, length));
        std::memset(&shared_.copy[start], value, length);
        std::memset(&model[start], value, length);
        shared_.RangeWrittenByGpu(start, length);
        break;
      default:
        ASSERT_TRUE(shared_.RequestRange(start, length));
        ASSERT_EQ(std::memcmp(&shared_.copy[start], &model[start], length), 0) << step;
    }
  }
}

TEST_F(SharedMemoryTest, UploadsOnlyInvalidPagesInMergedRuns) {
  Request(10, 2);
  shared_.uploads.clear();
  // The ranges are out of order, overlap, and include an empty one with an address outside the
  // buffer. Pages 8 to 14 merge, then the valid pages 10 and 11 split them into 8 to 9 and 12 to
  // 14.
  const SharedMemory::Range ranges[] = {{70 * kPage + 1, 1},
                                        {8 * kPage, 6 * kPage},
                                        {0x30000000, 0},
                                        {9 * kPage, 1},
                                        {14 * kPage, 1}};
  EXPECT_TRUE(shared_.RequestRanges(ranges));
  EXPECT_THAT(shared_.uploads, ElementsAre(PageRun{8, 2}, PageRun{12, 3}, PageRun{70, 1}));
  EXPECT_THAT(Request(8, 7), IsEmpty());

  EXPECT_TRUE(shared_.RequestRange(SharedMemory::kBufferSize - 1, 1));
  EXPECT_FALSE(shared_.RequestRange(SharedMemory::kBufferSize - 1, 2));
  // The end wraps round to 0x1000 in 32 bits, which must not pass for a range inside the buffer.
  EXPECT_FALSE(shared_.RequestRange(0xFFFFF000, 0x2000));
}

TEST_F(SharedMemoryTest, AGuestWriteSpreadsWithinItsBlockUpToWhatTheGpuWrote) {
  Request(0, kPages);
  shared_.RangeWrittenByGpu(70 * kPage, 1);
  shared_.RangeWrittenByGpu(90 * kPage, 1);
  *Guest(80 * kPage) = 1;
  *Guest(191 * kPage) = 1;
  // Blocks are 64 pages. The write to page 80 spreads through its block but stops at the GPU's
  // pages 70 and 90, leaving 71 to 89; the block of page 191 holds no GPU writes and goes as a
  // whole, 128 to 191.
  EXPECT_THAT(Request(0, kPages), ElementsAre(PageRun{71, 19}, PageRun{128, 64}));

  EXPECT_EQ(shared_.MemoryInvalidationCallback(5 * kPage + 1, kPage, /*exact=*/true),
            SharedMemory::Range(5 * kPage, 2 * kPage));
  EXPECT_EQ(shared_.MemoryInvalidationCallback(0x20000000, 1, true),
            SharedMemory::Range(0, UINT32_MAX));
  shared_.SetSystemPageBlocksValidWithGpuDataWritten();
  // Only pages 70 and 90, which the GPU wrote, still count as valid.
  EXPECT_THAT(Request(60, 40), ElementsAre(PageRun{60, 10}, PageRun{71, 19}, PageRun{91, 9}));
  shared_.InvalidateAllPages();
  EXPECT_THAT(Request(60, 40), ElementsAre(PageRun{60, 40}));
}

TEST_F(SharedMemoryTest, WatchesFireOnceForGuestAndGpuWrites) {
  const auto count = [](void* fired) { ++*static_cast<int*>(fired); };
  int wide_fired = 0, narrow_fired = 0, destroyed_fired = 0;
  RangeWatch wide(count, &wide_fired), narrow(count, &narrow_fired);
  shared_.WatchRange(wide, 60 * kPage, 100 * kPage);
  shared_.WatchRange(narrow, 10 * kPage, 1);
  {
    // Leaving the scope must end the watch, or the writes below would reach a dead object.
    RangeWatch destroyed(count, &destroyed_fired);
    shared_.WatchRange(destroyed, 0, kPages * kPage);
  }
  Request(0, kPages);

  *Guest(130 * kPage) = 1;
  *Guest(70 * kPage) = 1;
  shared_.RangeWrittenByGpu(11 * kPage, kPage);
  EXPECT_THAT((std::array{wide_fired, narrow_fired, destroyed_fired}), ElementsAre(1, 0, 0));
  // Only the first byte of page 10 is watched, but watches work by pages, so a write to its last
  // byte fires this one.
  shared_.RangeWrittenByGpu(11 * kPage - 1, 1);
  EXPECT_EQ(narrow_fired, 1);
}

TEST_F(SharedMemoryTest, BacksEachSparseGranuleOnceBeforeUploading) {
  shared_.InitializeSparseHostGpuMemory(16);
  Request(17, 1);
  shared_.out_of_memory = true;
  EXPECT_FALSE(shared_.RequestRange(0, 64 * kPage));
  shared_.out_of_memory = false;
  EXPECT_THAT(Request(0, 64), ElementsAre(PageRun{0, 17}, PageRun{18, 46}));
  // A granule is 64 KiB, or 16 pages. Page 17 already backed granule 1, so the retry adds 0, then
  // 2 and 3 together; the failed request recorded no allocation.
  EXPECT_THAT(shared_.allocations, ElementsAre(PageRun{1, 1}, PageRun{0, 1}, PageRun{2, 2}));
}

TEST_F(SharedMemoryTest, AWriteThatRacesWithAnUploadIsNotLost) {
  std::atomic<uint32_t> written = 0;
  std::jthread writer([&](std::stop_token stop) {
    for (uint32_t value = 1; !stop.stop_requested(); ++value) {
      *Guest<volatile uint32_t>(3 * kPage) = value;
      written = value;
      if (value % 3 == 0) std::this_thread::yield();
    }
  });
  while (written == 0) std::this_thread::yield();
  for (int round = 0; round < 3000; ++round) {
    // The writer sets written after its store to guest memory, so a request that starts now must
    // bring up at least this value.
    const uint32_t before = written;
    Request(0, 8);
    uint32_t uploaded;
    std::memcpy(&uploaded, &shared_.copy[3 * kPage], sizeof(uploaded));
    ASSERT_GE(uploaded, before);
  }
}

}  // namespace
}  // namespace qor::graphics
