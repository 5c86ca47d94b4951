#pragma once

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/spirv/system_constants.h"
#include "qor/graphics/texture/texture_cache.h"
#include "qor/graphics/vulkan/processor/draw_state.h"
#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

// Sets the members that the draw's shaders read, once its textures have been requested. The others
// keep their values, so that the block changes as rarely as it can.
void UpdateSystemConstantValues(const RegisterFile& regs, const DrawState& draw,
                                const RenderTargetConfig& targets, const TextureCache& textures,
                                const VulkanDevice::Properties& device,
                                YuSystemConstants& constants);

}  // namespace qor::graphics::vulkan
