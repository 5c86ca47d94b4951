#include "qor/graphics/vulkan/pipeline/creation_threads.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>

#include "qor/base/thread.h"

namespace qor::graphics::vulkan {
namespace {

constexpr std::string_view kThreadName = "Vulkan Pipelines";

}  // namespace

uint32_t GetCreationThreadCount(int32_t configured, uint32_t processor_count) {
  if (configured < 0) return std::max(3 * processor_count / 4, 1u);
  return std::min(static_cast<uint32_t>(configured), processor_count);
}

PipelineCreationThreads::PipelineCreationThreads(uint32_t thread_count, Create create)
    : create_(std::move(create)) {
  for (uint32_t i = 0; i < thread_count; ++i) threads_.emplace_back([this] { CreationThread(); });
}

PipelineCreationThreads::~PipelineCreationThreads() {
  const std::lock_guard lock(mutex_);
  shutting_down_ = true;
  work_arrived_.notify_all();
}

void PipelineCreationThreads::Enqueue(const PipelineCreationArguments& arguments) {
  const std::lock_guard lock(mutex_);
  queue_.push(arguments);
  work_arrived_.notify_one();
}

void PipelineCreationThreads::Finish() {
  std::unique_lock lock(mutex_);
  CreateQueuedPipelinesOnProcessorThread(lock);
  became_idle_.wait(lock, [this] { return busy_count_ == 0; });
}

void PipelineCreationThreads::CreateQueuedPipelinesOnProcessorThread(
    std::unique_lock<std::mutex>& lock) {
  while (!queue_.empty()) CreateNext(lock);
}

bool PipelineCreationThreads::IsBusy() const {
  const std::lock_guard lock(mutex_);
  return !queue_.empty() || busy_count_ != 0;
}

void PipelineCreationThreads::CreationThread() {
  thread::set_current_thread_name(kThreadName);
  std::unique_lock lock(mutex_);
  while (true) {
    work_arrived_.wait(lock, [this] { return shutting_down_ || !queue_.empty(); });
    if (shutting_down_) return;
    CreateNext(lock);
  }
}

void PipelineCreationThreads::CreateNext(std::unique_lock<std::mutex>& lock) {
  const PipelineCreationArguments arguments = queue_.top();
  queue_.pop();
  ++busy_count_;
  lock.unlock();
  create_(arguments);
  lock.lock();
  if (--busy_count_ == 0) became_idle_.notify_all();
}

void PipelineCreationThreads::CreateAll(std::span<const PipelineCreationArguments> list,
                                        uint32_t thread_count, const Create& create) {
  std::atomic<size_t> next = 0;
  const auto work = [&] {
    for (size_t index = next++; index < list.size(); index = next++) create(list[index]);
  };
  const size_t worker_count = std::min<size_t>(thread_count, list.size());
  if (worker_count <= 1) return work();
  std::vector<std::jthread> workers;
  for (size_t i = 0; i < worker_count; ++i) {
    workers.emplace_back([&work] {
      thread::set_current_thread_name(kThreadName);
      work();
    });
  }
}

}  // namespace qor::graphics::vulkan
