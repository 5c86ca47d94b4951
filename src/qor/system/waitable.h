#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "qor/system/kernel_object.h"

namespace qor::system {

// Empty waits without a limit.
using Timeout = std::optional<std::chrono::steady_clock::duration>;

// A kernel object that is signalled or not. Any thread.
class Waitable : public KernelObject {
 public:
  enum class Reset {
    kManual,     // Stays signalled and releases every waiter.
    kAutomatic,  // The one waiter that it releases takes the signal away.
  };

  // True when the object is signalled; false after the timeout or a stop request.
  bool Wait(Timeout timeout = std::nullopt, std::stop_token stop = {});

 protected:
  explicit Waitable(Reset reset) : reset_(reset) {}
  void SetSignalled(bool signalled);

 private:
  const Reset reset_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool signalled_ = false;
  uint64_t signal_count_ = 0;
};

class Event final : public Waitable {
 public:
  explicit Event(Reset reset) : Waitable(reset) {}

  void Set() { SetSignalled(true); }
  void Clear() { SetSignalled(false); }
};

}  // namespace qor::system
