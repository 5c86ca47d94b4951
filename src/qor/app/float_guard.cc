/*
 * Handles SIGFPE by masking the x87 and SSE exceptions in the interrupted thread's saved
 * registers, which take effect when the handler returns.
 */
#include "qor/app/float_guard.h"

#include <signal.h>
#include <ucontext.h>
#include <xmmintrin.h>

namespace qor {
namespace {

constexpr uint16_t kX87Masks = 0x3F;
constexpr uint16_t kX87PendingExceptions = 0x80FF;

void OnArithmeticFault(int number, siginfo_t* info, void* context) {
  // Integer faults and signals sent by another process carry codes outside this range. They get
  // the default action, which ends the process.
  if (info->si_code < FPE_FLTDIV || info->si_code > FPE_FLTSUB) {
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  // The faulting instruction runs again with this state.
  auto& state = *static_cast<ucontext_t*>(context)->uc_mcontext.fpregs;
  state.mxcsr |= _MM_MASK_MASK;
  state.cwd |= kX87Masks;
  state.swd &= ~kX87PendingExceptions;
}

}  // namespace

void InstallFloatExceptionGuard() {
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGFPE, &action, nullptr);
}

}  // namespace qor
