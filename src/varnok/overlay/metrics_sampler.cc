/*
 * Runs a thread that renews the sample under the mutex. The wait gives the mutex up, so sample()
 * can read meanwhile, and a stop request ends it before the 500 ms are over.
 */
#include "varnok/overlay/metrics_sampler.h"

namespace varnok {

void MetricsSampler::Want(bool wanted) {
  if (wanted == thread_.joinable()) return;
  thread_ = wanted ? std::jthread([this](std::stop_token stop) { Run(stop); }) : std::jthread();
}

MetricsSample MetricsSampler::sample() const {
  std::lock_guard lock(mutex_);
  return sample_;
}

void MetricsSampler::Run(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    sample_ = MetricsSample{};
    pause_.wait_for(lock, stop, std::chrono::milliseconds(500), [] { return false; });
  }
}

}  // namespace varnok
