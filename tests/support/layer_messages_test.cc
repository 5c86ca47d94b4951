/*
 * Checks that the layer's own timeouts are told on the standard output and that other messages
 * fail the case, whichever way they come in. One table of messages goes first through the bare
 * judgement and then through a watch, whose failures and output are caught so that they can be
 * examined. The last case takes a program's whole output instead, splits it into reports and
 * judges those together.
 */
#include "tests/support/layer_messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// One message and its verdict: `fails` is true where the message must fail a case, and `what`
// names the row when an expectation on it does not hold.
struct Message {
  const char* what;
  std::string text;
  bool fails;
};

// In the forms that a case meets: a newer layer's text as a messenger takes it, with the check in
// front, the newer layer's print of it over two lines, and an older layer's line, which holds it.
const Message kMessages[]{
    {"the newer layer's fence timeout",
     "[ INTERNAL-ERROR-VkFence-state-timeout ] vkWaitForFences(): The Validation Layers hit a "
     "timeout waiting for fence state to update (this is most likely a validation bug).",
     false},
    {"the newer layer's semaphore timeout, printed",
     "Validation Error: [ INTERNAL-ERROR-VkSemaphore-state-timeout ] | MessageID = 0x2fd4c3a1\n"
     "vkWaitSemaphores(): The Validation Layers hit a timeout waiting for timeline semaphore state "
     "to update (this is most likely a validation bug). completed_.payload=3 wait_payload=4",
     false},
    {"the older layer's queue timeout",
     "Validation Error: [ UNASSIGNED-VkQueue-state-timeout ] Object 0: handle = 0x55d0, type = "
     "VK_OBJECT_TYPE_QUEUE; | MessageID = 0x4a1b | Timeout waiting for queue state to update. "
     "This is most likely a validation bug. seq=7 until=8",
     false},
    {"a hazard", "[ SYNC-HAZARD-WRITE-AFTER-WRITE ] vkCmdFillBuffer(): Hazard WRITE_AFTER_WRITE.",
     true},
    {"a VUID's error, printed",
     "Validation Error: [ VUID-vkCmdDraw-None-08600 ] | MessageID = 0x7b3d\n"
     "vkCmdDraw(): The VkPipeline statically uses descriptor set 0, but it is not bound.",
     true},
    {"another internal error",
     "[ INTERNAL-ERROR-VkDevice-lost ] vkQueueSubmit(): The Validation Layers lost the device.",
     true},
    {"the older layer's internal error",
     "Validation Error: [ UNASSIGNED-Internal Error ] | MessageID = 0x1 | Internal Error, "
     "Synchronization Validation is being disabled.",
     true},
    {"a timeout of another object's state",
     "[ INTERNAL-ERROR-VkImage-state-timeout ] vkWaitForFences(): a timeout", true},
    {"a check that mentions a timeout",
     "[ VUID-VkAcquireNextImageInfoKHR-swapchain-01675 ] vkAcquireNextImage2KHR(): the timeout "
     "member of pAcquireInfo must not be UINT64_MAX.",
     true},
    {"a check whose text names the layer's timeout",
     "[ VUID-vkWaitForFences-pFences-parameter ] vkWaitForFences(): pFences[0] is not a fence, "
     "after [ INTERNAL-ERROR-VkFence-state-timeout ]",
     true},
    {"a text with no check that speaks of the layer's timeout",
     "The Validation Layers hit a timeout waiting for fence state to update.", true},
    {"a text with no check that quotes the layer's timeout",
     "vkQueueSubmit(): pSubmits[0] waits on a fence [ INTERNAL-ERROR-VkFence-state-timeout ]",
     true},
    {"a newer layer's error that names its check only in its link and quotes the layer's timeout",
     "vkWaitForFences(): pFences[0] VkFence 0x2a[ INTERNAL-ERROR-VkFence-state-timeout ] is not a "
     "fence.\nThe Vulkan spec states: pFences must be a valid pointer "
     "(https://docs.vulkan.org/spec/latest/chapters/synchronization.html"
     "#VUID-vkWaitForFences-pFences-parameter)",
     true},
    {"an older layer's error whose objects quote the layer's timeout",
     "Validation Error: [ VUID-vkWaitForFences-pFences-parameter ] Object 0: handle = 0x2a, name = "
     "[ INTERNAL-ERROR-VkFence-state-timeout ], type = VK_OBJECT_TYPE_FENCE; | MessageID = 0x3",
     true},
};

// The name in front decides, not the words around it. INTERNAL-ERROR-VkFence-state-timeout without
// its prefix and suffix leaves VkFence, an object that the layer waits on, while the same steps
// leave VkImage in another row, which is none of these and so fails.
TEST(LayerMessages, EveryMessageFailsButTheLayersOwnTimeouts) {
  for (const Message& message : kMessages) {
    EXPECT_EQ(test::IsTheLayersOwnTimeout(message.text), !message.fails) << message.what;
  }
}

