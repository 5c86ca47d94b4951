#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "qor/system/kernel_object.h"

namespace qor::system {

struct Notification {
  uint32_t id;
  uint32_t parameter;
};

// The notifications that one of the guest's listeners has not fetched yet. Any thread.
class NotificationListener final : public KernelObject {
 public:
  void Post(const Notification& notification) {
    std::lock_guard lock(mutex_);
    queue_.push_back(notification);
  }

  // Removes the oldest notification with the id, or with any when that is 0.
  std::optional<Notification> Take(uint32_t id) {
    std::lock_guard lock(mutex_);
    const auto found = id == 0 ? queue_.begin() : std::ranges::find(queue_, id, &Notification::id);
    if (found == queue_.end()) return std::nullopt;
    const Notification notification = *found;
    queue_.erase(found);
    return notification;
  }

 private:
  std::mutex mutex_;
  std::deque<Notification> queue_;
};

}  // namespace qor::system
