/*
 * Runs callables on pthreads with a chosen stack size and name, and lets threads wait on a flag
 * that a mutex guards. Create puts the body on the heap and hands it to the new thread, which
 * frees it after running it. The destructor joins, so each Thread that Create returns is joined
 * once.
 */
#include "qor/base/thread.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

namespace qor::thread {
namespace {

constexpr size_t kLongestName = 15;

void SetName(pthread_t handle, std::string_view name) {
  // The copy supplies the terminating null that a view may lack. A longer name would be refused
  // whole, not cut.
  pthread_setname_np(handle, std::string(name.substr(0, kLongestName)).c_str());
}

// The system wants whole pages and no less than its minimum.
size_t HostStackSize(size_t requested) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = std::max<size_t>(requested, PTHREAD_STACK_MIN);
  // Rounds up: with pages of 4096 bytes, 20000 becomes 20480.
  return (size + page - 1) / page * page;
}

void* RunBody(void* body) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return nullptr;
}

}  // namespace

void set_current_thread_name(std::string_view name) { SetName(pthread_self(), name); }

// The library returns 0 when it cannot tell the count.
uint32_t logical_processor_count() { return std::max(1u, std::thread::hardware_concurrency()); }

std::unique_ptr<Thread> Thread::Create(size_t stack_size, std::function<void()> body) {
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0 && stack_size != 0) {
    error = pthread_attr_setstacksize(&attributes, HostStackSize(stack_size));
  }
  auto owned_body = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t handle{};
  if (error == 0) error = pthread_create(&handle, &attributes, RunBody, owned_body.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // The pthread calls return their error and leave errno alone.
    errno = error;
    return nullptr;
  }
  // The thread owns its body from now on.
  owned_body.release();
  return std::unique_ptr<Thread>(new Thread(handle));
}

Thread::~Thread() { pthread_join(handle_, nullptr); }

void Thread::set_name(std::string_view name) { SetName(handle_, name); }

std::unique_ptr<Event> Event::CreateManualResetEvent(bool initially_signalled) {
  return std::unique_ptr<Event>(new Event(initially_signalled));
}

void Event::Set() {
  std::lock_guard lock(mutex_);
  signalled_ = true;
  changed_.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

void Event::Wait() {
  std::unique_lock lock(mutex_);
  // The test covers spurious wake-ups and an event that is already set. A waiter that gets the
  // mutex only after a Reset goes on waiting.
  changed_.wait(lock, [this] { return signalled_; });
}

}  // namespace qor::thread
