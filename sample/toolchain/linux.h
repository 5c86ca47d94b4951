// What a guest program that runs as a Linux program has of the system; see linux_start.S.
#pragma once

#include <stdint.h>

extern "C" {

// The program's own, with the arguments of the command line, null-terminated.
void Main(const char** arguments);
// The system call `number`, which takes at most three arguments.
void SystemCall(uint32_t first, const void* second, uint32_t third, uint32_t number);

}  // extern "C"

namespace guest::linux_call {

inline constexpr uint32_t kExit = 1;
inline constexpr uint32_t kWrite = 4;

// The number that an argument of decimal digits spells.
inline uint32_t Number(const char* digits) {
  uint32_t number = 0;
  while (*digits != '\0') number = number * 10 + (*digits++ - '0');
  return number;
}

// Writes to standard output.
inline void Write(const void* bytes, uint32_t size) { SystemCall(1, bytes, size, kWrite); }
[[noreturn]] inline void Exit(uint32_t status) {
  SystemCall(status, nullptr, 0, kExit);
  __builtin_unreachable();
}

}  // namespace guest::linux_call
