#pragma once

#include <array>
#include <cstdint>

#include "prismark/gfx/format.h"

// The fixed-function state of a graphics pipeline. The enumerators' values are kept in stored
// pipelines and never change.
namespace prismark::gfx {

constexpr uint32_t kMaxRenderTargets = 4;

// Strips always restart at the all-ones index.
enum class Topology : uint8_t { kPointList, kLineList, kLineStrip, kTriangleList, kTriangleStrip };

enum class CullMode : uint8_t { kNone, kFront, kBack };

enum class CompareFunction : uint8_t {
  kNever,
  kLess,
  kEqual,
  kLessEqual,
  kGreater,
  kNotEqual,
  kGreaterEqual,
  kAlways,
};

enum class StencilOp : uint8_t {
  kKeep,
  kZero,
  kReplace,
  kIncrementClamp,
  kDecrementClamp,
  kInvert,
  kIncrementWrap,
  kDecrementWrap,
};

enum class BlendFactor : uint8_t {
  kZero,
  kOne,
  kSrcColor,
  kOneMinusSrcColor,
  kDstColor,
  kOneMinusDstColor,
  kSrcAlpha,
  kOneMinusSrcAlpha,
  kDstAlpha,
  kOneMinusDstAlpha,
  kConstantColor,
  kOneMinusConstantColor,
  kConstantAlpha,
  kOneMinusConstantAlpha,
  kSrcAlphaSaturate,
};

enum class BlendOp : uint8_t { kAdd, kSubtract, kReverseSubtract, kMin, kMax };

// Write masks: bit 0 is red, bit 3 alpha.
constexpr uint8_t kWriteRgb = 0x7;
constexpr uint8_t kWriteAll = 0xF;

struct BlendState {
  bool enable = false;
  BlendFactor src_color = BlendFactor::kOne;
  BlendFactor dst_color = BlendFactor::kZero;
  BlendOp color_op = BlendOp::kAdd;
  BlendFactor src_alpha = BlendFactor::kOne;
  BlendFactor dst_alpha = BlendFactor::kZero;
  BlendOp alpha_op = BlendOp::kAdd;
  uint8_t write_mask = kWriteAll;
};

struct StencilFace {
  StencilOp fail = StencilOp::kKeep;
  StencilOp depth_fail = StencilOp::kKeep;
  StencilOp pass = StencilOp::kKeep;
  CompareFunction function = CompareFunction::kAlways;
};

struct DepthStencilState {
  bool depth_test = false;
  bool depth_write = false;  // Only with the test on.
  CompareFunction depth_function = CompareFunction::kAlways;
  bool stencil_test = false;
  uint8_t stencil_read_mask = 0xFF;
  uint8_t stencil_write_mask = 0xFF;
  StencilFace front{};
  StencilFace back{};
};

struct RasterState {
  CullMode cull = CullMode::kNone;
  bool front_counter_clockwise = false;  // As seen in the picture.
  bool wireframe = false;
  bool depth_clip = true;  // Off: depth is clamped instead.
  bool scissor_test = false;
  int32_t depth_bias = 0;
  float slope_scaled_depth_bias = 0;
};

// `kUnknown` marks a slot that is not used.
struct TargetFormats {
  std::array<Format, kMaxRenderTargets> color{};
  Format depth = Format::kUnknown;
  uint16_t samples = 1;

  bool operator==(const TargetFormats&) const = default;
};

// Attributes take the locations 0, 1, ... and follow each other in the one vertex buffer.
enum class VertexAttribute : uint8_t { kFloat2, kFloat3, kFloat4, kUnorm8x4 };

}  // namespace prismark::gfx