// A messenger's message fails the running case, from any thread, or is told with its count.
TEST(LayerMessages, AWatchFailsTheCaseOrTellsTheTimeout) {
  // One watch takes the whole table, as its count of timeouts must run on from message to message;
  // `told` follows that count.
  test::LayerMessageWatch watch;
  int told = 0;
  for (const Message& message : kMessages) {
    // A new array for each message, so that its size counts the failures of this message alone.
    testing::TestPartResultArray failures;
    testing::internal::CaptureStdout();
    {
      // While this reporter lives, failures go to the array and not to the running case, which the
      // watch's ADD_FAILURE would otherwise fail. The block ends its life before the expectations
      // below, so theirs still reach the case.
      const testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
      watch.Take(message.text);
    }
    // Ends the capture begun in this round. GoogleTest holds only one capture of the standard
    // output at a time, so the next round could not begin its own before this.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failures.size(), message.fails ? 1 : 0) << message.what;
    if (message.fails) {
      // GetTestPartResult aborts the whole test program on an index out of range, so the message
      // is read only when there is exactly one failure.
      if (failures.size() == 1) {
        EXPECT_THAT(failures.GetTestPartResult(0).message(), HasSubstr(message.text));
      }
      EXPECT_EQ(output, "") << message.what;
    } else {
      // `told` rises only on rows that do not fail. The table's first three are such rows, so the
      // watch must say 1, 2 and 3 in turn.
      EXPECT_THAT(output, HasSubstr(fmt::format("({} so far)", ++told))) << message.what;
      EXPECT_THAT(output, HasSubstr(message.text)) << message.what;
    }
  }
}

// The reports that the layer prints among the program's lines, each from its header on, as the
// program's own output may come before it on a line, and with the line after it.
TEST(LayerMessages, AProgramsOutputFailsOnlyOnItsOtherReports) {
  // Four reports lie among the program's lines. The first begins in the middle of a line, as
  // "sample: drew" has no line break after it, and its "Objects" lines are left out because only
  // one line after the header is taken. The semaphore's report is a single line, so the header of
  // the information report is taken as its second line and still begins a report of its own.
  const std::string output =
      "sample: drew 10 frames\n"
      "sample: drew"
      "Validation Error: [ INTERNAL-ERROR-VkFence-state-timeout ] | MessageID = 0x5d1e\n"
      "vkWaitForFences(): The Validation Layers hit a timeout waiting for fence state to update "
      "(this is most likely a validation bug).\n"
      "Objects: 1\n"
      "    [0] VkFence 0x2a, type: 7, name: NULL\n"
      "sample: drew 20 frames\n"
      "Validation Warning: [ BestPractices-vkCreateDevice-deprecated ] | MessageID = 0x9\n"
      "vkCreateDevice(): an old feature.\n"
      "Validation Error: [ UNASSIGNED-VkSemaphore-state-timeout ] Object 0: handle = 0x3b | "
      "Timeout waiting for timeline semaphore state to update.\n"
      "Validation Information: [ WARNING-CreateInstance-status-message ] | MessageID = 0x601\n"
      "Khronos Validation Layer Active: settings from the environment.\n"
      "sample: drew 30 frames\n";
  // FailingLayerMessages prints the timeouts that it passes over, so the capture must begin before
  // the call.
  testing::internal::CaptureStdout();
  const std::vector<std::string> failing =
      test::FailingLayerMessages(test::LayerMessagesIn(output));
  const std::string told = testing::internal::GetCapturedStdout();
  // Two of the four reports remain, in the order of the output. A warning and an information
  // report fail as an error does, since the check's name is judged and not the severity. Each
  // keeps the line break between its two lines but has none at its end.
  EXPECT_THAT(failing,
              ElementsAre("Validation Warning: [ BestPractices-vkCreateDevice-deprecated ] "
                          "| MessageID = 0x9\nvkCreateDevice(): an old feature.",
                          "Validation Information: [ WARNING-CreateInstance-status-message ] | "
                          "MessageID = 0x601\nKhronos Validation Layer Active: settings from the "
                          "environment."));
  // The count starts at one in each call of FailingLayerMessages, unlike a watch's, which lasts as
  // long as the watch.
  EXPECT_THAT(told, HasSubstr("(1 so far)"));
  EXPECT_THAT(told, HasSubstr("(2 so far)"));
  EXPECT_THAT(told, HasSubstr("INTERNAL-ERROR-VkFence-state-timeout"));
  EXPECT_THAT(told, HasSubstr("UNASSIGNED-VkSemaphore-state-timeout"));
  // A third count would mean that one of the two failing reports had been taken for a timeout, or
  // a timeout found twice.
  EXPECT_THAT(told, Not(HasSubstr("(3 so far)")));
}

}  // namespace
