#pragma once

#include <functional>
#include <thread>

namespace qor::graphics {

// Calls a function at the console's refresh rate, on the thread "GPU VSync", while it lives.
class VerticalBlankTimer {
 public:
  explicit VerticalBlankTimer(std::function<void()> on_blank);

 private:
  std::jthread thread_;
};

}  // namespace qor::graphics
