#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "prismark/gfx/pipeline_state.h"

namespace prismark {

namespace gfx {
class Shader;
}

// The key of a host pipeline, compared and hashed as bytes. Stored pipelines hold these very
// bytes, so no field may move and no number may change; for the same reason switches are bytes.
struct PipelineState {
  // A comparison function or a stencil operation: the guest's value plus one, or 0 where unused.
  using Code = uint8_t;

  template <typename Enum>
  static constexpr Code Encode(Enum value) {
    return static_cast<Code>(value) + 1;
  }
  template <typename Enum>
  static constexpr Enum Decode(Code code) {
    return static_cast<Enum>(code - 1);
  }

  struct StencilFace {
    Code fail = 0;
    Code depth_fail = 0;
    Code pass = 0;
    Code function = 0;
  };

  // Factors and operations are 0 while blending is off.
  struct Blend {
    uint8_t enable = 0;
    gfx::BlendFactor src_color{};
    gfx::BlendFactor dst_color{};
    gfx::BlendOp color_op{};
    gfx::BlendFactor src_alpha{};
    gfx::BlendFactor dst_alpha{};
    gfx::BlendOp alpha_op{};
    uint8_t write_mask = 0;
  };

  // Null in a file.
  gfx::Shader* vertex_shader = nullptr;
  gfx::Shader* pixel_shader = nullptr;

  std::array<gfx::Format, gfx::kMaxRenderTargets> color_formats{};
  gfx::Format depth_format{};
  uint8_t color_count = 0;
  uint8_t samples = 0;

  gfx::Topology topology{};
  gfx::CullMode cull{};
  uint8_t front_counter_clockwise = 0;
  uint8_t wireframe = 0;
  uint8_t depth_clip = 0;

  uint8_t depth_test = 0;
  uint8_t depth_write = 0;
  Code depth_function = 0;
  uint8_t stencil_test = 0;
  uint8_t stencil_read_mask = 0;
  uint8_t stencil_write_mask = 0;
  StencilFace front;
  StencilFace back;
  std::array<uint8_t, 5> unused0{};

  int32_t depth_bias = 0;
  float slope_scaled_depth_bias = 0;
  std::array<Blend, gfx::kMaxRenderTargets> blend{};
  std::array<uint8_t, 4> unused1{};

  bool operator==(const PipelineState& other) const {
    return std::memcmp(this, &other, sizeof(*this)) == 0;
  }
};
static_assert(offsetof(PipelineState, front) == 39 && offsetof(PipelineState, blend) == 60);
static_assert(sizeof(PipelineState) == 96);

struct PipelineStateHash {
  size_t operator()(const PipelineState& state) const;
};

}  // namespace prismark
