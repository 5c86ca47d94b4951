#pragma once

// The treatment of exported colours that host render targets and the interlock have in common.

#include <cstdint>
#include <functional>

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Both tests look at the alpha of colour target 0, before its exponent bias.
Value IsAlphaTestOn(const Context& ctx);
Value PassesAlphaTest(const Context& ctx);

// The bits that stand for one guest sample in a mask.
using SampleBits = std::function<uint32_t(uint32_t sample_count, uint32_t guest_sample)>;

Value IsAlphaToCoverageOn(const Context& ctx);
// The mask of the samples whose dithered threshold the alpha reaches.
Value GetAlphaCoverage(const Context& ctx, const SampleBits& sample_bits);

// A target's colour with its exponent bias and, where the draw asks for it, its range clamp.
Value LoadBiasedColor(const Context& ctx, uint32_t target);

}  // namespace qor::graphics::spirv
