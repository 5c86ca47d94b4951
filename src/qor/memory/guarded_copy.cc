#include "qor/memory/guarded_copy.h"

#include "qor/memory/fault_handler.h"

// A single instruction does all the accesses, so the fault handler can recognise it by its address
// and needs neither a jump buffer nor per-thread state.
asm(R"(
  .pushsection .text
  .type qor_guarded_copy, @function
qor_guarded_copy:
  .cfi_startproc
  mov %rdx, %rcx
qor_guarded_copy_access:
  rep movsb
  mov $1, %eax
  ret
qor_guarded_copy_failure:
  xor %eax, %eax
  ret
  .cfi_endproc
  .size qor_guarded_copy, . - qor_guarded_copy
  .popsection
)");

extern "C" {
[[gnu::visibility("hidden")]] bool qor_guarded_copy(void*, const void*, size_t);
[[gnu::visibility("hidden")]] extern const char qor_guarded_copy_access[];
[[gnu::visibility("hidden")]] extern const char qor_guarded_copy_failure[];
}

namespace qor::memory {

bool GuardedCopy(void* destination, const void* source, size_t size) {
  InstallFaultHandler();
  return qor_guarded_copy(destination, source, size);
}

uintptr_t GuardedCopyRecovery(uintptr_t instruction) {
  if (instruction != reinterpret_cast<uintptr_t>(qor_guarded_copy_access)) return 0;
  return reinterpret_cast<uintptr_t>(qor_guarded_copy_failure);
}

}  // namespace qor::memory
