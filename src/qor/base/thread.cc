#include "qor/base/thread.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <thread>

namespace qor::thread {

void set_current_thread_name(std::string_view name) {
  constexpr size_t kLongestName = 15;
  pthread_setname_np(pthread_self(), std::string(name.substr(0, kLongestName)).c_str());
}

uint32_t logical_processor_count() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace qor::thread
