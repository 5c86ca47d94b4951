/*
 * Runs queued jobs on worker threads, first in, first out. The mutex guards both the queue and the
 * list of owners whose jobs are running, and is released while a job works.
 */
#include "prismark/gfx/vulkan/compile_pool.h"

#include <algorithm>

namespace prismark::gfx {

CompilePool::CompilePool(uint32_t threads, const std::function<void()>& on_thread_start) {
  for (uint32_t i = 0; i < std::max(threads, 1u); ++i) {
    threads_.emplace_back([this, on_thread_start](const std::stop_token& stop) {
      if (on_thread_start) on_thread_start();
      Run(stop);
    });
  }
}

void CompilePool::Enqueue(const void* owner, std::function<void()> work) {
  const std::lock_guard lock(mutex_);
  queued_.push_back({owner, std::move(work)});
  job_added_.notify_one();
}

void CompilePool::Cancel(const void* owner) {
  std::unique_lock lock(mutex_);
  std::erase_if(queued_, [owner](const Job& job) { return job.owner == owner; });
  job_done_.wait(lock, [&] { return std::ranges::count(running_, owner) == 0; });
}

void CompilePool::Run(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  // After a stop request this wait still returns true while jobs are queued, so the workers empty
  // the queue before they exit.
  while (job_added_.wait(lock, stop, [this] { return !queued_.empty(); })) {
    const Job job = std::move(queued_.front());
    queued_.pop_front();
    running_.push_back(job.owner);
    lock.unlock();
    job.work();
    lock.lock();
    std::erase(running_, job.owner);
    job_done_.notify_all();
  }
}

}  // namespace prismark::gfx
