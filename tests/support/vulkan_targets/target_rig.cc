/*
 * Drives the render target cache through guest registers on a Vulkan device and brings its pixels
 * back to the test. Bind sets up the targets and updates the cache, and Paint draws into what that
 * update bound. The results come out as EDRAM words or, after Resolve, as bytes of shared memory.
 * Reads and writes share one mapped staging buffer, so each ends in Finish before the buffer is
 * used again.
 */
#include "tests/support/vulkan_targets/target_rig.h"

#include <cstring>
#include <utility>

#include "qor/graphics/draw/edram_geometry.h"
#include "qor/logging/log.h"
#include "tests/support/vulkan_targets/shaders.h"

namespace test {

using namespace qor::graphics;
using namespace qor::graphics::vulkan;

namespace {

// 4 MiB, the most that one read or write can carry. At a scale of 1x1 a tile is 80 * 16 words or
// 5120 bytes, so 819 tiles fit; at 2x2 only 204 do.
constexpr VkDeviceSize kStagingSize = 4 << 20;

// Makes a pipeline that fits the render pass of the cache's last update, so that update must have
// succeeded. The shader modules may go at the end, as a finished pipeline no longer needs them.
Unique<VkPipeline> CreatePainter(const Services& services, VulkanRenderTargetCache& cache,
                                 VkPipelineLayout layout, bool where_depth_is_equal) {
  const RenderPassKey key = cache.last_update_render_pass_key();
  const auto vertex = util::CreateShaderModule(services.device, paint_vert);
  // A pass without colour gets no colour output.
  const auto fragment = util::CreateShaderModule(
      services.device, key.GetColorAttachmentCount() != 0 ? paint_frag : paint_depth_frag);
  const VkPipelineShaderStageCreateInfo stages[] = {
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT,
       vertex.get(), "main"},
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0,
       VK_SHADER_STAGE_FRAGMENT_BIT, fragment.get(), "main"}};
  // Empty, since the draw reads no vertex buffer.
  const VkPipelineVertexInputStateCreateInfo input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  const VkPipelineInputAssemblyStateCreateInfo assembly{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};
  const VkPipelineViewportStateCreateInfo viewport{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
      .viewportCount = 1,
      .scissorCount = 1};
  const VkPipelineRasterizationStateCreateInfo rasterization{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO, .lineWidth = 1};
  // Sample shading at the full rate runs the fragment shader for each sample, so that the samples
  // of one pixel can get different values.
  const VkPipelineMultisampleStateCreateInfo multisample{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = cache.config().GetSampleCount(key),
      .sampleShadingEnable = VK_TRUE,
      .minSampleShading = 1};
  // Vulkan writes depth only while the depth test is on, so painting depth takes an enabled test
  // that always passes. The equal form leaves the depth as it is and draws only where it matches.
  const VkPipelineDepthStencilStateCreateInfo depth{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO,
      .depthTestEnable = key.depth_used,
      .depthWriteEnable = !where_depth_is_equal,
      .depthCompareOp = where_depth_is_equal ? VK_COMPARE_OP_EQUAL : VK_COMPARE_OP_ALWAYS};
  // One element is enough because Bind enables no colour target but the first.
  const VkPipelineColorBlendAttachmentState color{.colorWriteMask = 0xF};
  const VkPipelineColorBlendStateCreateInfo blend{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
      .attachmentCount = key.GetColorAttachmentCount(),
      .pAttachments = &color};
  const VkDynamicState states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  const VkPipelineDynamicStateCreateInfo dynamic{
      VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO, nullptr, 0, 2, states};
  const VkFormat color_format = cache.config().GetColorVulkanFormat(key.GetColorFormat(0));
  const VkFormat depth_format =
      key.depth_used ? cache.config().GetDepthVulkanFormat(key.depth_format) : VK_FORMAT_UNDEFINED;
  const VkPipelineRenderingCreateInfo rendering{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO,
      .colorAttachmentCount = key.GetColorAttachmentCount(),
      .pColorAttachmentFormats = &color_format,
      .depthAttachmentFormat = depth_format,
      .stencilAttachmentFormat = depth_format};
  // With dynamic rendering the chained formats describe the attachments; otherwise the cache's
  // render pass does.
  return Create(services.device,
                VkGraphicsPipelineCreateInfo{
                    .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                    .pNext = services.uses_dynamic_rendering ? &rendering : nullptr,
                    .stageCount = 2,
                    .pStages = stages,
                    .pVertexInputState = &input,
                    .pInputAssemblyState = &assembly,
                    .pViewportState = &viewport,
                    .pRasterizationState = &rasterization,
                    .pMultisampleState = &multisample,
                    .pDepthStencilState = &depth,
                    .pColorBlendState = &blend,
                    .pDynamicState = &dynamic,
                    .layout = layout,
                    .renderPass = cache.GetLastUpdateRenderingAttachments().render_pass});
}

}  // namespace

