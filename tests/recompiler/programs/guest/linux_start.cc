// Runs a kernel as a Linux program, for the emulator: `kernels LEVEL KERNEL ROUNDS` writes the
// big-endian checksum to standard output.

#include "sample/toolchain/linux.h"
#include "tests/recompiler/programs/guest/kernels.h"

using guest::linux_call::Number;

extern "C" void Main(const char** arguments) {
  constexpr decltype(&RunKernelO0) kLevels[] = {RunKernelO0, RunKernelOs, RunKernelO2, RunKernelO3};
  const uint32_t checksum =
      kLevels[Number(arguments[1])](Number(arguments[2]), Number(arguments[3]));
  guest::linux_call::Write(&checksum, sizeof(checksum));
  guest::linux_call::Exit(0);
}
