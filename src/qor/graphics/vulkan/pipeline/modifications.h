// The variant of a guest shader that the registers call for. The shader is analysed.
#pragma once

#include <cstdint>

#include "qor/graphics/shader/translator.h"
#include "qor/graphics/vulkan/pipeline/description.h"

namespace qor::graphics::vulkan {

uint64_t GetVertexShaderModification(const PipelineHost& host, const ShaderTranslator& translator,
                                     const RegisterFile& regs, const Shader& shader,
                                     Shader::HostVertexShaderType host_type,
                                     uint32_t interpolator_mask, bool pixel_shader_uses_param_gen);

// `normalized_color_mask` has four bits for each colour target; a target without any has no
// attachment in the draw.
uint64_t GetPixelShaderModification(const PipelineHost& host, const ShaderTranslator& translator,
                                    const RegisterFile& regs, const Shader& shader,
                                    uint32_t interpolator_mask, uint32_t param_gen_interpolator,
                                    reg::RB_DEPTHCONTROL normalized_depth_control,
                                    uint32_t normalized_color_mask);

}  // namespace qor::graphics::vulkan
