// What identifies a guest pipeline, and how the guest's registers give it. Needs no device, only
// the record of what one can do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/primitive/primitive_processor.h"
#include "qor/graphics/spirv/modification.h"
#include "qor/graphics/vulkan/render_target/render_pass_key.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

enum class PipelineGeometryShader : uint32_t { kNone, kPointList, kRectangleList, kQuadList };

enum class PipelineTopology : uint32_t {
  kPointList,
  kLineList,
  kLineStrip,
  kTriangleList,
  kTriangleStrip,
  kTriangleFan,
  kLineListWithAdjacency,
  kPatchList,
};

enum class PipelinePolygonMode : uint32_t { kFill, kLine, kPoint };

#pragma pack(push, 1)

struct PipelineRenderTarget {
  // The factors are VkBlendFactor values.
  uint32_t src_color_factor : 4 = 0;
  uint32_t dst_color_factor : 4 = 0;
  xenos::BlendOp color_op : 3 = {};
  uint32_t src_alpha_factor : 4 = 0;
  uint32_t dst_alpha_factor : 4 = 0;
  xenos::BlendOp alpha_op : 3 = {};
  uint32_t write_mask : 4 = 0;
  uint32_t unused0 : 6 = 0;

  // Whether the result is anything but the source.
  bool IsBlending() const;
};

// The shaders of a pipeline and all the state that Vulkan bakes into it. It is hashed, compared
// and stored as bytes, so no bit may move and none is padding.
struct PipelineDescription {
  uint64_t vertex_shader_hash = 0;
  uint64_t vertex_shader_modification = 0;
  // Both 0 without a pixel shader.
  uint64_t pixel_shader_hash = 0;
  uint64_t pixel_shader_modification = 0;
  uint32_t render_pass_key = 0;

  PipelineGeometryShader geometry_shader : 2 = {};
  PipelineTopology topology : 3 = {};
  uint32_t primitive_restart : 1 = 0;
  xenos::TessellationMode tessellation_mode : 2 = {};
  uint32_t depth_clamp : 1 = 0;
  PipelinePolygonMode polygon_mode : 2 = {};
  uint32_t cull_front : 1 = 0;
  uint32_t cull_back : 1 = 0;
  uint32_t front_face_clockwise : 1 = 0;
  uint32_t rasterizer_discard : 1 = 0;
  uint32_t depth_write : 1 = 0;
  xenos::CompareFunction depth_function : 3 = {};
  uint32_t stencil_test : 1 = 0;
  xenos::StencilOp front_fail_op : 3 = {};
  xenos::StencilOp front_pass_op : 3 = {};
  xenos::StencilOp front_depth_fail_op : 3 = {};
  xenos::CompareFunction front_function : 3 = {};

  xenos::StencilOp back_fail_op : 3 = {};
  xenos::StencilOp back_pass_op : 3 = {};
  xenos::StencilOp back_depth_fail_op : 3 = {};
  xenos::CompareFunction back_function : 3 = {};
  uint32_t sample_rate_shading : 1 = 0;
  uint32_t unused0 : 3 = 0;

  std::array<PipelineRenderTarget, xenos::kMaxColorRenderTargets> render_targets;

  RenderPassKey render_pass() const { return FromWord<RenderPassKey>(render_pass_key); }
  Shader::HostVertexShaderType host_vertex_shader_type() const {
    return SpirvModification(vertex_shader_modification).vertex.host_vertex_shader_type;
  }
  bool IsDepthTested() const {
    return depth_write || depth_function != xenos::CompareFunction::kAlways;
  }

  uint64_t GetHash() const;
  bool operator==(const PipelineDescription& other) const {
    return std::memcmp(this, &other, sizeof(*this)) == 0;
  }
  struct Hasher {
    size_t operator()(const PipelineDescription& description) const {
      return description.GetHash();
    }
  };
};

#pragma pack(pop)

static_assert(offsetof(PipelineDescription, render_targets) == 42);
static_assert(sizeof(PipelineDescription) == 58);

// What of the host shapes descriptions and shader modifications. Fixed for a context's life.
struct PipelineHost {
  const VulkanDevice::Properties& device;
  VkShaderStageFlags guest_vertex_stages = VK_SHADER_STAGE_VERTEX_BIT;
  // Fragment shaders do the render backend's work, and pipelines have no attachments.
  bool interlock = false;
  bool float24_depth_converted_in_shader = false;
  bool float24_depth_rounding = false;
  bool msaa_2x_attachments_supported = false;
  bool msaa_2x_no_attachments_supported = false;
};

// What the draw path has worked out by the time it needs a pipeline.
struct PipelineDraw {
  const Shader::Translation& vertex_shader;
  const Shader::Translation* pixel_shader;
  const PrimitiveProcessor::ProcessingResult& primitives;
  reg::RB_DEPTHCONTROL normalized_depth_control;
  uint32_t normalized_color_mask;
  RenderPassKey render_pass_key;
};

// Empty when the host's primitives cannot be drawn.
std::optional<PipelineDescription> GetCurrentStateDescription(const PipelineHost& host,
                                                              const RegisterFile& regs,
                                                              const PipelineDraw& draw);

void WritePipelineRenderTargetDescription(const PipelineHost& host, reg::RB_BLENDCONTROL blend,
                                          uint32_t write_mask, PipelineRenderTarget& target);

// Whether the device can build the pipeline. False too for fields that no draw produces, which a
// stored description may hold.
bool ArePipelineRequirementsMet(const PipelineHost& host, const PipelineDescription& description);

}  // namespace qor::graphics::vulkan
