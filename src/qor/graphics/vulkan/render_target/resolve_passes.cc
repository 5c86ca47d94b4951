/*
 * Creates and records the compute passes that copy a resolve's rectangle out of the EDRAM buffer
 * or clear it in place. The two Create methods choose each shader's scaled or unscaled form once,
 * from the config, and must succeed before anything is recorded. RecordCopy and RecordClear then
 * bind a pipeline, push its constants, submit the pending barriers and dispatch, in that order.
 * Direct resolves get pipelines borrowed from the copy ones, through a map that remembers each key
 * asked for.
 */
#include "qor/graphics/vulkan/render_target/resolve_passes.h"

#include <cstddef>
#include <span>

#include "qor/base/bits.h"
#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/vulkan/render_target/creation.h"
#include "qor/graphics/vulkan/render_target/shader_code.h"

namespace qor::graphics::vulkan {
namespace {

using namespace shaders;  // NOLINT(google-build-using-namespace): only the table below needs it.

// The members are references, so in the constexpr tables below they can bind only to objects of
// static storage duration.
struct ShaderForms {
  const std::span<const uint32_t>& unscaled;
  const std::span<const uint32_t>& scaled;

  std::span<const uint32_t> For(const RenderTargetConfig& config) const {
    return config.IsScaled() ? scaled : unscaled;
  }
};

// By draw_util::ResolveCopyShaderIndex.
constexpr std::array<ShaderForms, draw_util::kResolveCopyShaderCount> kResolveCopyShaders{{
    {resolve_fast_32bpp_1x2xmsaa_cs, resolve_fast_32bpp_1x2xmsaa_scaled_cs},
    {resolve_fast_32bpp_4xmsaa_cs, resolve_fast_32bpp_4xmsaa_scaled_cs},
    {resolve_fast_64bpp_1x2xmsaa_cs, resolve_fast_64bpp_1x2xmsaa_scaled_cs},
    {resolve_fast_64bpp_4xmsaa_cs, resolve_fast_64bpp_4xmsaa_scaled_cs},
    {resolve_full_8bpp_cs, resolve_full_8bpp_scaled_cs},
    {resolve_full_16bpp_cs, resolve_full_16bpp_scaled_cs},
    {resolve_full_32bpp_cs, resolve_full_32bpp_scaled_cs},
    {resolve_full_64bpp_cs, resolve_full_64bpp_scaled_cs},
    {resolve_full_128bpp_cs, resolve_full_128bpp_scaled_cs},
}};

// Indexed by whether the surface is 64bpp, so the 32bpp pair has to stay first.
constexpr std::array<ShaderForms, 2> kResolveClearShaders{{
    {resolve_clear_32bpp_cs, resolve_clear_32bpp_scaled_cs},
    {resolve_clear_64bpp_cs, resolve_clear_64bpp_scaled_cs},
}};

// Pushed as is, so the order and the offsets must match what the clear shaders declare. The
// coordinates come last to let a clear that follows another push just the part before them.
struct ClearConstants {
  uint64_t value;
  draw_util::ResolveEdramInfo edram_info;
  draw_util::ResolveCoordinateInfo coordinate_info;
};

constexpr uint32_t kDirectResolveConstantBytes = 32;
// A group of the clear shaders covers this many runs of eight samples, in eight rows.
constexpr uint32_t kClearGroupWidth = 8;

}  // namespace

bool ResolvePasses::CreateCopyPipelines(const RenderTargetDescriptors& descriptors) {
  const VulkanDevice& device = services_.device;
  const VkDescriptorSetLayout destination =
      services_.descriptors.GetSingleTransientDescriptorLayout(
          SingleTransientDescriptorLayout::kStorageBufferCompute);
  // The order of the layouts fixes the set numbers: the EDRAM buffer is set 0 and the destination
  // set 1, as RecordCopy binds them.
  copy_layout_ = CreateComputeLayout(device, {descriptors.storage_buffer_layout(), destination},
                                     sizeof(draw_util::ResolveCopyShaderConstants));
  if (!CheckCreated(copy_layout_, "the resolve copy pipeline layout")) return false;
  // A failure of these two does not fail the method. HasDirectResolveLayouts then returns false,
  // and resolves use the general dump.
  direct_color_layout_ = CreateComputeLayout(
      device, {destination, descriptors.target_layout(false)}, kDirectResolveConstantBytes);
  direct_depth_layout_ = CreateComputeLayout(device, {destination, descriptors.target_layout(true)},
                                             kDirectResolveConstantBytes);

  // One index serves the shader table, the debug names and the pipelines, so all three must follow
  // the order of ResolveCopyShaderIndex.
  for (size_t i = 0; i < copy_pipelines_.size(); ++i) {
    const char* const name = draw_util::resolve_copy_shader_info[i].debug_name;
    copy_pipelines_[i] = util::CreateComputePipeline(device, copy_layout_.get(),
                                                     kResolveCopyShaders[i].For(config_));
    if (!CheckCreated(copy_pipelines_[i], "the resolve copy pipeline {}", name)) return false;
    device.SetObjectName(VK_OBJECT_TYPE_PIPELINE, copy_pipelines_[i].get(), name);
  }
  return true;
}

bool ResolvePasses::CreateClearPipelines(const RenderTargetDescriptors& descriptors) {
  clear_layout_ = CreateComputeLayout(services_.device, {descriptors.storage_buffer_layout()},
                                      sizeof(ClearConstants));
  if (!CheckCreated(clear_layout_, "the resolve EDRAM buffer clear pipeline layout")) return false;
  for (size_t i = 0; i < clear_pipelines_.size(); ++i) {
    clear_pipelines_[i] = util::CreateComputePipeline(services_.device, clear_layout_.get(),
                                                      kResolveClearShaders[i].For(config_));
    // 32 << i names the sample size: 32 for index 0 and 64 for index 1.
    if (!CheckCreated(clear_pipelines_[i], "the {}bpp resolve EDRAM buffer clear pipeline",
                      32 << i)) {
      return false;
    }
  }
  return true;
}

// Call this only after CreateCopyPipelines: a null found earlier would be remembered for the key
// and returned from then on.
VkPipeline ResolvePasses::GetDirectResolvePipeline(const DirectResolvePipelineKey& key) {
  const auto [entry, is_new] = direct_pipelines_.try_emplace(key.Value());
  if (is_new) {
    const auto index = static_cast<size_t>(key.copy_shader);
    // The map stores a plain handle that `copy_pipelines_` still owns. A shader index past the end
    // of the array gives null, which the caller treats as having no direct pipeline.
    entry->second = index < copy_pipelines_.size() ? copy_pipelines_[index].get() : VK_NULL_HANDLE;
  }
  return entry->second;
}

void ResolvePasses::RecordCopy(const Copy& copy) {
  DeferredCommandBuffer& commands = services_.commands;
  // Asks for the buffer to be readable by compute, which makes the dispatch wait for earlier
  // writes such as a dump. It must precede SubmitBarriers below.
  edram_.UseEdramBuffer(EdramBufferUsage::kComputeRead);
  services_.bound.BindExternalComputePipeline(
      copy_pipelines_[static_cast<size_t>(copy.shader)].get());
  const std::array sets{edram_.descriptor_set(), copy.destination};
  commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, copy_layout_.get(), 0,
                                   sets.size(), sets.data());
  commands.CmdVkPushConstants(copy_layout_.get(), VK_SHADER_STAGE_COMPUTE_BIT, 0,
                              sizeof(copy.constants), &copy.constants);
  // Vulkan forbids a dispatch inside a render pass, so the pass is ended even when no barrier is
  // pending.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  commands.CmdVkDispatch(copy.group_count_x, copy.group_count_y, 1);
}

