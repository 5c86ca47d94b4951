#pragma once

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/vulkan/processor/draw_state.h"
#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Sets what guest pipelines leave dynamic: the viewport and the scissor and, with host render
// targets, the depth bias, the blend constants and the stencil masks and references.
void UpdateDynamicState(const RegisterFile& regs, const DrawState& draw,
                        const RenderTargetConfig& targets, Services& services);

}  // namespace qor::graphics::vulkan
