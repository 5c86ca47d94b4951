/*
 * Passes commands through a ring from the producer to the thread in Run, or executes them inside
 * Publish when the queue is inline. Next hands out a slot, Publish raises published_, and Finish
 * raises consumed_ once the command has been executed. Both are running totals, and only the slot
 * index is taken modulo the capacity. A side that has to wait spins first and then sleeps on a
 * condition variable, for a limited time so that a missed wake-up costs little.
 */
#include "prismark/core/queue/command_queue.h"

#include <immintrin.h>

#include "qor/base/thread.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;

// What a lost wake-up can cost.
constexpr auto kLongestSleep = 5ms;
constexpr int kConsumerChecks = 1024;
constexpr int kProducerChecks = 4096;

bool SpinUntil(int checks, const auto& condition) {
  for (int i = 0; i < checks; ++i) {
    if (condition()) return true;
    _mm_pause();
  }
  return false;
}

}  // namespace

CommandQueue::Waits CommandQueue::WaitCounter::Take() {
  return {count.exchange(0), static_cast<double>(nanoseconds.exchange(0)) / 1e6};
}

CommandQueue::~CommandQueue() {
  // Once Stop has given up, the thread is still using the members, so they must not go before it
  // has ended.
  if (!Stop()) thread_.join();
}

void CommandQueue::Start(bool threaded, std::function<void(Command&)> execute,
                         std::function<void()> idle) {
  ring_.resize(kCapacity);
  execute_ = std::move(execute);
  idle_ = std::move(idle);
  threaded_ = threaded;
  // Set before the thread starts, since WaitConsumed returns at once when it finds this false.
  running_ = threaded;
  if (threaded) thread_ = std::thread(&CommandQueue::Run, this);
}

bool CommandQueue::Stop() {
  if (!thread_.joinable()) return true;
  stop_ = true;
  // The consumer tests stop_ under this mutex before it sleeps, so the notification cannot fall
  // between its test and its sleep. Commands still in the ring are not executed.
  std::unique_lock lock(mutex_);
  work_.notify_all();
  if (!done_.wait_for(lock, 1s, [&] { return !running_; })) return false;
  lock.unlock();
  thread_.join();
  return true;
}

Command& CommandQueue::Next() {
  if (threaded_ && next_ - seen_consumed_ >= kCapacity) {
    // Slot reuse needs the command one lap back to be finished: number 5000 uses slot 904, so the
    // count of finished ones must reach 905.
    WaitConsumed(next_ - kCapacity + 1, full_waits_);
    seen_consumed_ = consumed_.load(std::memory_order_acquire);
  }
  Command& command = ring_[next_ % kCapacity];
  // Clearing rather than replacing the command keeps the vectors' storage for the next lap.
  command.payload.emplace<std::monostate>();
  command.register_writes.clear();
  command.copied_bytes.clear();
  return command;
}

void CommandQueue::Publish() {
  if (!threaded_) {
    execute_(ring_[next_ % kCapacity]);
    consumed_ = published_ = ++next_;
    return;
  }
  // Without a fence a consumer that is just falling asleep may be missed, which the next command,
  // WaitIdle or the end of its sleep makes up for.
  published_.store(++next_, std::memory_order_release);
  // The plain load keeps the usual case cheap; the exchange lets only one caller notify for each
  // sleep.
  if (consumer_asleep_.load(std::memory_order_relaxed) && consumer_asleep_.exchange(false)) {
    const std::lock_guard lock(mutex_);
    work_.notify_one();
  }
}

const Command* CommandQueue::Peek(uint32_t n) const {
  const uint64_t number = executing() + n;
  if (!threaded_ || n >= kCapacity || number >= published_) return nullptr;
  return &ring_[number % kCapacity];
}

void CommandQueue::Wake() {
  wake_ = true;
  const std::lock_guard lock(mutex_);
  work_.notify_one();
}

std::chrono::nanoseconds CommandQueue::WaitIdle() {
  return threaded_ ? WaitConsumed(published_, idle_waits_) : 0ns;
}

void CommandQueue::Run() {
  qor::thread::set_current_thread_name("Prismark");
  uint64_t next = 0, published = 0;
  while (!stop_) {
    // published_ is read again only when the known commands run out, which spares the cache line
    // shared with the producer.
    if (next == published) published = published_.load(std::memory_order_acquire);
    if (next == published) {
      WaitForWork(next);
      continue;
    }
    execute_(ring_[next % kCapacity]);
    Finish(++next);
  }
  const std::lock_guard lock(mutex_);
  running_ = false;
  done_.notify_all();
}

void CommandQueue::Finish(uint64_t consumed) {
  consumed_ = consumed;
  // consumed_ is stored before this read, and a waiter sets its target before it checks consumed_,
  // so one of the two notices the other.
  if (consumed < wait_target_) return;
  const std::lock_guard lock(mutex_);
  // All sleepers are woken, and those whose target is still ahead register it again in their loop.
  wait_target_ = kNoTarget;
  done_.notify_all();
}

void CommandQueue::WaitForWork(uint64_t consumed) {
  const auto has_work = [&] { return published_ != consumed; };
  // Work that arrives during the spin skips the idle call; after a sleep it is made whatever ended
  // the sleep.
  if (SpinUntil(kConsumerChecks, has_work)) return;
  {
    std::unique_lock lock(mutex_);
    consumer_asleep_ = true;
    work_.wait_for(lock, kLongestSleep, [&] { return has_work() || stop_ || wake_; });
    consumer_asleep_ = false;
  }
  wake_ = false;
  if (idle_) idle_();
}

std::chrono::nanoseconds CommandQueue::WaitConsumed(uint64_t target, WaitCounter& counter) {
  const auto reached = [&] { return consumed_ >= target; };
  if (reached() || !running_) return 0ns;
  const auto start = std::chrono::steady_clock::now();
  if (!SpinUntil(kProducerChecks, reached)) {
    std::unique_lock lock(mutex_);
    work_.notify_one();
    while (running_) {
      // The lowest target wins, so that Finish wakes the waiter that is due first. It is set on
      // each turn because Finish clears it.
      wait_target_ = std::min(wait_target_.load(), target);
      if (reached()) break;
      done_.wait_for(lock, kLongestSleep);
    }
  }
  const std::chrono::nanoseconds waited = std::chrono::steady_clock::now() - start;
  ++counter.count;
  counter.nanoseconds += waited.count();
  return waited;
}

void RaiseCurrentThreadPriority() {}

}  // namespace prismark
