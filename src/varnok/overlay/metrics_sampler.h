#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace varnok {

// Below 0 means unknown, which is all that this platform has a source for.
struct MetricsSample {
  double gpu_percent = -1;
  double cpu_percent = -1;
  double game_cpu_percent = -1;
  double game_ram_mib = -1;
  double ram_used_mib = -1;
  double vram_used_mib = -1;
  double vram_total_mib = -1;
  double gpu_clock_mhz = -1;
  double gpu_temp_c = -1;
};

// Publishes a sample twice a second, from a thread that runs only while it is wanted. UI thread
// only.
class MetricsSampler {
 public:
  void Want(bool wanted);
  MetricsSample sample() const;

 private:
  void Run(const std::stop_token& stop);

  mutable std::mutex mutex_;
  std::condition_variable_any pause_;
  MetricsSample sample_;
  std::jthread thread_;
};

}  // namespace varnok
