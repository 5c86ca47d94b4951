#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "qor/system/achievements.h"
#include "qor/system/file_system.h"
#include "qor/system/guest_thread.h"
#include "qor/system/object_table.h"

namespace qor {
class Runtime;
namespace memory {
class BlockPool;
class Memory;
}  // namespace memory
namespace runtime {
class FunctionDispatcher;
}  // namespace runtime
}  // namespace qor

namespace qor::system {

// The console's operating system as one title sees it. There is one at a time, owned by the
// Runtime. Any thread.
class KernelState {
 public:
  explicit KernelState(Runtime& runtime);
  KernelState(const KernelState&) = delete;
  // The guest's threads must have ended.
  ~KernelState();

  Runtime* runtime() const { return &runtime_; }
  memory::Memory* memory() const { return memory_; }
  runtime::FunctionDispatcher* function_dispatcher() const { return function_dispatcher_; }
  ObjectTable& objects() { return objects_; }
  FileSystem& file_system() { return file_system_; }
  AchievementManager& achievements() { return achievements_; }

  // 0 until the executable is loaded.
  uint32_t title_id() const { return title_id_; }
  void set_title_id(uint32_t title_id) { title_id_ = title_id; }

  // Makes the heap behind the guest's C runtime, before guest code runs.
  bool CreateCrtHeap();
  // Null until then.
  memory::BlockPool* crt_heap() const { return crt_heap_.get(); }

  // A suspended thread; null when it cannot be made or the title is terminated.
  std::shared_ptr<GuestThread> CreateThread(ThreadOptions options);

  // Wakes every guest thread from its wait; each ends when it next returns from a kernel call.
  void TerminateTitle();
  // Terminates the title because its code cannot go on; the first reason is kept.
  void TerminateTitleForFault(std::string reason);
  // Why the title was terminated for a fault; empty when it was not.
  std::string fault() const;
  // Requested by TerminateTitle.
  std::stop_token termination() const { return termination_.get_token(); }
  // False when a guest thread still runs after the time.
  bool WaitForThreads(std::chrono::milliseconds limit);

 private:
  Runtime& runtime_;
  memory::Memory* const memory_;
  runtime::FunctionDispatcher* const function_dispatcher_;

  ObjectTable objects_;
  FileSystem file_system_;
  AchievementManager achievements_;
  std::atomic<uint32_t> title_id_ = 0;
  std::unique_ptr<memory::BlockPool> crt_heap_;

  std::stop_source termination_;
  mutable std::mutex fault_mutex_;
  std::string fault_;
  std::mutex threads_mutex_;
  std::vector<std::shared_ptr<GuestThread>> threads_;
};

// Null before the runtime is set up and after its end.
KernelState* kernel_state();

}  // namespace qor::system
