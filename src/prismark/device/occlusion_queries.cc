/*
 * Runs host occlusion queries for the guest without stalling. A query object moves from free_ to
 * current_ in Begin, into the pending ring in End, and back to free_ once Poll has read it.
 * Results and counters cross to the resolver's thread under the mutex; the rest belongs to the
 * renderer thread. Poll also renews the frame's budget, so it has to run once a frame.
 */
#include "prismark/device/occlusion_queries.h"

#include <algorithm>
#include <cmath>

#include "qor/logging/log.h"

namespace prismark {

bool OcclusionQueries::Initialize(gfx::RenderDevice* device) {
  device_ = device;
  if (!device->features().occlusion_queries) {
    QOR_LOG_WARN(
        "[prismark] the device has no occlusion queries: the guest's get the fake sample count");
    return false;
  }
  // The ring has its full size from here on, as End indexes it without growing it.
  pending_.resize(kMostPending);
  return true;
}

void OcclusionQueries::Count(uint32_t Stats::*counter) {
  std::lock_guard lock(mutex_);
  ++(stats_.*counter);
}

gfx::Ref<gfx::Query> OcclusionQueries::NewQuery() {
  if (free_.empty()) {
    return device_->CreateQuery("Prismark occlusion query", gfx::QueryType::kOcclusion);
  }
  gfx::Ref<gfx::Query> query = std::move(free_.back());
  free_.pop_back();
  return query;
}

void OcclusionQueries::RecycleOldest() {
  free_.push_back(std::move(pending_[oldest_].query));
  oldest_ = (oldest_ + 1) % kMostPending;
  --pending_count_;
}

void OcclusionQueries::Begin(gfx::Context* context) {
  if (open()) {
    context->EndQuery(current_.query);
    free_.push_back(std::move(current_.query));
  }
  // Over budget nothing new is opened, so the guest's address keeps its earlier result.
  if (begun_this_frame_ >= kFrameBudget) return Count(&Stats::over_budget);
  // The scale is stored with the query, because it may change before the result arrives.
  current_ = {.query = NewQuery(), .sample_scale = sample_scale_};
  if (!open()) return;
  context->BeginQuery(current_.query);
  ++begun_this_frame_;
  Count(&Stats::begun);
}

void OcclusionQueries::End(gfx::Context* context, uint32_t address) {
  if (!open()) return;
  context->EndQuery(current_.query);
  current_.address = address;
  // A full ring gives up its oldest query unread rather than wait for it.
  if (pending_count_ == kMostPending) RecycleOldest();
  // The slot wraps round: with oldest_ at 6143 and two pending, the next is 6145 % 6144 = 1.
  pending_[(oldest_ + pending_count_++) % kMostPending] = std::exchange(current_, {});
  Count(&Stats::ended);
}

void OcclusionQueries::Poll() {
  {
    std::lock_guard lock(mutex_);
    stats_.most_in_a_frame = std::max(stats_.most_in_a_frame, std::exchange(begun_this_frame_, 0));
  }
  for (; pending_count_ != 0; RecycleOldest()) {
    const Pending& oldest = pending_[oldest_];
    const std::optional<uint64_t> host_samples = oldest.query->GetSamples();
    // Stopping at the first unfinished query keeps results in the order of their ends, so an older
    // count cannot replace a newer one for the same address.
    if (!host_samples) break;
    // Back to guest samples: 8000 host samples at a scale of 4 count as 2000.
    const uint64_t samples = std::llround(static_cast<double>(*host_samples) / oldest.sample_scale);
    std::lock_guard lock(mutex_);
    results_[oldest.address] = samples;
    ++stats_.arrived;
    uint64_t& most = stats_.most_samples[oldest.address];
    most = std::max(most, samples);
  }
}

bool OcclusionQueries::Resolve(void* user, uint32_t address, uint64_t* samples) {
  auto& self = *static_cast<OcclusionQueries*>(user);
  std::lock_guard lock(self.mutex_);
  const auto result = self.results_.find(address);
  const bool measured = result != self.results_.end();
  ++(measured ? self.stats_.answered : self.stats_.answered_early);
  *samples = measured ? result->second : 0;
  return true;
}

OcclusionQueries::Stats OcclusionQueries::TakeStats() {
  std::lock_guard lock(mutex_);
  return std::exchange(stats_, {});
}

}  // namespace prismark
