#pragma once

#include <atomic>
#include <mutex>

namespace qor::graphics {

// A function and its user pointer, which one thread may replace while another calls them.
template <typename Function>
class CallbackSlot {
 public:
  struct Callback {
    Function function = nullptr;
    void* user = nullptr;

    explicit operator bool() const { return function != nullptr; }
    template <typename... Arguments>
    auto operator()(const Arguments&... arguments) const {
      return function(user, arguments...);
    }
  };

  void Set(Function function, void* user) {
    std::lock_guard lock(mutex_);
    callback_ = {function, user};
    is_set_ = function != nullptr;
  }

  // A copy, so that no lock is held while it runs. An empty slot takes no lock at all.
  Callback Get() const {
    if (!is_set_) return {};
    std::lock_guard lock(mutex_);
    return callback_;
  }

 private:
  mutable std::mutex mutex_;
  Callback callback_;
  std::atomic<bool> is_set_ = false;
};

}  // namespace qor::graphics