void HideUnormDepth(qor::ui::vulkan::VulkanInstance& instance) {
  // Static because a lambda that becomes a plain function pointer cannot capture. Wrap an instance
  // only once: a second time would store the wrapper here, and it would then call itself.
  static PFN_vkGetPhysicalDeviceFormatProperties real;
  real = std::exchange(instance.functions().vkGetPhysicalDeviceFormatProperties,
                       [](VkPhysicalDevice device, VkFormat format, VkFormatProperties* result) {
                         real(device, format, result);
                         // Without any feature bits the format reads as unsupported, while the
                         // other formats keep the device's real answer.
                         if (format == VK_FORMAT_D24_UNORM_S8_UINT) *result = {};
                       });
}

// The fourth field tells depth from colour, 0 here and 1 in the constructor below, and decides how
// the format's number in the last field is read.
EdramView::EdramView(Color format, Samples samples, uint32_t base_tiles,
                     uint32_t pitch_tiles_at_32bpp)
    : key{base_tiles, pitch_tiles_at_32bpp, samples, 0, static_cast<uint32_t>(format)} {}

EdramView::EdramView(Depth format, Samples samples, uint32_t base_tiles, uint32_t pitch_tiles)
    : key{base_tiles, pitch_tiles, samples, 1, static_cast<uint32_t>(format)} {}

// The cache is built on the registers, memory and services of `base`, which must therefore exist
// first. A failed allocation of the staging buffer throws from value().
TargetRig::TargetRig(const VulkanDevice& device, VkExtent2D scale)
    : scale(scale),
      tile_words(80 * 16 * scale.width * scale.height),
      base(device, scale),
      cache(base.guest.regs, *base.guest.memory, scale.width, scale.height, base.services),
      staging_(util::CreateDedicatedAllocationBuffer(
                   device, kStagingSize,
                   VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                   util::MemoryPurpose::kReadback)
                   .value()) {
  if (!cache.Initialize(/*shared_memory_binding_count=*/4)) qor::FatalError("no render targets");
  // Too large a draw for its vertices to be looked at, so that it reaches down to the scissor.
  regs().Set(reg::VGT_DRAW_INITIATOR{.source_select = xenos::SourceSelect::kAutoIndex,
                                     .num_indices = 3000});
}

// Recorded work may still refer to the cache and the buffers, so it is finished before the members
// go.
TargetRig::~TargetRig() { Finish(); }

// The cache closes its side before the frame is ended, and hears of the completion only after
// FinishFrame has returned.
void TargetRig::Finish() {
  cache.EndSubmission();
  base.FinishFrame();
  cache.CompletedSubmissionUpdated();
}

