// Runs a program as a Linux program, for the emulator: `programs PROGRAM ROUNDS` writes the
// big-endian checksum to standard output.

#include "bench/recompiler/real_programs/guest/real_programs.h"
#include "sample/toolchain/linux.h"

using guest::linux_call::Number;

extern "C" void Main(const char** arguments) {
  const uint32_t checksum = RunRealProgram(Number(arguments[1]), Number(arguments[2]));
  guest::linux_call::Write(&checksum, sizeof(checksum));
  guest::linux_call::Exit(0);
}
