#include "qor/system/waitable.h"

namespace qor::system {

bool Waitable::Wait(Timeout timeout, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // A manual signal releases its waiters even when it is cleared before they get to run.
  const auto released = [this, count_before = signal_count_] {
    return signalled_ || (reset_ == Reset::kManual && signal_count_ != count_before);
  };
  const bool result = timeout ? changed_.wait_for(lock, stop, *timeout, released)
                              : changed_.wait(lock, stop, released);
  if (result && reset_ == Reset::kAutomatic) signalled_ = false;
  return result;
}

void Waitable::SetSignalled(bool signalled) {
  std::lock_guard lock(mutex_);
  signalled_ = signalled;
  if (!signalled) return;
  ++signal_count_;
  changed_.notify_all();
}

}  // namespace qor::system