void TargetRig::Select(const EdramView& view) {
  const RenderTargetKey key = view.key;
  // The key counts the pitch in tiles and the surface wants pixels, so the tile's width at this
  // sample count converts it: 10 tiles of 80 pixels make 800.
  base.guest.SetSurface(key.pitch_tiles_at_32bpp * edram::TileWidthPixels(key.msaa_samples, false),
                        key.msaa_samples);
  if (key.is_depth) {
    regs().Set(
        reg::RB_DEPTH_INFO{.depth_base = key.base_tiles, .depth_format = key.GetDepthFormat()});
  } else {
    regs().Set(
        reg::RB_COLOR_INFO{.color_base = key.base_tiles, .color_format = key.GetColorFormat()});
  }
}

// Each view overwrites the surface set by the one before it, so views bound together must agree in
// pitch and sample count, with at most one colour and one depth view. Paint may follow only if
// this returns true.
bool TargetRig::Bind(std::initializer_list<EdramView> views, uint32_t tile_rows) {
  reg::RB_DEPTHCONTROL depth_control;
  uint32_t color_mask = 0;
  for (const EdramView& view : views) {
    Select(view);
    depth_control.z_enable |= view.key.is_depth;
    color_mask |= view.key.is_depth ? 0 : 0xF;
    bound_height_ = tile_rows * edram::TileHeightPixels(view.key.msaa_samples);
  }
  // Only the height is meant to limit the draw: 3 rows of tiles 16 pixels high give 48. The width
  // is left wide open.
  base.guest.SetScissor(8192, bound_height_);
  return cache.Update(true, depth_control, color_mask, shader_);
}

void TargetRig::Paint(bool where_depth_is_equal) {
  Services& services = base.services;
  auto layout = CreatePipelineLayout(services.device, {});
  auto pipeline = CreatePainter(services, cache, layout.get(), where_depth_is_equal);
  const PassTarget& pass = cache.GetLastUpdateRenderingAttachments();
  // The guest's height becomes the host's: 48 rows at a vertical scale of 2 are 96.
  const uint32_t height = bound_height_ * scale.height;
  services.barriers.SubmitBarriersAndEnterRenderTargetCacheRenderPass(pass);
  services.bound.BindExternalGraphicsPipeline(pipeline.get());
  services.bound.SetViewport({0, 0, float(pass.width), float(height), 0, 1});
  services.bound.SetScissor({{0, 0}, {pass.width, height}});
  services.commands.CmdVkDraw(3, 1, 0, 0);
  // The recorded draw still uses both objects, so they are handed over to live until the
  // submission is done with them.
  services.submissions.Retire(std::pair(std::move(layout), std::move(pipeline)));
}

// Gives each place its own word. With x and y below 4096 and the sample below 256 the fields do
// not overlap: x 2, y 1, sample 0 gives 4099 with the added 1. Multiplying by an odd number and
// folding in the high bits can both be undone, so different inputs stay different. The added 1
// keeps the first place from being zero.
uint32_t TargetRig::PaintedWord(uint32_t x, uint32_t y, uint32_t host_sample) {
  const uint32_t word = (x + (y << 12) + (host_sample << 24) + 1) * 0x9E3779B1;
  return (word ^ (word >> 15)) * 0x85EBCA77;
}

std::vector<VkBufferCopy> TargetRig::GetTileCopies(uint32_t first_tile, uint32_t tile_count,
                                                   bool to_edram) const {
  const VkDeviceSize size = tile_words * sizeof(uint32_t);
  std::vector<VkBufferCopy> copies;
  for (uint32_t i = 0; i < tile_count; ++i) {
    // One copy for each tile, as a range may wrap around the end of EDRAM while the staging side
    // stays packed from 0. At 1x1, tiles 7 and 8 are read from 35840 and 40960 into 0 and 5120.
    copies.push_back({edram::WrapTile(first_tile + i) * size, i * size, size});
    if (to_edram) std::swap(copies.back().srcOffset, copies.back().dstOffset);
  }
  return copies;
}

