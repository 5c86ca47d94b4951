#pragma once

// Runs translated shaders on a validated device, with everything bound as a renderer binds it:
//
//   ShaderRunner runner;
//   runner.vertex_constants[3] = {1, 2, 3, 4};
//   EXPECT_EQ(runner.Evaluate("add o0, c3, c3")[0], (Float4{2, 4, 6, 8}));
//
// The public state is read anew by every draw and dispatch, each of which waits for the device.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/graphics/spirv/translator.h"
#include "tests/support/spirv/modules.h"
#include "tests/support/spirv/render_target.h"
#include "tests/support/vulkan/test_device.h"

namespace test {

struct PipelineInfo {
  SpirvModule vertex;
  // With these two, primitives are patches of one control point.
  SpirvModule tessellation_control;
  SpirvModule tessellation_evaluation;
  SpirvModule geometry;
  // Without one, nothing is rasterized.
  SpirvModule fragment;
  // Read by the host's vertex input from the start of guest memory, one vertex every 16 bytes.
  std::vector<VkVertexInputAttributeDescription> vertex_attributes;
  VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
  VkFrontFace front_face = VK_FRONT_FACE_CLOCKWISE;
  VkSampleMask sample_mask = UINT32_MAX;
  VkPipelineDepthStencilStateCreateInfo depth_stencil{};
  // For every colour attachment.
  VkPipelineColorBlendAttachmentState blend{.colorWriteMask = 0xF};
  Float4 blend_constant{};
};

// What a vertex shader wrote for one vertex.
struct CapturedVertex {
  Float4 position;
  // The point size in x, or the point coordinates in x and y.
  Float4 point_parameters;
  std::array<float, 8> clip_distances;
  std::array<float, 8> cull_distances;
  // By guest interpolator; those outside the key's mask are zero.
  std::array<Float4, qor::graphics::xenos::kMaxInterpolators> interpolators;
};

class ShaderRunner {
 public:
  using FloatConstants = std::array<Float4, qor::graphics::xenos::kFloatConstantsPerStage>;

  class Pipeline {
   private:
    friend class ShaderRunner;

    // The guest vertex shader and the guest pixel shader, where there are such.
    std::array<std::shared_ptr<qor::graphics::SpirvShader>, 2> shaders_;
    uint32_t memory_binding_count_ = 0;
    bool reads_vertex_input_ = false;
    const RenderTarget* target_ = nullptr;
    std::vector<qor::ui::vulkan::Unique<VkDescriptorSetLayout>> set_layouts_;
    qor::ui::vulkan::Unique<VkPipelineLayout> layout_;
    qor::ui::vulkan::Unique<VkPipeline> pipeline_;
  };

  ShaderRunner();

  const VulkanTestDevice& device() const { return device_; }

  // Guest physical memory, as words. Only the first megabyte starts zeroed.
  std::span<uint32_t> memory() const;
  // Set 0, binding 1: the EDRAM at scales up to 2 x 1, or a GLSL shader's own storage.
  std::span<uint32_t> edram() const;

  // The target outlives the pipeline.
  Pipeline CreatePipeline(const RenderTarget& target, const PipelineInfo& info) const;
  void Draw(const Pipeline& pipeline, uint32_t vertex_count);
  void DrawIndexed(const Pipeline& pipeline, std::span<const uint32_t> indices);
  void Dispatch(const SpirvModule& module, uint32_t x, uint32_t y = 1, uint32_t z = 1);

  // Runs a translated vertex shader, of up to 12 interpolators, for these host vertex indexes. A
  // GLSL shader that declares its interpolators in its key may read the attributes.
  std::vector<CapturedVertex> CaptureVertices(
      const SpirvModule& vertex, std::span<const uint32_t> host_indices,
      std::vector<VkVertexInputAttributeDescription> attributes = {});
  // The interpolators that a vertex shader's text exports for vertex 0. Relative addressing reaches
  // every register.
  std::array<Float4, qor::graphics::xenos::kMaxInterpolators> Evaluate(std::string_view text);

  // A vertex shader for a strip of 4 vertices that covers the target, front facing. Its depth is
  // vertex constant 255's x, plus y from left to right and z from top to bottom. Interpolator 0
  // runs from (0, 0) to (1, 1) in x and y; interpolators 1 to 15 do not exist.
  SpirvModule CoveringQuad() const;
  // GLSL that stands in for a translation and reads its constants begins with this, which defines
  // CONSTANTS as the qualifier of a constants block: "uniform", or "readonly buffer" where the
  // translations read their constants from storage buffers.
  std::string ConstantsDefinition() const;
  // Colour 0 of a pixel shader drawn over a cleared target with that quad.
  std::vector<Float4> Shade(const SpirvModule& fragment, VkExtent2D extent = {1, 1});

  // Starts as the device's features, on host render targets. Its memory layout must be the same
  // when a shader is translated and when its pipeline is created.
  qor::graphics::SpirvTranslatorConfig config;
  // Start so that indexes, positions and colours pass unchanged.
  qor::graphics::YuSystemConstants system;
  // By guest index; packed for each shader as it is bound.
  FloatConstants vertex_constants{};
  FloatConstants pixel_constants{};
  qor::graphics::YuBoolLoopConstants bool_loop;
  std::array<uint32_t, 192> fetch_constants{};
  // For shaders that sample. The images are in the shader-read-only layout.
  std::function<VkImageView(qor::graphics::SpirvShader::TextureBinding)> image_for;
  std::function<VkSampler(qor::graphics::SpirvShader::SamplerBinding)> sampler_for;

 private:
  using Buffer = qor::ui::vulkan::util::DedicatedBuffer;

  Pipeline CreateLayout(std::initializer_list<const SpirvModule*> modules) const;
  void UploadConstants(const Pipeline& pipeline);
  void WriteBuffers(const Pipeline& pipeline, std::span<const VkDescriptorSet> sets) const;
  void WriteTextures(const qor::graphics::SpirvShader& shader, VkDescriptorSet set) const;
  void Run(const Pipeline& pipeline, const std::function<void(VkCommandBuffer)>& record);
  const SpirvModule& GetCaptureShader(qor::graphics::SpirvModification::Vertex key);

  VulkanTestDevice device_;
  Buffer memory_;
  Buffer edram_;
  std::array<Buffer, qor::graphics::spirv::kConstantBindingCount> constants_;
  qor::ui::vulkan::Unique<VkDescriptorPool> descriptor_pool_;
  std::map<std::string, SpirvModule> capture_shaders_;
};

}  // namespace test
