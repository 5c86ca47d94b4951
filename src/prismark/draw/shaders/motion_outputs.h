#pragma once

#include <compare>
#include <optional>

#include "prismark/draw/shaders/spirv_words.h"

namespace prismark::spirv {

// The locations of a motion vertex shader's two clip positions, which the motion pixel shader
// reads: the one with the previous frame's constants and the one with the current constants.
struct MotionOutputs {
  uint32_t previous = 0;
  uint32_t current = 0;

  auto operator<=>(const MotionOutputs&) const = default;
};

// What the device lets pass from the vertex stage to the fragment stage, in 32-bit components.
struct InterfaceLimits {
  uint32_t vertex_output_components = 0;
  uint32_t fragment_input_components = 0;
};

// Puts the two vec4 outputs in the locations right after the vertex shader's own outputs. Empty
// when they, the outputs before them and the built-in outputs do not fit the limits, or when the
// shader has an output whose locations are not known.
std::optional<MotionOutputs> PlaceMotionOutputs(std::span<const uint32_t> module,
                                                const InterfaceLimits& limits);

}  // namespace prismark::spirv
