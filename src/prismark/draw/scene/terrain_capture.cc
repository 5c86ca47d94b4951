/*
 * Recognises terrain draws by the texture that their vertex shader reads and notes their state in
 * the frame's record. Each match is counted, in total and by viewport depth range. The full state
 * is copied from one match after another until one has a real heightmap view; later matches only
 * add to the counts.
 */
#include "prismark/draw/scene/terrain_capture.h"

#include <bit>

#include "qor/logging/log.h"
#include "qor/logging/log_limit.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using Fetch = xenos::yu_gpu_texture_fetch_t;

constexpr uint32_t kNarrowestHeightmap = 1024;
constexpr uint32_t kCameraConstant = 12;

// One fetch constant can have several bindings. The last one of at most two dimensions wins, and
// the first binding is the fallback. The list must not be empty; the caller's test of the texture
// mask comes first for that reason.
Textures::TextureBinding HeightmapBinding(const qor::graphics::SpirvShader& shader) {
  Textures::TextureBinding chosen = shader.host_texture_bindings().front();
  for (const Textures::TextureBinding binding : shader.host_texture_bindings()) {
    if (binding.dimension <= xenos::FetchOpDimension::k2D) chosen = binding;
  }
  return chosen;
}

// The fetch constant holds the width less one: 1023 stands for 1024 texels, just enough for
// IsHeightmap.
uint32_t WidthOf(const Fetch& fetch) { return fetch.size_2d().width + 1; }

bool IsHeightmap(const Fetch& fetch) {
  return fetch.type == xenos::FetchConstantType::kTexture &&
         (fetch.format == xenos::TextureFormat::k_16 ||
          fetch.format == xenos::TextureFormat::k_16_FLOAT) &&
         fetch.dimension == xenos::DataDimension::k2DOrStacked &&
         WidthOf(fetch) >= kNarrowestHeightmap;
}

TerrainFrame::View ViewOf(const DrawContext& draw) {
  return {
      draw.regs.Get<std::array<Float4, 4>>(qor::graphics::regno::FloatConstant(kCameraConstant)),
      draw.viewport.ndc_scale, draw.viewport.ndc_offset, draw.area.viewport, draw.area.scissor};
}

void CountInPartition(const DrawContext& draw, TerrainFrame& frame) {
  for (TerrainFrame::Partition& partition :
       std::span(frame.partitions).first(frame.partition_count)) {
    // The depth ranges must match exactly to share a partition.
    if (partition.view.viewport.min_depth == draw.area.viewport.min_depth &&
        partition.view.viewport.max_depth == draw.area.viewport.max_depth) {
      ++partition.draws;
      return;
    }
  }
  // Once all partitions are taken, a draw with yet another depth range counts in terrain_draws
  // alone.
  if (frame.partition_count < frame.partitions.size()) {
    frame.partitions[frame.partition_count++] = {ViewOf(draw), 1};
  }
}

void Capture(const DrawContext& draw, const Fetch& fetch, gfx::TextureView* heightmap,
             TerrainFrame& frame) {
  // Without a heightmap this stays false, so the next terrain draw overwrites all of these fields
  // and tries again.
  frame.captured = heightmap != nullptr;
  frame.view = ViewOf(draw);
  frame.c20 = draw.regs.GetFloatConstant(20);
  frame.c21 = draw.regs.GetFloatConstant(21);
  frame.c22 = draw.regs.GetFloatConstant(22);
  frame.depth_function = PipelineState::Decode<gfx::CompareFunction>(draw.state.depth_function);
  frame.depth_clip = draw.state.depth_clip;
  frame.heightmap = heightmap;
  frame.heightmap_width = WidthOf(fetch);
  frame.heightmap_unorm16 = fetch.format == xenos::TextureFormat::k_16;
  frame.vertex_hash = draw.hashes().vertex;
}

}  // namespace

void CaptureTerrain(const DrawContext& draw, Textures& textures, TerrainFrame& frame) {
  // Exactly one fetch constant may be in use; shaders that sample none or several stop here.
  if (!std::has_single_bit(draw.vertex_shader->used_texture_mask())) return;
  Textures::TextureBinding binding = HeightmapBinding(*draw.vertex_shader);
  const Fetch fetch = draw.regs.GetTextureFetch(binding.fetch_constant);
  if (!IsHeightmap(fetch)) return;
  ++frame.terrain_draws;
  CountInPartition(draw, frame);
  if (frame.captured) return;

  // Shaders declare both views of a texture, and read the one that its fetch constant names.
  binding.is_signed = fetch.sign_x == xenos::TextureSign::kSigned;
  gfx::TextureView* view = textures.View(binding);
  // A placeholder is no heightmap, so it is passed on as null and the capture stays open.
  Capture(draw, fetch, textures.IsPlaceholder(view) ? nullptr : view, frame);
  static qor::LogLimit lines(3);
  if (lines.Take()) {
    QOR_LOG_INFO(
        "[prismark] grass prototype: terrain draw VS {:016X}, heightmap fetch {} ({} texels, view "
        "{})",
        frame.vertex_hash, uint32_t{binding.fetch_constant}, frame.heightmap_width,
        frame.captured ? "found" : "missing");
  }
}

}  // namespace prismark
