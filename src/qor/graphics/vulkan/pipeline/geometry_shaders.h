// The geometry shaders that expand points, rectangles and quads into strips of four vertices.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qor/graphics/spirv/features.h"
#include "qor/graphics/spirv/modification.h"
#include "qor/graphics/vulkan/pipeline/description.h"

namespace qor::graphics::vulkan {

struct GeometryShaderKey {
  PipelineGeometryShader kind : 2 = {};
  uint32_t interpolator_count : 5 = 0;
  uint32_t user_clip_plane_count : 3 = 0;
  uint32_t user_clip_plane_cull : 1 = 0;
  uint32_t vertex_kill_and : 1 = 0;
  uint32_t has_point_size : 1 = 0;
  uint32_t has_point_coordinates : 1 = 0;
  uint32_t point_clip_plane_mode : 2 = 0;
  uint32_t unused0 : 16 = 0;
};

// Empty when the pipeline needs no geometry shader.
std::optional<GeometryShaderKey> GetGeometryShaderKey(PipelineGeometryShader kind,
                                                      SpirvModification vertex_modification,
                                                      SpirvModification pixel_modification);

std::vector<uint32_t> BuildGeometryShader(const SpirvFeatures& features, GeometryShaderKey key);

}  // namespace qor::graphics::vulkan
