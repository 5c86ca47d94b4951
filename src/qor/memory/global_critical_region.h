#pragma once

#include <mutex>

namespace qor::thread {

// The one process-wide recursive lock. Guest code holds it while its interrupts are off, and the
// write watches and everything that listens to them keep their state under it.
class global_critical_region {
 public:
  using Lock = std::unique_lock<std::recursive_mutex>;

  // The same object for the life of the process.
  static std::recursive_mutex& mutex();

  [[nodiscard]] static Lock Acquire() { return Lock(mutex()); }
};

}  // namespace qor::thread
