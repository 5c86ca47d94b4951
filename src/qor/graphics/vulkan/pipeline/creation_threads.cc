/*
 * Runs a creation callback over queued arguments on background threads, and on the caller's own
 * thread while it waits for them. The queue, busy count, completion request and shutdown index
 * share one mutex, which is not held during the callback. Enqueue wakes a thread; Finish first
 * empties the queue itself, then sleeps on an event until the pipelines already under way are
 * done. CreateAll uses none of that state and hands out a list through an atomic index.
 */
#include "qor/graphics/vulkan/pipeline/creation_threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

constexpr std::string_view kThreadName = "Vulkan Pipelines";
constexpr size_t kStackSize = 4 * 1024 * 1024;

}  // namespace

// A negative setting takes three quarters of the processors, rounded down but at least one: 8 give
// 6, and 1 gives 0 and so 1. Zero stays zero.
uint32_t GetCreationThreadCount(int32_t configured, uint32_t processor_count) {
  if (configured < 0) return std::max(3 * processor_count / 4, 1u);
  return std::min(static_cast<uint32_t>(configured), processor_count);
}

PipelineCreationThreads::PipelineCreationThreads(uint32_t thread_count, Create create)
    : create_(std::move(create)) {
  for (size_t index = 0; index < thread_count; ++index) {
    std::unique_ptr<thread::Thread> creation_thread =
        thread::Thread::Create(kStackSize, [this, index] { CreationThread(index); });
    if (!creation_thread) {
      QOR_GPU_LOG_WARN("VulkanPipelineCache: Failed to start a pipeline creation thread: {}",
                       std::strerror(errno));
      break;
    }
    creation_thread->set_name(kThreadName);
    threads_.push_back(std::move(creation_thread));
  }
}

PipelineCreationThreads::~PipelineCreationThreads() {
  {
    const std::lock_guard lock(mutex_);
    // Every index now reaches the limit, so a thread leaves its loop after its current pipeline
    // even if the queue holds more.
    shutdown_from_ = 0;
    work_arrived_.notify_all();
  }
  threads_.clear();
}

void PipelineCreationThreads::Enqueue(const PipelineCreationArguments& arguments) {
  const std::lock_guard lock(mutex_);
  queue_.push(arguments);
  work_arrived_.notify_one();
}

void PipelineCreationThreads::Finish() {
  std::unique_lock lock(mutex_);
  CreateQueuedPipelinesOnProcessorThread(lock);
  AwaitCompletion(lock);
}

// The threads still busy are waited for through the event, which the last of them to become idle
// sets.
void PipelineCreationThreads::AwaitCompletion(std::unique_lock<std::mutex>& lock) {
  if (busy_count_ == 0) return;
  // Reset and request happen under one lock, so no thread can set the event in between and have
  // its signal wiped.
  completion_event_->Reset();
  completion_requested_ = true;
  lock.unlock();
  work_arrived_.notify_one();
  completion_event_->Wait();
}

void PipelineCreationThreads::CreateQueuedPipelinesOnProcessorThread(
    std::unique_lock<std::mutex>& lock) {
  while (!queue_.empty()) CreateNext(lock);
}

bool PipelineCreationThreads::IsBusy() const {
  const std::lock_guard lock(mutex_);
  return !queue_.empty() || busy_count_ != 0;
}

void PipelineCreationThreads::CreationThread(size_t index) {
  std::unique_lock lock(mutex_);
  while (true) {
    if (index < shutdown_from_ && !queue_.empty()) {
      ++busy_count_;
      CreateNext(lock);
      --busy_count_;
      continue;
    }
    // When two threads finish together, the first still counts the other as busy and leaves the
    // signal to it.
    if (completion_requested_ && busy_count_ == 0) {
      completion_requested_ = false;
      completion_event_->Set();
    }
    if (index >= shutdown_from_) return;
    work_arrived_.wait(lock);
  }
}

void PipelineCreationThreads::CreateNext(std::unique_lock<std::mutex>& lock) {
  // A copy, since pop destroys the top element before the callback reads it.
  const PipelineCreationArguments arguments = queue_.top();
  queue_.pop();
  lock.unlock();
  create_(arguments);
  lock.lock();
}

void PipelineCreationThreads::CreateAll(std::span<const PipelineCreationArguments> list,
                                        uint32_t thread_count, const Create& create) {
  std::atomic<size_t> next = 0;
  const auto work = [&] {
    for (size_t index = next++; index < list.size(); index = next++) create(list[index]);
  };
  const size_t worker_count = std::min<size_t>(thread_count, list.size());
  if (worker_count <= 1) return work();
  // Declared after the counter and the lambda, so destroyed before them, as the workers refer to
  // both.
  std::vector<std::unique_ptr<thread::Thread>> workers;
  for (size_t i = 0; i < worker_count; ++i) {
    std::unique_ptr<thread::Thread> worker = thread::Thread::Create(kStackSize, work);
    if (!worker) break;
    worker->set_name(kThreadName);
    workers.push_back(std::move(worker));
  }
  // Without a single worker the list is still created, here.
  if (workers.empty()) work();
}

}  // namespace qor::graphics::vulkan
