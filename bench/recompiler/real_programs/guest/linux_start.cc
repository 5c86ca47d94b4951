// Runs a program as a Linux program, for the emulator: `programs PROGRAM ROUNDS` writes the
// big-endian checksum to standard output.

#include "bench/recompiler/real_programs/guest/real_programs.h"
#include "sample/toolchain/linux.h"

namespace {

uint32_t Number(const char* digits) {
  uint32_t number = 0;
  while (*digits != '\0') number = number * 10 + (*digits++ - '0');
  return number;
}

}  // namespace

extern "C" void Main(const char** arguments) {
  const uint32_t checksum = RunRealProgram(Number(arguments[1]), Number(arguments[2]));
  guest::linux_call::Write(&checksum, sizeof(checksum));
  guest::linux_call::Exit(0);
}
