#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace prismark::gfx {

// The threads on which pipelines compile, in the order in which they were asked for.
class CompilePool {
 public:
  CompilePool(uint32_t threads, const std::function<void()>& on_thread_start);

  void Enqueue(const void* owner, std::function<void()> work);
  // Afterwards no work of `owner` is queued or running.
  void Cancel(const void* owner);

 private:
  struct Job {
    const void* owner;
    std::function<void()> work;
  };

  void Run(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any job_added_;
  std::condition_variable job_done_;
  std::deque<Job> queued_;
  std::vector<const void*> running_;
  std::vector<std::jthread> threads_;  // Last, so that they are joined first.
};

}  // namespace prismark::gfx
