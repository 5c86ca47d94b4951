/*
 * Drives the submission bookkeeping, and the descriptor and scratch buffer services that depend on
 * it, on a device whose progress the tests control. Functions in the device's table are replaced,
 * so that fences seem unsignalled until a wait with a timeout, and queue submissions can be made
 * to fail. The tests open and close submissions, then check counters, lifetimes and return values.
 */
#include <gtest/gtest.h>

#include "qor/graphics/vulkan/services/services.h"
#include "tests/support/vulkan/test_device.h"

namespace qor::graphics::vulkan {
namespace {

// On a GPU that seems to finish nothing until somebody waits for it.
class VulkanSubmissions : public testing::Test, protected Submissions::Observer {
 protected:
  VulkanSubmissions() {
    // The real table is saved before the wait is replaced, or the replacement would call itself.
    // It is static because a lambda that converts to a function pointer cannot capture the
    // fixture.
    real_ = gpu_.vk();
    gpu_.device().functions().vkWaitForFences = [](VkDevice device, uint32_t count, auto* fences,
                                                   VkBool32 all, uint64_t timeout) {
      return timeout ? real_.vkWaitForFences(device, count, fences, all, timeout) : VK_TIMEOUT;
    };
    EXPECT_TRUE(services_.Initialize());
    submissions_.AddObserver(*this);
  }
  ~VulkanSubmissions() override { submissions_.AwaitAllQueueOperationsCompletion(); }

  void OnDeviceLost() override { ++losses_; }

  static inline ui::vulkan::DeviceFunctions real_;
  test::VulkanTestDevice gpu_;
  Services services_{gpu_.device()};
  Submissions& submissions_ = services_.submissions;
  int losses_ = 0;
};

TEST_F(VulkanSubmissions, TheFourthFrameWaitsForTheFirstAndTakesOverWhatItHeld) {
  const auto held = std::make_shared<int>();
  std::vector<VkDescriptorSet> sets;
  // Three frames may be unfinished at once. Beginning the fourth waits for frame 1:
  // completed_frame goes from 0 to 1, the retired reference is dropped (use count 2 to 1), and the
  // descriptor set of frame 1 is handed out again.
  for (uint64_t frame = 1; frame <= 4; ++frame) {
    ASSERT_TRUE(submissions_.BeginSubmission(/*is_guest_command=*/true));
    if (frame == 1) submissions_.Retire(held);
    EXPECT_EQ(submissions_.current_frame(), frame);
    EXPECT_EQ(submissions_.completed_frame(), frame == 4 ? 1u : 0u);
    EXPECT_EQ(held.use_count(), frame == 4 ? 1 : 2);
    sets.push_back(services_.descriptors.AllocateConstantsDescriptor());
    // A frame also closes when its last submission has gone already.
    ASSERT_TRUE(submissions_.EndSubmission(/*is_swap=*/false));
    ASSERT_TRUE(submissions_.EndSubmission(/*is_swap=*/true));
  }
  EXPECT_NE(sets[1], sets[0]);
  EXPECT_NE(sets[2], sets[0]);
  EXPECT_EQ(sets[3], sets[0]);
}

TEST_F(VulkanSubmissions, AFailedSubmissionStaysOpenAndALostDeviceIsReportedOnce) {
  PFN_vkQueueSubmit& submit = gpu_.device().functions().vkQueueSubmit;
  ASSERT_TRUE(submissions_.BeginSubmission(true));
  submit = [](auto...) { return VK_ERROR_OUT_OF_HOST_MEMORY; };
  EXPECT_FALSE(submissions_.AwaitAllQueueOperationsCompletion());
  submit = real_.vkQueueSubmit;
  // The submission that failed goes out on this second try, so it completes as number 1.
  EXPECT_TRUE(submissions_.AwaitAllQueueOperationsCompletion());
  EXPECT_EQ(submissions_.completed_submission(), 1u);

  ASSERT_TRUE(submissions_.BeginSubmission(true));
  submit = [](auto...) { return VK_ERROR_DEVICE_LOST; };
  EXPECT_FALSE(submissions_.EndSubmission(true));
  EXPECT_FALSE(submissions_.EndSubmission(true));
  EXPECT_FALSE(submissions_.BeginSubmission(true));
  EXPECT_EQ(losses_, 1);
}

TEST_F(VulkanSubmissions, TheScratchBufferHasOneUserAndGrowsInSteps) {
  const auto acquire = [&](VkDeviceSize size) {
    return services_.scratch.AcquireScratchGpuBuffer(size, kTransferWrite);
  };
  EXPECT_FALSE(acquire(1));
  ASSERT_TRUE(submissions_.BeginSubmission(true));
  EXPECT_FALSE(acquire(0));
  ScratchBufferLease lease = acquire(1);
  const VkBuffer first = lease.buffer();
  EXPECT_FALSE(acquire(1));
  lease = {};
  // The request for one byte got at least 16 MiB, so this one fits the same buffer. The temporary
  // lease ends with the statement and leaves the buffer free for the next request.
  EXPECT_EQ(acquire(16 << 20).buffer(), first);
  // The barrier that is pending on the first keeps it alive.
  EXPECT_NE(acquire((16 << 20) + 1).buffer(), first);
}

}  // namespace
}  // namespace qor::graphics::vulkan
