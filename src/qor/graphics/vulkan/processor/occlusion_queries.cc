/*
 * Counts visible samples for the guest with a pool of Vulkan occlusion queries. HandleEvent pairs
 * begins with ends by their record address: a begin takes the next query of the pool, and an end
 * copies the result to a mapped buffer, waits for the GPU and writes the answer into the guest's
 * record. The active query is shared with the submission observer, which stops the counting when a
 * submission ends, so that the later end event finds it cut short.
 */
#include "qor/graphics/vulkan/processor/occlusion_queries.h"

#include <cstring>

#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

constexpr uint32_t kQueryCount = 8192;
constexpr VkDeviceSize kResultSize = sizeof(uint64_t);

}  // namespace

OcclusionQueries::OcclusionQueries(Services& services, uint32_t samples_per_guest_sample)
    : services_(services), samples_per_guest_sample_(samples_per_guest_sample) {
  is_available_ = InitializeOcclusionQueryResources();
  // Registered even when the setup has failed, because the destructor removes the observer in
  // either case.
  services_.submissions.AddObserver(*this);
}

bool OcclusionQueries::InitializeOcclusionQueryResources() {
  pool_ = Create(services_.device,
                 VkQueryPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO,
                                       .queryType = VK_QUERY_TYPE_OCCLUSION,
                                       .queryCount = kQueryCount});
  if (!pool_) {
    QOR_GPU_LOG_WARN(
        "VulkanCommandProcessor: Failed to create occlusion query pool, using fake sample counts");
    return false;
  }
  bool mapping_failed;
  results_ = util::CreateDedicatedAllocationBuffer(services_.device, kQueryCount * kResultSize,
                                                   VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                   util::MemoryPurpose::kReadback, &mapping_failed);
  if (results_) return true;
  if (mapping_failed) {
    QOR_GPU_LOG_WARN(
        "VulkanCommandProcessor: Failed to map occlusion query readback buffer, using fake sample "
        "counts");
  } else {
    QOR_GPU_LOG_WARN(
        "VulkanCommandProcessor: Failed to create occlusion query readback buffer, using fake "
        "sample counts");
  }
  return false;
}

// A begin needs that no query is active, and an end needs the active one to have the same address.
// Other pairings reach the bottom and switch the queries off, while a failure inside the begin or
// the end returns false and leaves them available.
bool OcclusionQueries::HandleEvent(uint32_t address, xenos::SampleCounts& counts) {
  const bool is_of_active = active_ && active_->address == address;
  if (counts.HasEndMarker()) {
    if (is_of_active) return EndGuestOcclusionQuery(counts);
  } else if (!active_) {
    return BeginGuestOcclusionQuery(address);
  } else if (is_of_active) {
    QOR_GPU_LOG_WARN(
        "VulkanCommandProcessor: Occlusion query begin issued while another query is active");
  }
  DisableHostOcclusionQueries();
  return false;
}

bool OcclusionQueries::BeginGuestOcclusionQuery(uint32_t address) {
  if (!services_.submissions.BeginSubmission(/*is_guest_command=*/true)) return false;
  active_ = Query{address, next_index_};
  // The pool is used as a ring: index 8191 is followed by 0.
  next_index_ = (next_index_ + 1) % kQueryCount;
  // Begun outside a render pass, it may span any number of them.
  services_.barriers.EndRenderPass();
  // Vulkan requires a query to be reset before it begins, and the reset to be recorded outside a
  // render pass.
  services_.commands.CmdVkResetQueryPool(pool_.get(), active_->index, 1);
  services_.commands.CmdVkBeginQuery(pool_.get(), active_->index, 0);
  return true;
}

bool OcclusionQueries::EndGuestOcclusionQuery(xenos::SampleCounts& counts) {
  // Taken by value because Abandon clears active_. Abandon also records the end of the query,
  // which must come before the copy of its result.
  const Query query = *active_;
  Abandon();
  // The end of a submission has cut it short, so its count could hide what is visible.
  if (!query.is_counting) return false;

  const VkDeviceSize offset = query.index * kResultSize;
  const VkBuffer buffer = results_->buffer.get();
  services_.commands.CmdVkCopyQueryPoolResults(pool_.get(), query.index, 1, buffer, offset,
                                               kResultSize,
                                               VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
  services_.barriers.PushBufferMemoryBarrier(buffer, offset, kResultSize, kTransferWrite,
                                             kHostRead);
  if (!services_.submissions.AwaitAllQueueOperationsCompletion()) return false;

  util::InvalidateMappedMemoryRange(services_.device, *results_, offset, kResultSize);
  uint64_t samples;
  std::memcpy(&samples, results_->mapping + offset, kResultSize);
  // Half a divisor is added to round to the nearest. At a 2x2 scale the divisor is 4, so 10 host
  // samples give (10 + 2) / 4 = 3, and 9 give 11 / 4 = 2.
  counts.Answer((samples + samples_per_guest_sample_ / 2) / samples_per_guest_sample_);
  return true;
}

void OcclusionQueries::Abandon() {
  StopCounting();
  active_.reset();
}

void OcclusionQueries::DisableHostOcclusionQueries() {
  Abandon();
  is_available_ = false;
}

void OcclusionQueries::StopCounting() {
  if (!is_counting()) return;
  // A query begun outside a render pass must also end outside one.
  services_.barriers.EndRenderPass();
  services_.commands.CmdVkEndQuery(pool_.get(), active_->index);
  active_->is_counting = false;
}

}  // namespace qor::graphics::vulkan
