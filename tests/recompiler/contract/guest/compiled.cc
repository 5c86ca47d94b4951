// Meets the host through the toolchain's header, as the sample title does.

#include "sample/toolchain/guest.h"

extern "C" uint32_t CompiledCode(uint32_t device) {
  static char jump_buffer;
  const int value = setjmp(&jump_buffer);
  if (value != 0) return value;
  guest::ServiceTrap("compiled", 8);
  guest::WriteDevice(device, 41);
  longjmp(&jump_buffer, guest::ReadDevice(device));
}
