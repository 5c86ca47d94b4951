#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <queue>
#include <span>
#include <vector>

#include "qor/base/thread.h"
#include "qor/graphics/vulkan/pipeline/creation.h"

namespace qor::graphics::vulkan {

// The threads that `vulkan_pipeline_creation_threads` asks for on a host with so many processors.
uint32_t GetCreationThreadCount(int32_t configured, uint32_t processor_count);

// Creates pipelines in the background, those of the highest priority first. Its methods belong to
// the command processor's thread. What is still queued at its end is dropped.
class PipelineCreationThreads {
 public:
  using Create = std::function<void(const PipelineCreationArguments&)>;

  // Fewer threads run when the system refuses some; with none, `Finish` creates everything.
  PipelineCreationThreads(uint32_t thread_count, Create create);
  ~PipelineCreationThreads();

  void Enqueue(const PipelineCreationArguments& arguments);
  // Helps with what is queued and returns when all of it exists or has failed.
  void Finish();
  bool IsBusy() const;
  size_t thread_count() const { return threads_.size(); }

  // Runs `create` over a list on threads of their own, or on this one, and waits for them.
  static void CreateAll(std::span<const PipelineCreationArguments> list, uint32_t thread_count,
                        const Create& create);

 private:
  struct PipelineCreationArgumentsPriorityComparator {
    bool operator()(const PipelineCreationArguments& a, const PipelineCreationArguments& b) const {
      return a.priority < b.priority;
    }
  };

  void CreationThread(size_t index);
  // These unlock while they create.
  void CreateQueuedPipelinesOnProcessorThread(std::unique_lock<std::mutex>& lock);
  void CreateNext(std::unique_lock<std::mutex>& lock);
  void AwaitCompletion(std::unique_lock<std::mutex>& lock);

  const Create create_;

  mutable std::mutex mutex_;
  std::condition_variable work_arrived_;
  std::priority_queue<PipelineCreationArguments, std::vector<PipelineCreationArguments>,
                      PipelineCreationArgumentsPriorityComparator>
      queue_;
  uint32_t busy_count_ = 0;
  // Set by the last thread to become idle once the processor's thread asked for it.
  const std::unique_ptr<thread::Event> completion_event_ =
      thread::Event::CreateManualResetEvent(true);
  bool completion_requested_ = false;
  // Threads from this index on end.
  size_t shutdown_from_ = std::numeric_limits<size_t>::max();

  // Last, so that they end before the rest goes.
  std::vector<std::unique_ptr<thread::Thread>> threads_;
};

}  // namespace qor::graphics::vulkan
