#include "prismark/device/compile_threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace prismark {
namespace {

constexpr int kLowNice = 5;

struct CompileThreads {
  void ApplyPriority(pid_t id) const { setpriority(PRIO_PROCESS, id, low ? kLowNice : 0); }

  std::mutex mutex;
  std::vector<pid_t> ids;
  bool low = false;
};

CompileThreads& Threads() {
  // Never destroyed: a pool may outlive the statics.
  static auto& threads = *new CompileThreads;
  return threads;
}

// The kernel gives an ended thread's id to another, whose priority is not ours to change.
struct Listing {
  Listing() {
    const std::lock_guard lock(Threads().mutex);
    Threads().ids.push_back(gettid());
    Threads().ApplyPriority(gettid());
  }
  ~Listing() {
    const std::lock_guard lock(Threads().mutex);
    std::erase(Threads().ids, gettid());
  }
};

}  // namespace

uint32_t CompileThreadCount(int32_t setting, uint32_t hardware_threads) {
  if (setting >= 1) return setting;
  return std::clamp(hardware_threads, 6u, 18u) - 2;
}

void RegisterCompileThread() { thread_local const Listing listing; }

void SetCompileThreadsLow(bool low) {
  CompileThreads& threads = Threads();
  const std::lock_guard lock(threads.mutex);
  if (low == threads.low) return;
  threads.low = low;
  for (const pid_t id : threads.ids) threads.ApplyPriority(id);
}

}  // namespace prismark
