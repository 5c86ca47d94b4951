/*
 * Answers SIGSEGV by asking the registered listeners first, then the guarded copy, and last the
 * handler that was installed before. Returning repeats the faulting instruction, except that a
 * guarded copy is moved on to its failure exit. Listeners come first so that a guarded write to a
 * watched page is repeated instead of reported as failed.
 */
#include "qor/memory/fault_handler.h"

#include <ucontext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "qor/memory/guarded_copy.h"

namespace qor::memory {
namespace {

constexpr greg_t kPageFaultWriteBit = 2;

// Atomic slots, because the handler may interrupt a thread that holds a lock and so must not wait
// for one.
std::array<std::atomic<FaultListener*>, 16> g_listeners;
struct sigaction g_previous_action;

bool OfferToListeners(const Fault& fault) {
  const int saved_errno = errno;
  const bool handled = std::ranges::any_of(g_listeners, [&](const auto& slot) {
    FaultListener* listener = slot.load(std::memory_order_acquire);
    return listener && listener->OnFault(fault);
  });
  errno = saved_errno;
  return handled;
}

void PassOn(int signal_number, siginfo_t* info, void* context) {
  if (g_previous_action.sa_flags & SA_SIGINFO) {
    return g_previous_action.sa_sigaction(signal_number, info, context);
  }
  // The access is repeated on return and then meets the former action. A signal that a process
  // sent has no access behind it and is raised anew.
  sigaction(signal_number, &g_previous_action, nullptr);
  if (info->si_code <= 0) raise(signal_number);
}

void OnAccessViolation(int signal_number, siginfo_t* info, void* context) {
  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const Fault fault{static_cast<uint8_t*>(info->si_addr),
                    (registers[REG_ERR] & kPageFaultWriteBit) != 0};
  // Listeners hear only of rights violations on mapped pages; an unmapped address goes straight to
  // the guarded copy's check.
  if (info->si_code == SEGV_ACCERR && OfferToListeners(fault)) return;
  if (const uintptr_t resume = GuardedCopyRecovery(static_cast<uintptr_t>(registers[REG_RIP]))) {
    registers[REG_RIP] = static_cast<greg_t>(resume);
    return;
  }
  PassOn(signal_number, info, context);
}

bool ReplaceListener(FaultListener* from, FaultListener* to) {
  return std::ranges::any_of(g_listeners, [&](auto& slot) {
    // Set anew for each slot, since a failed exchange overwrites it with what the slot holds.
    FaultListener* expected = from;
    return slot.compare_exchange_strong(expected, to);
  });
}

}  // namespace

void InstallFaultHandler() {
  // Runs once even when threads race. A second installation would save this handler as the former
  // one, and PassOn would call it without end.
  [[maybe_unused]] static const int installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnAccessViolation;
    // A listener may itself touch a watched page.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    return sigaction(SIGSEGV, &action, &g_previous_action);
  }();
}

bool AddFaultListener(FaultListener* listener) {
  InstallFaultHandler();
  return ReplaceListener(nullptr, listener);
}

void RemoveFaultListener(FaultListener* listener) { ReplaceListener(listener, nullptr); }

}  // namespace qor::memory
