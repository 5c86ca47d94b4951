#pragma once

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "qor/ppc/func.h"
#include "qor/system/guest_stack.h"
#include "qor/system/waitable.h"

namespace qor::system {

class KernelState;

struct ThreadOptions {
  PPCFunc* function = nullptr;
  uint32_t argument = 0;
  // Of the guest stack; 0 takes the default.
  uint32_t stack_size = 0;
  std::string name = "Guest";
};

// A host thread that runs guest code. It is signalled once it has ended. Made by
// KernelState::CreateThread; any thread.
class GuestThread final : public Waitable {
 public:
  // The thread starts suspended. Null when one of its stacks cannot be had.
  static std::shared_ptr<GuestThread> Create(KernelState& kernel, ThreadOptions options);
  // Waits for the thread's end.
  ~GuestThread() override;

  // Lets a suspended thread start.
  void Resume() { resumed_.Set(); }
  // A suspended thread never starts; a running one ends when it next returns from a kernel call.
  void Terminate() { stop_.request_stop(); }
  bool HasEnded() { return Wait(std::chrono::seconds(0)); }

  // Unwinds and ends the calling thread when it is a guest thread that was terminated.
  static void ExitIfTerminated();

 private:
  GuestThread(KernelState& kernel, ThreadOptions options,
              std::unique_ptr<runtime::GuestStack> stack);
  bool Start();
  void Main();

  KernelState& kernel_;
  const ThreadOptions options_;
  std::unique_ptr<runtime::GuestStack> stack_;
  Event resumed_{Reset::kManual};
  std::stop_source stop_;
  std::optional<pthread_t> host_thread_;
};

}  // namespace qor::system
