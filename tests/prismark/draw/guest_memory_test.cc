#include "prismark/draw/memory/guest_memory.h"

#include <gmock/gmock.h>

#include <random>

#include "tests/support/gfx/gfx_test.h"
#include "tests/support/gpu_core/guest_gpu.h"
#include "tests/support/scoped_state.h"

namespace prismark {
namespace {

constexpr uint32_t kPage = 4096;

TEST(PagePolicy, UnwatchesAtTheEighthRequestInARow) {
  PagePolicy policy(1);
  const auto request_after = [&](int frames) {
    while (frames-- > 0) policy.EndFrame(1000.0 / 60);
    return policy.KeepUnwatched(0);
  };
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(request_after(1));
  EXPECT_FALSE(request_after(17));
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(request_after(16));
  EXPECT_TRUE(request_after(16));
  request_after(119);
  EXPECT_FALSE(policy.HasSettled(0));
  request_after(1);
  EXPECT_TRUE(policy.HasSettled(0));

  policy.WatchAlways(0);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(request_after(1));
  EXPECT_EQ(policy.unwatched_count(), 0);
}

// The parameter: unwatched pages are compared with a copy rather than by hash.
class Mirror : public test::GfxTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { ASSERT_TRUE(mirror_.Initialize()); }

  std::vector<uint8_t> OnDevice(uint32_t address, uint32_t size) {
    return ReadBuffer<uint8_t>(mirror_.buffer(), address, size);
  }
  void ExpectCurrent(uint32_t address, uint32_t size) {
    ASSERT_TRUE(mirror_.RequestRange(address, size));
    ASSERT_TRUE(std::ranges::equal(OnDevice(address, size), mirror_.GuestBytes(address, size)));
  }

  test::ScopedFlag no_map_ahead_{"prismark_map_guest_memory", "false"};
  test::ScopedFlag by_copy_{"prismark_compare_unwatched", GetParam() ? "true" : "false"};
  test::ManualClock clock_;
  test::GuestGpu guest_;
  GuestMemory mirror_{*guest_.memory, context()};
};

TEST_P(Mirror, FollowsRandomWritesThroughEveryPageState) {
  constexpr uint32_t kRegion = 6 * kPage;
  std::mt19937 random(18);
  const auto some_address = [&] { return (random() % 4 << 27) + 0x100000 + random() % kRegion; };
  uint32_t most_unwatched = 0;
  for (int frame = 0; frame < 260; ++frame) {
    // In the middle, the guest leaves its pages alone for long enough to have them watched again.
    const bool quiet = frame >= 50 && frame < 220;
    for (int step = 0; step < 8; ++step) {
      const uint32_t address = some_address(), size = 1 + random() % (2 * kPage);
      if (quiet) {
        mirror_.RequestRange(address, size);
        continue;
      }
      *guest_.Guest(some_address()) = random();
      ASSERT_NO_FATAL_FAILURE(ExpectCurrent(address, size));
      if (random() % 8 == 0) {
        const std::vector<uint8_t> inline_data(40, random());
        mirror_.WriteIfChanged(address, inline_data);
        ASSERT_EQ(OnDevice(address, inline_data.size()), inline_data);
      }
    }
    most_unwatched = std::max(most_unwatched, mirror_.unwatched_pages());
    if (frame == 219) {
      EXPECT_LT(mirror_.unwatched_pages(), most_unwatched / 4);
    }
    mirror_.EndFrame();
  }
  EXPECT_GE(most_unwatched, 16);
  EXPECT_EQ(mirror_.committed_copy_bytes(), GetParam() ? 4 * 65536 : 0);
}

TEST_P(Mirror, UploadsOnlyWhatHasChanged) {
  constexpr uint32_t kAddress = 0x40000;
  ExpectCurrent(kAddress, 4 * kPage);
  const uint64_t hash = mirror_.MirrorHash(kAddress, 4 * kPage);
  mirror_.TakeCounters();
  *guest_.Guest(kAddress) = 0;
  ExpectCurrent(kAddress, 4 * kPage);
  EXPECT_EQ(mirror_.MirrorHash(kAddress, 4 * kPage), hash);
  EXPECT_FALSE(mirror_.WriteIfChanged(kAddress, std::array<uint8_t, 4>{}));
  const GuestMemory::Counters unchanged = mirror_.TakeCounters();
  EXPECT_EQ(unchanged.uploaded_bytes, 0);
  // The write watch covers more than the page written.
  EXPECT_EQ(unchanged.unchanged_bytes, 4 * kPage);

  // Of one request, only the pages that have changed are uploaded, each run of them at once.
  for (uint32_t page = 0; page < 4; ++page) *guest_.Guest(kAddress + page * kPage) = page % 3 == 0;
  ExpectCurrent(kAddress, 4 * kPage);
  const GuestMemory::Counters some_changed = mirror_.TakeCounters();
  EXPECT_EQ(some_changed.uploaded_bytes, 2 * kPage);
  EXPECT_EQ(some_changed.unchanged_bytes, 2 * kPage);
  EXPECT_EQ(some_changed.uploads, 2);
  for (uint32_t page = 0; page < 4; ++page) *guest_.Guest(kAddress + page * kPage) = 0;
  ExpectCurrent(kAddress, 4 * kPage);
  EXPECT_EQ(mirror_.MirrorHash(kAddress, 4 * kPage), hash);
  mirror_.TakeCounters();

  for (uint8_t frame = 1; frame <= 10; ++frame) {
    *guest_.Guest(kAddress + kPage) = frame;
    ExpectCurrent(kAddress + kPage, 1);
    EXPECT_EQ(mirror_.TakeCounters().uploaded_bytes, kPage);
  }
  EXPECT_EQ(mirror_.unwatched_pages(), 1);
  EXPECT_NE(mirror_.MirrorHash(kAddress, 4 * kPage), hash);
  mirror_.OpenAheadWindow();
  for (int i = 0; i < 3; ++i) mirror_.RequestRange(kAddress + kPage, 1);
  EXPECT_EQ(mirror_.TakeCounters().compared_bytes, kPage);
  mirror_.CloseAheadWindow();

  // A resolve's range keeps what the GPU has put there until the guest writes it.
  const std::vector<uint8_t> resolved(16, 0xAB);
  mirror_.ResolveWritten(kAddress + kPage, kPage);
  context()->UpdateBuffer(mirror_.buffer(), kAddress + kPage, resolved);
  EXPECT_EQ(mirror_.unwatched_pages(), 0);
  *guest_.Guest(kAddress) = 7;
  mirror_.RequestRange(kAddress, 4 * kPage);
  EXPECT_EQ(OnDevice(kAddress + kPage, 16), resolved);
  *guest_.Guest(kAddress + kPage) = 99;
  ExpectCurrent(kAddress, 4 * kPage);
}

// A resolve that draws read as vertices is written into the mirror over the guest's bytes, so a
// guest write that puts back what the page held before must still reach the mirror.
TEST_P(Mirror, GuestWriteAfterAResolveReplacesWhatTheResolveLeft) {
  constexpr uint32_t kAddress = 0x60000;
  std::fill_n(guest_.Guest(kAddress), 16, 0x11);
  ExpectCurrent(kAddress, kPage);

  mirror_.ResolveWritten(kAddress, kPage);
  context()->UpdateBuffer(mirror_.buffer(), kAddress, std::vector<uint8_t>(16, 0xAB));
  *guest_.Guest(kAddress) = 0x11;
  ExpectCurrent(kAddress, kPage);
}

INSTANTIATE_TEST_SUITE_P(, Mirror, testing::Bool());

}  // namespace
}  // namespace prismark