void ResolvePasses::RecordClear(const draw_util::ResolveInfo& info,
                                draw_util::ResolveEdramInfo surface, uint64_t value,
                                bool follows_clear) {
  DeferredCommandBuffer& commands = services_.commands;
  // The bool picks the pipeline: false is index 0, for 32 bits a sample, and true is index 1, for
  // 64.
  services_.bound.BindExternalComputePipeline(clear_pipelines_[surface.format_is_64bpp].get());
  commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, clear_layout_.get(), 0, 1,
                                   &edram_.descriptor_set());
  const ClearConstants constants{value, surface, info.coordinate_info};
  // Push constants outlive a change of pipeline as long as the layout is compatible, and both
  // clears share `clear_layout_`. The second one therefore pushes only its value and surface, and
  // the coordinates stay from the first.
  const uint32_t size =
      follows_clear ? offsetof(ClearConstants, coordinate_info) : sizeof(constants);
  commands.CmdVkPushConstants(clear_layout_.get(), VK_SHADER_STAGE_COMPUTE_BIT, 0, size,
                              &constants);
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  // Counted in runs of eight samples. A width of 160 pixels is 20 in eighths; with two sample
  // columns and no scale that is 40 runs, or 5 groups of 8. A partial group is rounded up. Each
  // group spans eight sample rows, so the height in eighths needs no division.
  const uint32_t runs = info.coordinate_info.width_div_8 *
                        edram::SampleColumns(surface.msaa_samples) * config_.scale_x;
  commands.CmdVkDispatch(
      DivRoundUp(runs, kClearGroupWidth),
      info.height_div_8 * edram::SampleRows(surface.msaa_samples) * config_.scale_y, 1);
}

}  // namespace qor::graphics::vulkan