void TargetRig::CopyToStaging(VkBuffer source, std::span<const VkBufferCopy> copies) {
  Services& services = base.services;
  // Brings the barriers that the caller has queued ahead of the copy that depends on them.
  services.barriers.SubmitBarriers(true);
  services.commands.CmdVkCopyBuffer(source, staging_.buffer.get(), copies.size(), copies.data());
  // Makes the copied bytes available to the host, which reads them through the mapping.
  services.barriers.PushBufferMemoryBarrier(staging_.buffer.get(), 0, VK_WHOLE_SIZE, kTransferWrite,
                                            kHostRead);
  services.barriers.SubmitBarriers(true);
  Finish();
  // Has to follow Finish: memory that is not coherent could otherwise still show the host old
  // bytes.
  util::InvalidateMappedMemoryRange(services.device, staging_);
}

std::vector<uint32_t> TargetRig::Dump(uint32_t first_tile, uint32_t tile_count) {
  // What an earlier dump left must not pass for this one's.
  WriteEdram(first_tile, std::vector<uint32_t>(tile_count * tile_words, 0xDEADBEEF));
  // Rows of another length than any target's.
  constexpr uint32_t kPitch = 5;
  // The rows are rounded up, so 12 tiles are dumped as 3 rows of 5 and the 3 tiles beyond are not
  // read back. Empty when the cache reports failure.
  if (!cache.DumpRenderTargets(first_tile, kPitch, qor::DivRoundUp(tile_count, kPitch), kPitch)) {
    return {};
  }
  return ReadEdram(first_tile, tile_count);
}

std::vector<uint32_t> TargetRig::ReadEdram(uint32_t first_tile, uint32_t tile_count) {
  cache.UseEdramBuffer(EdramBufferUsage::kTransferRead);
  CopyToStaging(cache.edram_buffer(), GetTileCopies(first_tile, tile_count, false));
  const auto* words = reinterpret_cast<const uint32_t*>(staging_.mapping);
  // A copy, because the next read or write reuses the mapping.
  return {words, words + tile_count * tile_words};
}

// Takes whole tiles: the division below drops a remainder, which then reaches the staging buffer
// but not EDRAM.
void TargetRig::WriteEdram(uint32_t first_tile, std::span<const uint32_t> words) {
  Services& services = base.services;
  std::memcpy(staging_.mapping, words.data(), words.size_bytes());
  // Needed for memory that is not coherent. The submission itself then makes the host's writes
  // visible to the device.
  util::FlushMappedMemoryRange(services.device, staging_);
  cache.UseEdramBuffer(EdramBufferUsage::kTransferWrite);
  services.barriers.SubmitBarriers(true);
  const auto copies = GetTileCopies(first_tile, words.size() / tile_words, true);
  services.commands.CmdVkCopyBuffer(staging_.buffer.get(), cache.edram_buffer(), copies.size(),
                                    copies.data());
  Finish();
}

bool TargetRig::Resolve(Rectangle rectangle, reg::RB_COPY_CONTROL control) {
  // Replaces the scissor that Bind left, which would otherwise cut the rectangle off at the bound
  // height.
  base.guest.SetScissor(8192, 8192);
  base.guest.SetRectangle(rectangle.left, rectangle.top, rectangle.right, rectangle.bottom);
  regs().Set(control);
  return cache.Resolve(*base.guest.memory, base.shared_memory, *base.textures, written_address,
                       written_length);
}

std::vector<uint8_t> TargetRig::ReadSharedMemory(uint32_t address, uint32_t size) {
  // Requested before the buffer becomes a copy source, so that any upload it calls for comes ahead
  // of the read.
  base.shared_memory.RequestRange(address, size);
  base.shared_memory.Use(VulkanSharedMemory::Usage::kSourceRead);
  const VkBufferCopy copy{address, 0, size};
  CopyToStaging(base.shared_memory.buffer(), {&copy, 1});
  return {staging_.mapping, staging_.mapping + size};
}

}  // namespace test
