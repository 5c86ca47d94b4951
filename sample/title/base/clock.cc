/*
 * Turns the kernel's performance counter into seconds since the first call, which stores the
 * starting count and so returns 0.
 */
#include "sample/title/base/clock.h"

#include "sample/title/base/kernel.h"

namespace sample {

double Seconds() {
  static uint64_t first_ticks = 0;
  uint64_t ticks;
  kernel::KeQueryPerformanceCounter(&ticks);
  if (first_ticks == 0) first_ticks = ticks;
  ticks -= first_ticks;
  const double count = static_cast<uint32_t>(ticks >> 32) * 0x1p32 + static_cast<uint32_t>(ticks);
  return count / kernel::KeQueryPerformanceFrequency();
}

}  // namespace sample
