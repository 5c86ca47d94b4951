// The fragment shaders that carry tiles from one host render target to another, as if the guest's
// bits had stayed where they were.
#pragma once

#include <cstdint>
#include <vector>

#include "qor/graphics/vulkan/render_target/config.h"
#include "qor/graphics/vulkan/render_target/transfer_modes.h"

namespace qor::graphics::vulkan {

struct TransferShaderFeatures {
  bool stencil_export = false;
  // Without it, a shader serves the host sample in this specialization constant.
  bool sample_rate_shading = false;
};
inline constexpr uint32_t kTransferSampleConstantId = 0;

std::vector<uint32_t> BuildTransferShader(const RenderTargetConfig& config,
                                          TransferShaderFeatures features, TransferShaderKey key);

}  // namespace qor::graphics::vulkan
