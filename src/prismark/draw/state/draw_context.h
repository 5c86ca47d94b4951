#pragma once

#include <array>
#include <span>

#include "prismark/device/render_targets.h"
#include "prismark/draw/guest_copy.h"
#include "prismark/draw/hud/scope.h"
#include "prismark/draw/memory/primitives.h"
#include "prismark/draw/pipelines/pipeline.h"
#include "prismark/draw/state/pixel_mapping.h"
#include "prismark/draw/storage/pipeline_state.h"
#include "prismark/draw/vertex_constants.h"

namespace prismark {

// The host targets of the guest's surfaces: four of colour, then depth. Null where there is none.
using SurfaceTargets = std::array<HostTarget*, gfx::kMaxRenderTargets + 1>;

// What is known of one draw. Each step of the draw path adds to it, in the order of the fields.
struct DrawContext {
  const qor::graphics::RegisterFile& regs;
  const SurfaceTargets& surfaces;
  std::span<const GuestCopy> copies;
  // As the game set it; the registers say one sample.
  qor::graphics::xenos::MsaaSamples guest_samples{};

  bool polygonal = false;
  qor::graphics::SpirvShader* vertex_shader = nullptr;
  qor::graphics::SpirvShader* pixel_shader = nullptr;
  qor::graphics::reg::RB_DEPTHCONTROL depth_control;
  uint32_t interpolator_mask = 0;
  uint32_t param_gen_interpolator = qor::graphics::Shader::kNoParamGenInterpolator;

  Primitives::ProcessingResult primitives;
  uint64_t vertex_modification = 0;
  uint64_t pixel_modification = 0;
  double waited_ms = 0;

  // The targets in use; the reference is the first of them.
  uint32_t color_mask = 0;
  std::array<HostTarget*, gfx::kMaxRenderTargets> colors{};
  HostTarget* depth = nullptr;
  const HostTarget* reference = nullptr;
  bool main_size = false;

  bool coverage_as_blend = false;
  PipelineState state;
  Pipeline* pipeline = nullptr;

  qor::graphics::draw_util::ViewportInfo viewport;
  qor::graphics::draw_util::Scissor scissor;
  // In words; 0 without vertex data.
  uint32_t first_vertex_address = 0;
  // Empty unless something wants to look at them.
  VertexConstants constants;

  HostArea area;
  HostGeometry geometry;

  ShaderPair hashes() const {
    return {vertex_shader->ucode_data_hash(), pixel_shader ? pixel_shader->ucode_data_hash() : 0};
  }
  bool uses_param_gen() const {
    return param_gen_interpolator < qor::graphics::xenos::kMaxInterpolators;
  }
  // As the guest asked.
  uint32_t vertex_count() const {
    return regs.Get<qor::graphics::reg::VGT_DRAW_INITIATOR>().num_indices;
  }
  // Once the host shaders are there.
  uint32_t texture_mask() const {
    return vertex_shader->used_texture_mask() |
           (pixel_shader ? pixel_shader->used_texture_mask() : 0);
  }
  // Opaque geometry of a 3D view, as far as a draw tells.
  bool writes_main_depth() const { return main_size && state.depth_write; }
};

// Calls `visit` with the number of each set bit of a bitmap, in ascending order.
template <typename Word, size_t kWords, typename Visitor>
void ForEachSetBit(const std::array<Word, kWords>& bitmap, Visitor visit) {
  for (uint32_t word = 0; word < kWords; ++word) {
    for (const uint32_t bit : qor::SetBits(bitmap[word]))
      visit(8 * uint32_t{sizeof(Word)} * word + bit);
  }
}

}  // namespace prismark
