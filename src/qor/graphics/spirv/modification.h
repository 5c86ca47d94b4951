#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/shader/shader.h"

namespace qor::graphics {

// The draw-dependent variant of a guest shader. Equal keys give identical modules. Stored pipeline
// files hold these keys, so no bit may move.
union SpirvModification {
  enum class DepthStencilMode : uint32_t {
    kNoModifiers = 0,
    // Early fragment tests may be declared if the shader allows them.
    kEarlyHint = 1,
    // Depth is written explicitly, reduced to the precision of the guest's 20e4 format.
    kFloat24Truncating = 2,
    kFloat24Rounding = 3,
  };

  struct Vertex {
    uint32_t interpolator_mask : 16;
    // Point coordinates for points drawn as quads, the point size for every other type.
    uint32_t output_point_parameters : 1;
    uint32_t dynamic_addressable_register_count : 8;
    uint32_t user_clip_plane_count : 3;
    // The planes are cull distances instead of clip distances.
    uint32_t user_clip_plane_cull : 1;
    // A primitive is dropped only when all of its vertices are killed.
    uint32_t vertex_kill_and : 1;
    uint32_t point_clip_plane_mode : 2;

    Shader::HostVertexShaderType host_vertex_shader_type : 4;
    xenos::TessellationMode tessellation_mode : 2;
    // Named, so that a key built from a whole record has zeros in its spare bits.
    uint32_t unused : 26 = 0;

    uint32_t GetPlaneCount() const {
      return std::min<uint32_t>(user_clip_plane_count, xenos::kMaxUserClipPlanes);
    }
    uint32_t GetClipDistanceCount() const { return user_clip_plane_cull ? 0 : GetPlaneCount(); }
    // The vertex kill is the last of them.
    uint32_t GetCullDistanceCount() const {
      return (user_clip_plane_cull ? GetPlaneCount() : 0) + vertex_kill_and;
    }
  };

  struct Pixel {
    uint32_t interpolator_mask : 16;
    uint32_t centroid_interpolator_mask : 16;

    uint32_t dynamic_addressable_register_count : 8;
    // Position, facing and point coordinates are generated into register `param_gen_interpolator`.
    uint32_t param_gen_enable : 1;
    uint32_t param_gen_interpolator : 4;
    uint32_t param_gen_point : 1;
    DepthStencilMode depth_stencil_mode : 3;
    // The generated position follows the host pixel's centre instead of its corner.
    uint32_t param_gen_texel_centre : 1;
    // Colour targets that the shader writes and the draw has no attachment for. They get no
    // output, and their values stay inside the shader for the tests on target 0.
    uint32_t unattached_color_targets : 4 = 0;
    uint32_t unused : 10 = 0;
  };

  explicit SpirvModification(uint64_t key = 0) : value(key) {}

  uint64_t value;
  Vertex vertex;
  Pixel pixel;
};
static_assert(sizeof(SpirvModification) == sizeof(uint64_t));
static_assert(std::has_unique_object_representations_v<SpirvModification::Vertex>);
static_assert(std::has_unique_object_representations_v<SpirvModification::Pixel>);

}  // namespace qor::graphics
