// What translated shaders read of the guest's registers, as far as it is the same in any renderer.
#pragma once

#include <cstdint>

#include "qor/graphics/draw/draw_util.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/primitive/primitive_processor.h"
#include "qor/graphics/shader/shader.h"
#include "qor/graphics/spirv/system_constants.h"

namespace qor::graphics {

// Sets the flags afresh, and the members for vertex indexes, the position, points, tessellation,
// the alpha test and the colour exponents. Those that this draw does not read keep their values.
// The scale is the host pixels for each guest pixel of `viewport`.
void FillSystemConstants(const RegisterFile& regs,
                         const PrimitiveProcessor::ProcessingResult& primitives,
                         const draw_util::ViewportInfo& viewport, uint32_t scale_x,
                         uint32_t scale_y, YuSystemConstants& constants);

// Packs the enabled planes from slot 0 on.
void FillUserClipPlanes(const RegisterFile& regs, YuSystemConstants& constants);

void SetTextureSigns(uint32_t fetch_constant, uint8_t swizzled_signs, YuSystemConstants& constants);
void SetTextureSwizzle(uint32_t fetch_constant, uint32_t swizzle, YuSystemConstants& constants);

inline constexpr uint32_t kFloatConstantSize = 4 * sizeof(float);

// Writes the `map.float_count` constants that a shader of that stage reads, in ascending order.
void PackFloatConstants(const RegisterFile& regs, xenos::ShaderType stage,
                        const ConstantRegisterMap& map, uint8_t* destination);

}  // namespace qor::graphics
