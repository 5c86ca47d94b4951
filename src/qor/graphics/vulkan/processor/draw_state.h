#pragma once

#include <cstdint>

#include "qor/graphics/draw/draw_util.h"
#include "qor/graphics/guest/registers.h"
#include "qor/graphics/primitive/primitive_processor.h"
#include "qor/graphics/vulkan/pipeline/shader.h"

namespace qor::graphics::vulkan {

// What the steps of one draw have worked out so far.
struct DrawState {
  // From the packet.
  xenos::PrimitiveType primitive_type = {};
  uint32_t index_count = 0;
  bool major_mode_explicit = false;

  VulkanShader* vertex_shader = nullptr;
  // Null when the draw does without one.
  VulkanShader* pixel_shader = nullptr;
  bool exports_memory = false;
  bool polygonal = false;
  bool rasterizes = false;
  // Both normalized.
  reg::RB_DEPTHCONTROL depth_control;
  uint32_t color_mask = 0;

  PrimitiveProcessor::ProcessingResult primitives;
  // The device's indexes are too narrow for the guest's, so the vertex shader reads those.
  bool shader_32bit_index_dma = false;
  VulkanTranslation* vertex_translation = nullptr;
  VulkanTranslation* pixel_translation = nullptr;
  uint32_t used_texture_mask = 0;
  draw_util::ViewportInfo viewport;
};

}  // namespace qor::graphics::vulkan
