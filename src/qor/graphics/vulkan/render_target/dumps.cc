/*
 * Records the compute dispatches that copy rectangles of host render targets into the EDRAM
 * buffer. Dump first puts the buffer and all the sources into the right state, then sorts the
 * rectangles so that those sharing a pipeline and a target follow each other. BindSource runs when
 * the target changes, and Dispatch runs for each block of tiles in a rectangle. Pipelines are
 * built on first use, and bound_ remembers what the current call has sent so that repeated
 * bindings and constants are left out.
 */
#include "qor/graphics/vulkan/render_target/dumps.h"

#include <algorithm>
#include <tuple>

#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/vulkan/render_target/creation.h"
#include "qor/graphics/vulkan/render_target/render_target.h"

namespace qor::graphics::vulkan {
namespace {

// Keeps the rectangles of one pipeline together, and within those the rectangles of one target.
auto GetDumpOrder(const RenderTargetDumps::Rectangle& rectangle) {
  const RenderTargetKey key = rectangle.render_target->key();
  return std::tuple(ToWord(DumpPipelineKey::For(key)), ToWord(key), rectangle.row_first,
                    rectangle.row_first_start);
}

}  // namespace

bool RenderTargetDumps::Initialize(const RenderTargetDescriptors& descriptors) {
  for (const bool is_depth : {false, true}) {
    // Set 0 is the EDRAM buffer and set 1 the target, as the shader declares them. The constants
    // are two words, DumpPitches at byte 0 and DumpOffsets at byte 4.
    layouts_[is_depth] = CreateComputeLayout(
        services_.device,
        {descriptors.storage_buffer_layout(), descriptors.target_layout(is_depth)},
        sizeof(DumpPitches) + sizeof(DumpOffsets));
    if (!CheckCreated(layouts_[is_depth], "the {} render target dumping pipeline layout",
                      is_depth ? "depth" : "color")) {
      return false;
    }
  }
  return true;
}

VkPipeline RenderTargetDumps::GetDumpPipeline(DumpPipelineKey key) {
  // A failed pipeline stays in the map as an empty entry, so later calls return null without
  // another attempt or message.
  const auto [entry, is_new] = pipelines_.try_emplace(ToWord(key));
  if (is_new) {
    entry->second = util::CreateComputePipeline(services_.device, layouts_[key.is_depth].get(),
                                                BuildDumpShader(config_, key));
    CheckCreated(entry->second,
                 "a render target dumping pipeline for {}-sample render targets with format {}",
                 1u << static_cast<uint32_t>(key.msaa_samples), key.target().GetFormatName());
  }
  return entry->second.get();
}

bool RenderTargetDumps::Dump(std::span<Rectangle> rectangles, uint32_t base_tiles,
                             uint32_t row_length_used, uint32_t pitch_tiles) {
  if (rectangles.empty()) return true;
  // Does nothing if the buffer is already in compute write usage, which is why the commit below is
  // needed between two dumps in a row.
  edram_.UseEdramBuffer(EdramBufferUsage::kComputeWrite);
  // An earlier dump whose copy never ran has no barrier behind it.
  edram_.CommitEdramBufferShaderWrites(EdramBufferModificationStatus::kViaUnordered);
  for (const Rectangle& rectangle : rectangles) {
    VulkanRenderTarget::From(rectangle.render_target)
        .UseAsSource(services_.barriers, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
  }
  // The barriers of all sources go out together before the first dispatch. The render pass has to
  // end because Vulkan does not allow dispatches inside one.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  std::ranges::sort(rectangles, {}, GetDumpOrder);

  bool is_complete = true;
  // Other work may have been recorded since the last call, so nothing is assumed to be still
  // bound.
  bound_ = {};
  const RenderTargetCache::RenderTarget* bound = nullptr;
  for (const Rectangle& rectangle : rectangles) {
    // BindSource fails before it binds anything, so `bound` and the recorded state still describe
    // the last target that succeeded.
    if (rectangle.render_target != bound && !BindSource(rectangle.render_target, pitch_tiles)) {
      is_complete = false;
      continue;
    }
    bound = rectangle.render_target;
    std::array<Rectangle::Dispatch, Rectangle::kMaxDispatches> dispatches;
    const uint32_t count = rectangle.GetDispatches(pitch_tiles, row_length_used, dispatches);
    for (uint32_t i = 0; i < count; ++i) Dispatch(bound->key(), base_tiles, dispatches[i]);
  }
  // Marked even when a rectangle was skipped, since the others may have written.
  edram_.MarkEdramBufferModified();
  return is_complete;
}

bool RenderTargetDumps::BindSource(RenderTargetCache::RenderTarget* source, uint32_t pitch_tiles) {
  const RenderTargetKey key = source->key();
  const VkPipeline pipeline = GetDumpPipeline(DumpPipelineKey::For(key));
  if (!pipeline) return false;
  services_.bound.BindExternalComputePipeline(pipeline);

  const VkPipelineLayout layout = layouts_[key.is_depth].get();
  const std::array sets{edram_.descriptor_set(), VulkanRenderTarget::From(source).descriptor_set()};
  // Set 0 stays valid when the layout changes between colour and depth, because both agree on it.
  // The first target binds sets 0 and 1, and each later one in the call only set 1.
  const uint32_t first = bound_.has_edram_set ? 1 : 0;
  services_.commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, layout, first,
                                             sets.size() - first, sets.data() + first);
  bound_.has_edram_set = true;
  PushConstant(layout, bound_.pitches, 0, ToWord(DumpPitches{pitch_tiles, key.GetPitchTiles()}));
  return true;
}

void RenderTargetDumps::Dispatch(RenderTargetKey source, uint32_t base_tiles,
                                 const Rectangle::Dispatch& tiles) {
  // The sum may pass the end of EDRAM, so it is wrapped before it goes into its 12-bit field.
  const DumpOffsets offsets{edram::WrapTile(base_tiles + tiles.offset), source.base_tiles};
  PushConstant(layouts_[source.is_depth].get(), bound_.offsets, sizeof(DumpPitches),
               ToWord(offsets));
  // At one sample per pixel the width in pixels is the width in samples, which is what invocations
  // count. If that width is 80, three tiles at a horizontal scale of 2 take 3 * 80 * 2 / 8 = 60
  // groups across.
  const uint32_t tile_width = edram::TileWidthPixels(xenos::MsaaSamples::k1X, source.Is64bpp());
  services_.commands.CmdVkDispatch(
      tiles.width_tiles * tile_width * config_.scale_x / kDumpGroupWidth,
      tiles.height_tiles * xenos::kEdramTileHeightSamples * config_.scale_y / kDumpGroupHeight, 1);
}

void RenderTargetDumps::PushConstant(VkPipelineLayout layout, std::optional<uint32_t>& pushed,
                                     uint32_t offset, uint32_t value) {
  // An empty optional equals no value, so the first push of a call is always sent, even when the
  // value is 0.
  if (pushed == value) return;
  pushed = value;
  services_.commands.CmdVkPushConstants(layout, VK_SHADER_STAGE_COMPUTE_BIT, offset, sizeof(value),
                                        &value);
}

}  // namespace qor::graphics::vulkan
