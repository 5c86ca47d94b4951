/*
 * Checks how writes to watched physical memory are reported. Arming a range makes the first guest
 * write to each of its pages call the registered listeners, whose answers decide how much stops
 * being watched. Heap changes and fills report their exact range instead. Listener records the
 * calls as Report values, and Take returns and clears them, so each check sees just what happened
 * since the last.
 */
#include <gmock/gmock.h>

#include <latch>
#include <thread>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/memory/global_critical_region.h"
#include "qor/memory/memory.h"

namespace qor::memory {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Report {
  uint32_t start;
  uint32_t length;
  bool exact;

  bool operator==(const Report&) const = default;
};

class Listener {
 public:
  // The default answer gives up the whole address range, so this listener does not limit what is
  // unwatched.
  explicit Listener(Memory& memory, std::pair<uint32_t, uint32_t> answer = {0, UINT32_MAX})
      : memory_(memory),
        answer_(answer),
        handle_(memory.RegisterPhysicalMemoryInvalidationCallback(OnInvalidated, this)) {}
  ~Listener() { memory_.UnregisterPhysicalMemoryInvalidationCallback(handle_); }

  std::vector<Report> Take() {
    // The callback appends without locking and relies on being called under this lock; Take needs
    // it to exclude a concurrent report.
    const auto lock = thread::global_critical_region::Acquire();
    return std::exchange(reports_, {});
  }

 private:
  static std::pair<uint32_t, uint32_t> OnInvalidated(void* context, uint32_t start, uint32_t length,
                                                     bool exact) {
    auto& self = *static_cast<Listener*>(context);
    self.reports_.push_back({start, length, exact});
    return self.answer_;
  }

  Memory& memory_;
  const std::pair<uint32_t, uint32_t> answer_;
  std::vector<Report> reports_;
  // Declared last, so the other members are ready before registration makes callbacks possible.
  void* const handle_;
};

class WriteWatchTest : public testing::Test {
 protected:
  void Write(uint32_t address, uint8_t value = 1) {
    *memory_->TranslateVirtual<volatile uint8_t>(address) = value;
  }
  void Arm(uint32_t start, uint32_t length) {
    memory_->EnablePhysicalMemoryAccessCallbacks(start, length);
  }

  std::unique_ptr<Memory> memory_ = Memory::Create();
  Listener listener_{*memory_};
};

TEST_F(WriteWatchTest, FiresOnceThroughAnyViewUntilArmedAgain) {
  // Three names for physical 0x5010; the last view is shifted by 0x1000.
  constexpr uint32_t kAliases[] = {0xA0005010, 0xC0005010, 0xE0004010};
  for (const uint32_t first : kAliases) {
    // Two bytes across a page border arm both pages, 0x5000 and 0x6000.
    Arm(0x5FFF, 2);
    EXPECT_EQ(*memory_->TranslateVirtual<volatile uint8_t>(first), 0);
    *memory_->TranslatePhysical(0x5020) = 9;
    // Neither reading nor writing through the host's physical mapping counts as a guest write.
    EXPECT_THAT(listener_.Take(), IsEmpty());

    Write(first + 1, first >> 24);
    EXPECT_EQ(*memory_->TranslatePhysical<volatile uint8_t>(0x5011), first >> 24);
    for (const uint32_t alias : kAliases) Write(alias + 2);
    EXPECT_THAT(listener_.Take(), ElementsAre(Report{0x5000, 0x1000, false}));

    Write(first + 0x1000);
    // Physical 0x7010 was not armed, so it adds no report.
    Write(first + 0x2000);
    EXPECT_THAT(listener_.Take(), ElementsAre(Report{0x6000, 0x1000, false}));
  }
}

TEST_F(WriteWatchTest, RacingThreadsReportEachPageOnce) {
  constexpr uint32_t kPages = 256;
  Arm(0x100000, kPages * 0x1000);
  std::latch start(kPhysicalViews.size() * 2);
  {
    // The threads join at the end of this block, before the reports are counted.
    std::vector<std::jthread> threads;
    for (uint32_t i = 0; i < kPhysicalViews.size() * 2; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        for (uint32_t page = 0; page < kPages; ++page) {
          // Two threads share each view, and the offset i gives every thread its own byte in the
          // page.
          Write(kPhysicalViews[i / 2].ToGuest(0x100000 + page * 0x1000 + i));
        }
      });
    }
  }
  EXPECT_EQ(listener_.Take().size(), kPages);
}

