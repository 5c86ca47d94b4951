#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace qor::thread {

// The system keeps the first 15 bytes.
void set_current_thread_name(std::string_view name);

// At least 1.
uint32_t logical_processor_count();

// A host thread that runs one body. Owned by its creator; destroying it waits for the body to
// return, so the body must not outlive what it uses. Any thread may create one.
class Thread {
 public:
  // Null, with the reason in `errno`, when the system refuses the thread. A stack size of 0 takes
  // the system's default; others are raised to the least that the system allows.
  static std::unique_ptr<Thread> Create(size_t stack_size, std::function<void()> body);
  ~Thread();

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Names the thread in the system's lists and in debuggers; the first 15 bytes are kept.
  void set_name(std::string_view name);

 private:
  explicit Thread(pthread_t handle) : handle_(handle) {}

  const pthread_t handle_;
};

// Signalled or not. A manual-reset event stays signalled, releasing every waiter, until it is
// reset. Any thread.
class Event {
 public:
  static std::unique_ptr<Event> CreateManualResetEvent(bool initially_signalled);

  void Set();
  void Reset();
  // Returns once the event is signalled, however long that takes.
  void Wait();

 private:
  explicit Event(bool signalled) : signalled_(signalled) {}

  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};

}  // namespace qor::thread
