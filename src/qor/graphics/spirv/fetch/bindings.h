#pragma once

// Each distinct image view and sampler state of a shader gets one variable, declared when it is
// first asked for. Both functions give an index into the context's list of their kind.

#include <cstddef>
#include <cstdint>

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// 1D textures are bound as 2D, and 2D textures as arrays.
size_t FindOrAddTextureBinding(Context& ctx, uint32_t fetch_constant,
                               xenos::FetchOpDimension dimension, bool is_signed);

size_t FindOrAddSamplerBinding(Context& ctx, uint32_t fetch_constant,
                               xenos::TextureFilter mag_filter, xenos::TextureFilter min_filter,
                               xenos::TextureFilter mip_filter, xenos::AnisoFilter aniso_filter);

}  // namespace qor::graphics::spirv
