#pragma once

#include "prismark/draw/shaders/spirv_words.h"

namespace prismark::spirv {

// Derives from a translated vertex shader one that runs it twice: with the float constants of the
// new block "YuFloatConstantsPrevious", then with its own. Both clip positions go to two further
// outputs. Empty when the module is older than SPIR-V 1.4, uses one of the locations, or does
// anything with its float constants but load them.
Words MakeMotionVertexShader(std::span<const uint32_t> module, uint32_t previous_location,
                             uint32_t current_location);

}  // namespace prismark::spirv
