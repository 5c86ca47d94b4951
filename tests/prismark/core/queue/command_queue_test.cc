/*
 * Runs the queue with a consumer thread and without one, and checks order, waiting and stopping.
 * Each command carries its own number as a register write, so the consumer can tell which one it
 * got.
 */
#include "prismark/core/queue/command_queue.h"

#include <gtest/gtest.h>

#include <latch>

#include "tests/support/wait.h"

namespace prismark {
namespace {

void Push(CommandQueue& queue, uint32_t number) {
  // A slot is used again once the ring has gone round, so it must come back emptied. A failed
  // check returns before Publish.
  Command& command = queue.Next();
  ASSERT_TRUE(command.payload.index() == 0 && command.register_writes.empty());
  command.payload = FrameEndCommand{number};
  command.register_writes.push_back(number);
  queue.Publish();
}

TEST(CommandQueue, DeliversEachCommandOnceAndInOrderBeforeWaitIdleReturns) {
  for (const bool threaded : {false, true}) {
    uint32_t executed = 0, misplaced = 0;
    CommandQueue queue;
    queue.Start(threaded,
                [&](Command& command) { misplaced += command.register_writes[0] != executed++; });
    // Goes round the 4096 slots about twelve times. The counters are plain integers, so reading
    // them relies on WaitIdle having waited for the consumer.
    for (uint32_t i = 0; i < 50000; ++i) {
      Push(queue, i);
      if (i % 9999 != 0) continue;
      queue.WaitIdle();
      EXPECT_EQ(executed, i + 1);
    }
    queue.WaitIdle();
    EXPECT_EQ(misplaced, 0u);
  }
}

TEST(CommandQueue, AFullRingHoldsTheProducerAndAStuckConsumerDoesNotHoldStop) {
  std::latch filled(1), released(1);
  std::atomic<bool> looked_ahead = false, pushed = false;
  CommandQueue queue;
  queue.Start(true, [&](Command& command) {
    if (queue.executing() != 0) return;
    // Holding the first command keeps its slot taken, so the 4096 pushes fill the ring exactly,
    // without a wait.
    filled.wait();
    EXPECT_EQ(queue.Peek(0), &command);
    EXPECT_EQ(queue.Peek(4095)->register_writes[0], 4095u);
    EXPECT_EQ(queue.Peek(4096), nullptr);
    looked_ahead = true;
    released.wait();
  });
  for (uint32_t i = 0; i < 4096; ++i) Push(queue, i);
  EXPECT_EQ(queue.TakeFullWaits().count, 0u);
  filled.count_down();
  ASSERT_TRUE(test::WaitUntil([&] { return looked_ahead.load(); }));
  // Declared after the queue, so it is joined before the queue is destroyed.
  const std::jthread producer([&] {
    queue.Next();
    pushed = true;
  });
  EXPECT_FALSE(queue.Stop());
  EXPECT_FALSE(pushed);
  released.count_down();
}

TEST(CommandQueue, AnEmptyQueueKeepsCallingItsIdleFunction) {
  std::atomic<int> calls = 0;
  CommandQueue queue;
  queue.Start(
      true, [](Command&) {}, [&] { ++calls; });
  EXPECT_TRUE(test::WaitUntil([&] { return calls > 2; }));
}

}  // namespace
}  // namespace prismark
