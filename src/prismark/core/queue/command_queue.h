#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "prismark/core/queue/command.h"

namespace prismark {

// The ring of commands between the game and the renderer: one producer at a time, and one consumer,
// which is the queue's own thread or, for an inline queue, the producer. Neither side takes a lock
// while the other keeps up.
class CommandQueue {
 public:
  static constexpr uint32_t kCapacity = 4096;

  struct Waits {
    uint64_t count = 0;
    double milliseconds = 0;
  };

  CommandQueue() = default;
  CommandQueue(const CommandQueue&) = delete;
  // Waits for the thread however long that takes; see Stop.
  ~CommandQueue();

  // Once. `idle` may be empty; the thread calls it at least every 5 ms while it has no command.
  void Start(bool threaded, std::function<void(Command&)> execute, std::function<void()> idle = {});
  // Gives the thread a second to end. After false it still runs, and neither the queue nor anything
  // that its commands use may be destroyed.
  bool Stop();
  bool threaded() const { return threaded_; }

  // Producer: an empty command, which is the caller's until Publish. Waits while the ring is full.
  Command& Next();
  void Publish();

  // Consumer: the command `n` places after the running one; null unless that has been published.
  const Command* Peek(uint32_t n) const;
  // Consumer: the running command's number, which is also the count of finished ones.
  uint64_t executing() const { return consumed_.load(std::memory_order_relaxed); }

  // Any thread: has a sleeping consumer call `idle` now.
  void Wake();
  // Any thread: returns when all that is published has been executed, with the time that took.
  std::chrono::nanoseconds WaitIdle();
  // Any thread: the waits for room, and those of WaitIdle, since the last call.
  Waits TakeFullWaits() { return full_waits_.Take(); }
  Waits TakeIdleWaits() { return idle_waits_.Take(); }

 private:
  static constexpr uint64_t kNoTarget = UINT64_MAX;
  static constexpr size_t kCacheLine = 64;

  struct WaitCounter {
    std::atomic<uint64_t> count = 0;
    std::atomic<uint64_t> nanoseconds = 0;

    Waits Take();
  };

  void Run();
  void Finish(uint64_t consumed);
  void WaitForWork(uint64_t consumed);
  std::chrono::nanoseconds WaitConsumed(uint64_t target, WaitCounter& counter);

  std::vector<Command> ring_;
  std::function<void(Command&)> execute_;
  std::function<void()> idle_;
  bool threaded_ = false;

  alignas(kCacheLine) std::atomic<uint64_t> published_ = 0;
  alignas(kCacheLine) std::atomic<uint64_t> consumed_ = 0;
  // The producer's own copies, which spare it the cache lines that the consumer uses.
  alignas(kCacheLine) uint64_t next_ = 0;
  uint64_t seen_consumed_ = 0;

  alignas(kCacheLine) std::atomic<bool> consumer_asleep_ = false;
  std::atomic<bool> wake_ = false;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> running_ = false;
  // The lowest count of finished commands that a sleeping thread waits for.
  std::atomic<uint64_t> wait_target_ = kNoTarget;

  // Only for sleeping and waking.
  alignas(kCacheLine) std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  WaitCounter full_waits_;
  WaitCounter idle_waits_;
  std::thread thread_;
};

// For a thread that waits for the renderer; each calls it once. This system leaves every thread's
// priority as it is.
void RaiseCurrentThreadPriority();

}  // namespace prismark
