/*
 * Copies a depth target's host depth into the EDRAM buffer with compute dispatches, using one
 * pipeline per sample count. Store walks the transfers, calls Begin once to bind state and order
 * barriers, then calls Dispatch for each rectangle, and ends by turning the buffer over to
 * fragment reads. Initialize has to succeed first, since Begin binds the layout and pipelines it
 * makes.
 */
#include "qor/graphics/vulkan/render_target/host_depth_store.h"

#include <utility>

#include "qor/graphics/vulkan/render_target/creation.h"
#include "qor/graphics/vulkan/render_target/shader_code.h"

namespace qor::graphics::vulkan {
namespace {

// The push constant after the rectangle's.
struct TargetConstant {
  // The fields add up to one 32-bit word, 10 + 3 + 3 + 1 + 15, so a pitch must stay below 1024 and
  // a scale below 8.
  uint32_t pitch_tiles : 10 = 0;
  uint32_t scale_x : 3 = 0;
  uint32_t scale_y : 3 = 0;
  uint32_t is_2x_native : 1 = 0;
  uint32_t unused0 : 15 = 0;
};

}  // namespace

bool HostDepthStore::Initialize(const RenderTargetDescriptors& descriptors) {
  layout_ = CreateComputeLayout(
      services_.device, {descriptors.storage_buffer_layout(), descriptors.target_layout(true)},
      sizeof(uint32_t) + sizeof(TargetConstant));
  if (!CheckCreated(layout_, "the host depth storing pipeline layout")) return false;
  // The order has to follow xenos::MsaaSamples, because Begin uses that value as the index.
  const std::array code{shaders::host_depth_store_1xmsaa_cs, shaders::host_depth_store_2xmsaa_cs,
                        shaders::host_depth_store_4xmsaa_cs};
  for (size_t i = 0; i < pipelines_.size(); ++i) {
    pipelines_[i] = util::CreateComputePipeline(services_.device, layout_.get(), code[i]);
    if (!CheckCreated(pipelines_[i], "the {}-sample host depth storing pipeline", 1 << i)) {
      return false;
    }
  }
  return true;
}

void HostDepthStore::Store(VulkanRenderTarget& target, std::span<const Transfer> transfers,
                           const Transfer::Rectangle* cutout) {
  bool has_begun = false;
  for (const Transfer& transfer : transfers) {
    if (transfer.host_depth_source != &target) continue;
    // The exchange returns the old value, so Begin runs at the first matching transfer and not
    // again. With no match, neither it nor the barrier at the end runs.
    if (!std::exchange(has_begun, true)) Begin(target);
    std::array<Transfer::Rectangle, Transfer::kMaxRectangles> rectangles;
    const uint32_t count = transfer.GetRectangles(target.key(), rectangles.data(), cutout);
    for (uint32_t i = 0; i < count; ++i) Dispatch(rectangles[i], target.key().msaa_samples);
  }
  if (has_begun) edram_.UseEdramBuffer(EdramBufferUsage::kFragmentRead);
}

void HostDepthStore::Begin(VulkanRenderTarget& target) {
  const RenderTargetKey key = target.key();
  services_.bound.BindExternalComputePipeline(
      pipelines_[static_cast<size_t>(key.msaa_samples)].get());
  const std::array sets{edram_.descriptor_set(), target.descriptor_set()};
  services_.commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, layout_.get(), 0,
                                             sets.size(), sets.data());
  const TargetConstant constant{key.GetPitchTiles(), config_.scale_x, config_.scale_y,
                                config_.msaa_2x_attachments_supported};
  services_.commands.CmdVkPushConstants(layout_.get(), VK_SHADER_STAGE_COMPUTE_BIT,
                                        sizeof(uint32_t), sizeof(constant), &constant);

  edram_.UseEdramBuffer(EdramBufferUsage::kComputeWrite);
  edram_.CommitEdramBufferShaderWrites(EdramBufferModificationStatus::kViaUnordered);
  target.UseAsSource(services_.barriers, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
  // Dispatches are not allowed inside a render pass, so any open one is ended here, before the
  // first Dispatch.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
}

void HostDepthStore::Dispatch(const Transfer::Rectangle& rectangle, xenos::MsaaSamples samples) {
  uint32_t constant, group_count_x, group_count_y;
  cache_.GetHostDepthStoreRectangleInfo(rectangle, samples, constant, group_count_x, group_count_y);
  // This rewrites the word at offset 0 and leaves the TargetConstant that Begin pushed behind it
  // in force for the following rectangles.
  services_.commands.CmdVkPushConstants(layout_.get(), VK_SHADER_STAGE_COMPUTE_BIT, 0,
                                        sizeof(constant), &constant);
  services_.commands.CmdVkDispatch(group_count_x, group_count_y, 1);
  edram_.MarkEdramBufferModified();
}

}  // namespace qor::graphics::vulkan
