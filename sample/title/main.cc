// The sample title's entry point.
#include <stdint.h>

extern "C" void KeDelayExecutionThread(uint32_t microseconds);

extern "C" void xstart() {
  for (;;) KeDelayExecutionThread(16667);
}