TEST_F(WriteWatchTest, UnwatchesOnlyWhatAllListenersGiveUp) {
  // The two answers overlap in 0x12000 to 0x13FFF. The first write releases just that part, so the
  // write to 0x13000 is silent while 0x11000 and 0x14000 still report.
  Listener low(*memory_, {0x10000, 0x4000});
  Listener high(*memory_, {0x12000, 0x4000});
  Arm(0x10000, 0x6000);
  Write(0xA0012000);
  Write(0xC0013000);
  EXPECT_EQ(listener_.Take().size(), 1u);
  Write(0xA0011000);
  Write(0xA0014000);
  EXPECT_EQ(listener_.Take().size(), 2u);
}

TEST_F(WriteWatchTest, HeapChangesAndFillsAreReportedExactly) {
  Heap& heap = *memory_->LookupHeap(0xE0000000);
  ASSERT_TRUE(heap.AllocFixed(0xE0001000, 0x3000));
  ASSERT_TRUE(heap.Protect(0xE0002000, 1, PageAccess::kReadOnly));
  ASSERT_TRUE(heap.Release(0xE0001000));
  // Nothing was armed here: allocating, protecting and releasing report by themselves, in physical
  // addresses, 0x1000 above those of this view.
  EXPECT_THAT(listener_.Take(),
              ElementsAre(Report{0x2000, 0x3000, true}, Report{0x3000, 0x1000, true},
                          Report{0x2000, 0x3000, true}));

  // The pages that a fill covers only in part may hold other data that is still watched.
  Arm(0x2000, 0x3000);
  // The fill covers physical 0x2FFF to 0x4000, so page 0x3000 is the one it covers completely.
  // That page is no longer watched, while its neighbours still report.
  ASSERT_TRUE(memory_->Fill(0xE0001FFF, std::vector<uint8_t>(0x1002, 5)));
  EXPECT_EQ(*memory_->TranslatePhysical(0x4000), 5);
  for (const uint32_t address : {0xA0002000, 0xA0003000, 0xA0004000}) Write(address);
  EXPECT_THAT(listener_.Take(),
              ElementsAre(Report{0x2FFF, 0x1002, true}, Report{0x2000, 0x1000, false},
                          Report{0x4000, 0x1000, false}));

  // The second byte would leave the view that ends at 0xBFFFFFFF.
  EXPECT_FALSE(memory_->Fill(0xBFFFFFFF, std::vector<uint8_t>(2)));
  EXPECT_FALSE(memory_->Fill(0x20000000, std::vector<uint8_t>(2)));
}

TEST_F(WriteWatchTest, RunningOutOfHostMappingsLosesNoWrite) {
  const auto limit = ParseInteger<uint32_t>(Trim(*ReadTextFile("/proc/sys/vm/max_map_count")));
  if (limit > 200'000u) GTEST_SKIP() << "this host allows more mappings than the views can use";
  std::vector<Report> reports;
  // Arming every second page gives neighbours different rights, which splits the host's mappings
  // until their limit is reached.
  for (uint32_t start = 0; reports.empty() && start < kPhysicalMemorySize; start += 0x2000) {
    Arm(start, 1);
    reports = listener_.Take();
  }
  // When that happens all of physical memory is reported as changed, so no write can be missed,
  // and arming works again afterwards.
  EXPECT_THAT(reports, ElementsAre(Report{0, kPhysicalMemorySize, true}));
  Arm(0x2000, 1);
  Write(0xA0002000);
  EXPECT_THAT(listener_.Take(), ElementsAre(Report{0x2000, 0x1000, false}));
}

}  // namespace
}  // namespace qor::memory
