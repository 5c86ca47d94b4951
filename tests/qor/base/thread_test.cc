/*
 * Tests threads and manual-reset events together, as each is used to observe the other. Destroying
 * a thread object joins it, and the tests rely on that before they read what its body wrote.
 */
#include "qor/base/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/wait.h"

namespace qor::thread {
namespace {

// True while the thread waits in the kernel.
bool IsAsleep(pid_t thread_id) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread_id) + "/stat");
  std::string id, name, state;
  // The state is the third field. The name before it is read as one word, so a thread name with a
  // blank in it would shift the fields.
  stat >> id >> name >> state;
  return state == "S";
}

TEST(Thread, RunsItsBodyOnANamedStackOfTheGivenSizeAndIsJoinedWhenDestroyed) {
  constexpr size_t kStackSize = 4 << 20;
  const auto named = Event::CreateManualResetEvent(false);
  std::string name;
  size_t stack_size = 0;
  auto thread = Thread::Create(kStackSize, [&] {
    // The body holds here until the name has been set from outside, or it might read the old one.
    named->Wait();
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(thread);
  thread->set_name("A name longer than the system keeps");
  named->Set();
  // The join makes it right to read the two plain variables that the body wrote.
  thread.reset();
  // Linux keeps fifteen characters and a terminator.
  EXPECT_EQ(name, "A name longer t");
  EXPECT_GE(stack_size, kStackSize);
}

TEST(Thread, ATinyStackIsRaisedToWhatTheSystemAllows) {
  std::atomic<bool> ran = false;
  // The returned thread is a temporary, joined at the end of the statement, so the flag is already
  // set on the next line.
  EXPECT_TRUE(Thread::Create(1, [&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(Event, AManualResetEventReleasesEveryWaiterUntilItIsReset) {
  const auto event = Event::CreateManualResetEvent(false);
  std::atomic<int> released = 0;
  std::vector<std::unique_ptr<Thread>> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(Thread::Create(0, [&] {
      event->Wait();
      ++released;
    }));
  }
  event->Set();
  EXPECT_TRUE(test::WaitUntil([&] { return released == 3; }));
  // Still signalled: a late waiter passes at once.
  event->Wait();

  event->Reset();
  std::atomic<pid_t> late_id = 0;
  std::atomic<bool> late_released = false;
  auto late = Thread::Create(0, [&] {
    late_id = gettid();
    event->Wait();
    late_released = true;
  });
  // Seeing the thread asleep after it has published its id shows that it is held by the event and
  // has not merely failed to reach it yet.
  EXPECT_TRUE(test::WaitUntil([&] { return late_id != 0 && IsAsleep(late_id); }));
  EXPECT_FALSE(late_released);
  event->Set();
  late.reset();
  EXPECT_TRUE(late_released);

  // The join would hang here if an event created as signalled did not let its waiter through.
  EXPECT_TRUE(Thread::Create(0, [] { Event::CreateManualResetEvent(true)->Wait(); }));
}

}  // namespace
}  // namespace qor::thread
