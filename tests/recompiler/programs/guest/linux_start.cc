// Runs a kernel as a Linux program, for the emulator: `kernels LEVEL KERNEL ROUNDS` writes the
// big-endian checksum to standard output.

#include "tests/recompiler/programs/guest/kernels.h"

namespace {

constexpr uint32_t kExit = 1;
constexpr uint32_t kWrite = 4;

uint32_t Number(const char* digits) {
  uint32_t number = 0;
  while (*digits != '\0') number = number * 10 + (*digits++ - '0');
  return number;
}

}  // namespace

extern "C" void SystemCall(uint32_t first, const void* second, uint32_t third, uint32_t number);

asm(R"(
  .text
  .globl _start
_start:
  addi r3, r1, 4
  clrrwi r1, r1, 4
  stwu r1, -32(r1)
  b Main
SystemCall:
  mr r0, r6
  sc
  blr
)");

extern "C" void Main(const char** arguments) {
  constexpr decltype(&RunKernelO0) kLevels[] = {RunKernelO0, RunKernelOs, RunKernelO2, RunKernelO3};
  const uint32_t checksum =
      kLevels[Number(arguments[1])](Number(arguments[2]), Number(arguments[3]));
  SystemCall(1, &checksum, sizeof(checksum), kWrite);
  SystemCall(0, nullptr, 0, kExit);
}
