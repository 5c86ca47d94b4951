#include "qor/system/guest_thread.h"

#include <SDL3/SDL_thread.h>

#include "qor/base/thread.h"
#include "qor/system/function_dispatcher.h"
#include "qor/system/kernel_state.h"

namespace qor::system {
namespace {

// Guest call depth becomes host call depth, and host frames can be far larger than the guest's.
constexpr size_t kHostStackSize = 16 << 20;

thread_local GuestThread* t_current_thread = nullptr;

}  // namespace

std::shared_ptr<GuestThread> GuestThread::Create(KernelState& kernel, ThreadOptions options) {
  auto stack = runtime::GuestStack::Create(*kernel.memory(), options.stack_size);
  if (!stack) return nullptr;
  std::shared_ptr<GuestThread> thread(
      new GuestThread(kernel, std::move(options), std::move(stack)));
  return thread->Start() ? thread : nullptr;
}

GuestThread::GuestThread(KernelState& kernel, ThreadOptions options,
                         std::unique_ptr<runtime::GuestStack> stack)
    : Waitable(Reset::kManual),
      kernel_(kernel),
      options_(std::move(options)),
      stack_(std::move(stack)) {}

GuestThread::~GuestThread() {
  Terminate();
  if (host_thread_) pthread_join(*host_thread_, nullptr);
}

bool GuestThread::Start() {
  const auto entry = [](void* self) -> void* {
    static_cast<GuestThread*>(self)->Main();
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kHostStackSize);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, entry, this) == 0) host_thread_ = thread;
  pthread_attr_destroy(&attributes);
  return host_thread_.has_value();
}

void GuestThread::Main() {
  // A destructor, so that it also runs when termination unwinds the thread.
  struct Ending {
    GuestThread& thread;
    ~Ending() {
      thread.stack_.reset();
      // What SDL keeps for a thread that it did not start, such as the names of the gamepads
      // that the guest reads, only this frees.
      SDL_CleanupTLS();
      thread.SetSignalled(true);
    }
  } const ending{*this};

  thread::set_current_thread_name(options_.name);
  t_current_thread = this;
  resumed_.Wait(std::nullopt, stop_.get_token());
  if (stop_.stop_requested()) return;
  kernel_.function_dispatcher()->Run(options_.function, *stack_, {options_.argument});
}

void GuestThread::ExitIfTerminated() {
  if (t_current_thread && t_current_thread->stop_.stop_requested()) pthread_exit(nullptr);
}

}  // namespace qor::system
