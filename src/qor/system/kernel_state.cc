/*
 * Holds the state of one running title and brings its threads to an end. Construction publishes
 * the object through a global pointer, which the destructor withdraws. Termination marks the
 * listed threads, then wakes waits through the stop source, then cancels input and output; a fault
 * takes the same path after its reason is stored.
 */
#include "qor/system/kernel_state.h"

#include <algorithm>

#include "qor/memory/memory.h"
#include "qor/system/runtime.h"

namespace qor::system {
namespace {

constexpr uint32_t kCrtHeapSize = 256 << 20;

std::atomic<KernelState*> g_kernel_state = nullptr;

}  // namespace

KernelState* kernel_state() { return g_kernel_state.load(std::memory_order_acquire); }

KernelState::KernelState(Runtime& runtime)
    : runtime_(runtime),
      memory_(runtime.memory()),
      function_dispatcher_(runtime.function_dispatcher()) {
  g_kernel_state = this;
}

KernelState::~KernelState() {
  // A receive that is still pending completes through the kernel state.
  objects_.CancelAllIo();
  KernelState* self = this;
  // Clears the pointer only while it still names this object.
  g_kernel_state.compare_exchange_strong(self, nullptr);
}

bool KernelState::CreateCrtHeap() {
  crt_heap_ = memory::BlockPool::Create(*memory_->LookupHeap(memory::kLargePageArea.base),
                                        memory_->virtual_membase(), kCrtHeapSize);
  return crt_heap_ != nullptr;
}

std::shared_ptr<GuestThread> KernelState::CreateThread(ThreadOptions options) {
  // Held from the check to the push, so that TerminateTitle either finds the new thread in the
  // list or prevents its creation.
  std::lock_guard lock(threads_mutex_);
  if (termination_.stop_requested()) return nullptr;
  std::erase_if(threads_, [](const auto& thread) { return thread->HasEnded(); });
  auto thread = GuestThread::Create(*this, std::move(options));
  if (thread) threads_.push_back(thread);
  return thread;
}

void KernelState::TerminateTitle() {
  {
    // Threads are marked before they are woken, so that none runs on after its broken wait.
    std::lock_guard lock(threads_mutex_);
    for (const auto& thread : threads_) thread->Terminate();
    termination_.request_stop();
  }
  objects_.CancelAllIo();
}

void KernelState::TerminateTitleForFault(std::string reason) {
  {
    std::lock_guard lock(fault_mutex_);
    if (fault_.empty()) fault_ = std::move(reason);
  }
  TerminateTitle();
}

std::string KernelState::fault() const {
  std::lock_guard lock(fault_mutex_);
  return fault_;
}

bool KernelState::WaitForThreads(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(threads_mutex_);
  // The copy keeps the threads alive and lets others take the lock during the waits.
  const auto threads = threads_;
  lock.unlock();
  return std::ranges::all_of(threads, [&](const auto& thread) {
    // All waits share one deadline: with a limit of 100 ms, a first wait of 30 ms leaves 70 ms for
    // the next thread.
    return thread->Wait(deadline - std::chrono::steady_clock::now());
  });
}

}  // namespace qor::system
