#pragma once

#include <cstdint>
#include <optional>

#include "qor/graphics/guest/sample_counts.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Answers the guest's occlusion queries with the host's, one at a time: each end waits for the GPU.
// A guest whose begins and ends do not pair up switches them off for good.
class OcclusionQueries final : private Submissions::Observer {
 public:
  // `samples_per_guest_sample` is the area of the draw resolution scale. A failure is a warning and
  // leaves the queries unavailable.
  OcclusionQueries(Services& services, uint32_t samples_per_guest_sample);
  ~OcclusionQueries() { services_.submissions.RemoveObserver(*this); }

  bool is_available() const { return is_available_; }
  // A query cannot outlive its submission.
  bool is_counting() const { return active_ && active_->is_counting; }

  // Begins the query of that record, or ends it when the record holds an end marker. False when the
  // guest is to get the fake answer instead.
  bool HandleEvent(uint32_t address, xenos::SampleCounts& counts);
  // Forgets the active query, if any, because its end is answered elsewhere.
  void Abandon();
  // Leaves every later event to the base, for a guest whose events cannot be answered here.
  void DisableHostOcclusionQueries();

 private:
  struct Query {
    uint32_t address;
    uint32_t index;
    bool is_counting = true;
  };

  bool InitializeOcclusionQueryResources();
  bool BeginGuestOcclusionQuery(uint32_t address);
  bool EndGuestOcclusionQuery(xenos::SampleCounts& counts);
  void StopCounting();

  void OnSubmissionEnding() override { StopCounting(); }

  Services& services_;
  const uint32_t samples_per_guest_sample_;
  Unique<VkQueryPool> pool_;
  std::optional<util::DedicatedBuffer> results_;
  bool is_available_ = false;
  uint32_t next_index_ = 0;
  std::optional<Query> active_;
};

}  // namespace qor::graphics::vulkan
