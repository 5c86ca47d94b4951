/*
 * Turns a pipeline description and its gathered shader modules into a Vulkan graphics pipeline.
 * CreateGraphicsPipeline builds a PipelineState, whose constructor translates the description
 * piece by piece through the small helpers, and then passes Vulkan a create-info that points into
 * that object. On the interlock path, depth, stencil and colour attachments are left out of the
 * fixed-function state. The values that the pipeline leaves dynamic are decided separately by
 * GetDynamicStates and kept in the pipeline's entry, so that a placeholder and the real pipeline
 * agree on them.
 */
#include "qor/graphics/vulkan/pipeline/creation.h"

#include <bit>
#include <span>
#include <utility>

#include "qor/base/bits.h"
#include "qor/graphics/draw/draw_util.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

// By PipelineTopology.
constexpr VkPrimitiveTopology kTopologies[] = {
    VK_PRIMITIVE_TOPOLOGY_POINT_LIST,
    VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
    VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,
    VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,
    VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP,
    VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN,
    VK_PRIMITIVE_TOPOLOGY_LINE_LIST_WITH_ADJACENCY,
    VK_PRIMITIVE_TOPOLOGY_PATCH_LIST,
};

// By xenos::BlendOp; the values that the guest leaves undefined add.
constexpr std::array<VkBlendOp, 8> kBlendOpMap{VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT,
                                               VK_BLEND_OP_MIN, VK_BLEND_OP_MAX,
                                               VK_BLEND_OP_REVERSE_SUBTRACT};

// Viewport and scissor, depth bias, blend constants and three stencil values: 2 + 1 + 1 + 3 = 7. A
// state added to ListDynamicStates has to be counted here too, as the list is written without a
// bounds check.
constexpr uint32_t kMaxDynamicStates = 7;
using DynamicStateList = std::array<VkDynamicState, kMaxDynamicStates>;

// Two guest samples are carried by these of four host samples.
constexpr VkSampleMask kSamples0And3 = 0b1001;

using Stages = std::array<VkPipelineShaderStageCreateInfo, 5>;
using BlendAttachments =
    std::array<VkPipelineColorBlendAttachmentState, xenos::kMaxColorRenderTargets>;

// Fills the front of the array with the stages that have a module and returns their number. A
// plain draw with a vertex and a fragment shader gives 2; the remaining elements are not written
// and must not be read.
uint32_t ListStages(const PipelineCreationArguments& arguments, Stages& stages) {
  const bool tessellated = arguments.tessellation_control_shader != VK_NULL_HANDLE;
  // With tessellation the guest's vertex shader runs as the evaluation stage, and a separate host
  // shader takes the vertex stage. The tessellation vertex shader therefore has to be null
  // whenever the control shader is, or the vertex stage would be listed twice.
  const std::pair<VkShaderStageFlagBits, VkShaderModule> modules[] = {
      {VK_SHADER_STAGE_VERTEX_BIT, arguments.tessellation_vertex_shader},
      {VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, arguments.tessellation_control_shader},
      {tessellated ? VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT : VK_SHADER_STAGE_VERTEX_BIT,
       arguments.guest_vertex_shader},
      {VK_SHADER_STAGE_GEOMETRY_BIT, arguments.geometry_shader},
      {VK_SHADER_STAGE_FRAGMENT_BIT, arguments.fragment_shader},
  };
  uint32_t count = 0;
  for (const auto& [stage, module] : modules) {
    if (module == VK_NULL_HANDLE) continue;
    stages[count++] = {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                       .stage = stage,
                       .module = module,
                       .pName = "main"};
  }
  return count;
}

// Names the topologies with which CreateGraphicsPipeline accepts primitive restart. Lists, fans
// and patches are not among them.
bool IsStrip(PipelineTopology topology) {
  return topology == PipelineTopology::kLineStrip || topology == PipelineTopology::kTriangleStrip;
}

VkPipelineRasterizationStateCreateInfo GetRasterization(const PipelineHost& host,
                                                        const PipelineDescription& description) {
  // The two flags are independent: neither set culls nothing, and both set discard every triangle
  // while points and lines still pass.
  VkCullModeFlags cull_mode = VK_CULL_MODE_NONE;
  if (description.cull_front) cull_mode |= VK_CULL_MODE_FRONT_BIT;
  if (description.cull_back) cull_mode |= VK_CULL_MODE_BACK_BIT;
  // The bias values themselves stay zero because they are dynamic; only the switch is fixed here.
  // The polygon mode is cast, so the description has to hold Vulkan's own number. Line width is
  // not dynamic, and 1.0 is the width that needs no device feature.
  return {.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
          .depthClampEnable = description.depth_clamp,
          .rasterizerDiscardEnable = description.rasterizer_discard,
          .polygonMode = static_cast<VkPolygonMode>(description.polygon_mode),
          .cullMode = cull_mode,
          .frontFace = description.front_face_clockwise ? VK_FRONT_FACE_CLOCKWISE
                                                        : VK_FRONT_FACE_COUNTER_CLOCKWISE,
          .depthBiasEnable = !host.interlock && description.render_pass().depth_used,
          .lineWidth = 1.0f};
}

VkPipelineMultisampleStateCreateInfo GetMultisampling(const PipelineHost& host,
                                                      const PipelineDescription& description) {
  VkPipelineMultisampleStateCreateInfo state{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = VK_SAMPLE_COUNT_1_BIT};
  const RenderPassKey key = description.render_pass();
  const bool has_attachments = key.HasAttachments();
  // One sample is enough when nothing is rasterized, when the guest uses no multisampling, or when
  // there are no attachments outside the interlock path. The interlock path goes on without
  // attachments and still needs the guest's sample count.
  if (description.rasterizer_discard || key.msaa_samples == xenos::MsaaSamples::k1X ||
      (!host.interlock && !has_attachments)) {
    return state;
  }
  // Four samples serve both guest 4x and guest 2x on a host without suitable 2x support. For 2x
  // the support is looked up separately for passes with and without attachments, as a device may
  // offer one and not the other.
  state.rasterizationSamples = VK_SAMPLE_COUNT_4_BIT;
  if (key.msaa_samples == xenos::MsaaSamples::k2X) {
    if (has_attachments ? host.msaa_2x_attachments_supported
                        : host.msaa_2x_no_attachments_supported) {
      state.rasterizationSamples = VK_SAMPLE_COUNT_2_BIT;
    } else if (has_attachments) {
      // Guest 2x in a four-sample attachment: mask 0b1001 lets only samples 0 and 3 be covered, so
      // the other two are never written. The pointer stays valid because the mask is a constant at
      // namespace scope.
      state.pSampleMask = &kSamples0And3;
    }
  }
  // Sample shading may be enabled only where the device has the feature. A minimum of 1.0 makes
  // the fragment shader run for every sample instead of a fraction of them.
  if (description.sample_rate_shading && host.device.sampleRateShading) {
    state.sampleShadingEnable = VK_TRUE;
    state.minSampleShading = 1.0f;
  }
  return state;
}

// The guest numbers its comparisons and stencil operations as Vulkan does.
VkStencilOpState GetStencilFace(xenos::StencilOp fail, xenos::StencilOp pass,
                                xenos::StencilOp depth_fail, xenos::CompareFunction function) {
  // The compare mask, write mask and reference stay zero, since GetDynamicStates makes them
  // dynamic for pipelines that have fragments on this path.
  return {.failOp = static_cast<VkStencilOp>(fail),
          .passOp = static_cast<VkStencilOp>(pass),
          .depthFailOp = static_cast<VkStencilOp>(depth_fail),
          .compareOp = static_cast<VkCompareOp>(function)};
}

VkPipelineDepthStencilStateCreateInfo GetDepthStencil(const PipelineHost& host,
                                                      const PipelineDescription& description) {
  VkPipelineDepthStencilStateCreateInfo state{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  // Returning the zeroed state turns the depth test, depth writes and the stencil test off
  // together.
  if (host.interlock || !description.render_pass().depth_used) return state;
  // Vulkan writes no depth while the depth test is disabled, whatever depthWriteEnable says.
  // IsDepthTested must therefore hold for a draw that writes depth, even if its comparison always
  // passes.
  state.depthTestEnable = description.IsDepthTested();
  state.depthWriteEnable = description.depth_write;
  state.depthCompareOp = static_cast<VkCompareOp>(description.depth_function);
  state.stencilTestEnable = description.stencil_test;
  state.front = GetStencilFace(description.front_fail_op, description.front_pass_op,
                               description.front_depth_fail_op, description.front_function);
  state.back = GetStencilFace(description.back_fail_op, description.back_pass_op,
                              description.back_depth_fail_op, description.back_function);
  return state;
}

// Blending is switched off for a target that is not written, whatever its factors are. The factors
// are cast and so must already carry Vulkan's numbers, while the operations are the guest's and go
// through kBlendOpMap.
VkPipelineColorBlendAttachmentState GetBlending(PipelineRenderTarget target) {
  return {.blendEnable = target.write_mask != 0 && target.IsBlending(),
          .srcColorBlendFactor = static_cast<VkBlendFactor>(target.src_color_factor),
          .dstColorBlendFactor = static_cast<VkBlendFactor>(target.dst_color_factor),
          .colorBlendOp = kBlendOpMap[static_cast<size_t>(target.color_op)],
          .srcAlphaBlendFactor = static_cast<VkBlendFactor>(target.src_alpha_factor),
          .dstAlphaBlendFactor = static_cast<VkBlendFactor>(target.dst_alpha_factor),
          .alphaBlendOp = kBlendOpMap[static_cast<size_t>(target.alpha_op)],
          .colorWriteMask = target.write_mask};
}

// Viewport and scissor are always dynamic, which is why PipelineState gives their counts but no
// values. The rest follow the flags, and the return value tells how much of the list is filled.
uint32_t ListDynamicStates(DynamicStates dynamic, DynamicStateList& list) {
  uint32_t count = 0;
  list[count++] = VK_DYNAMIC_STATE_VIEWPORT;
  list[count++] = VK_DYNAMIC_STATE_SCISSOR;
  if (dynamic.depth_bias) list[count++] = VK_DYNAMIC_STATE_DEPTH_BIAS;
  if (dynamic.blend_constants) list[count++] = VK_DYNAMIC_STATE_BLEND_CONSTANTS;
  if (dynamic.stencil) {
    list[count++] = VK_DYNAMIC_STATE_STENCIL_COMPARE_MASK;
    list[count++] = VK_DYNAMIC_STATE_STENCIL_WRITE_MASK;
    list[count++] = VK_DYNAMIC_STATE_STENCIL_REFERENCE;
  }
  return count;
}

// The fixed-function state of a pipeline. It points into itself, so it stays where it was made.
class PipelineState {
 public:
  PipelineState(const PipelineHost& host, const PipelineCreationArguments& arguments);
  // A copy would keep pointers into the arrays of the object it was copied from.
  PipelineState(const PipelineState&) = delete;

  VkGraphicsPipelineCreateInfo GetCreateInfo() const;

 private:
  // Borrowed, not copied: the colour formats are pointed at and the layout is read later, so the
  // arguments must outlive this object.
  const PipelineCreationArguments& arguments_;
  // Declared ahead of stage_count_, whose initialiser calls ListStages to fill this array; members
  // are initialised in order of declaration.
  Stages stages_;
  uint32_t stage_count_;
  // Shaders fetch their vertices from guest memory themselves.
  VkPipelineVertexInputStateCreateInfo vertex_input_{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  VkPipelineInputAssemblyStateCreateInfo input_assembly_;
  VkPipelineTessellationStateCreateInfo tessellation_;
  VkPipelineViewportStateCreateInfo viewport_{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
      .viewportCount = 1,
      .scissorCount = 1};
  VkPipelineRasterizationStateCreateInfo rasterization_;
  VkPipelineMultisampleStateCreateInfo multisampling_;
  VkPipelineDepthStencilStateCreateInfo depth_stencil_;
  BlendAttachments blend_attachments_{};
  VkPipelineColorBlendStateCreateInfo blending_;
  DynamicStateList dynamic_states_;
  VkPipelineDynamicStateCreateInfo dynamic_;
  VkPipelineRenderingCreateInfo rendering_;
};

PipelineState::PipelineState(const PipelineHost& host, const PipelineCreationArguments& arguments)
    : arguments_(arguments), stage_count_(ListStages(arguments, stages_)) {
  const PipelineDescription& description = arguments.entry->first;
  input_assembly_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
                     .topology = kTopologies[static_cast<size_t>(description.topology)],
                     .primitiveRestartEnable = description.primitive_restart};
  // Zero control points mean no tessellation, and GetCreateInfo then leaves this structure out.
  tessellation_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO,
                   .patchControlPoints = arguments.patch_control_points};
  rasterization_ = GetRasterization(host, description);
  multisampling_ = GetMultisampling(host, description);
  depth_stencil_ = GetDepthStencil(host, description);

  const uint32_t color_targets = host.interlock ? 0 : description.render_pass().color_used;
  // Attachments are addressed by index, so the count reaches up to the highest used target and
  // keeps the gaps. For targets 0 and 2 the mask is 0b101 and the count 3; slot 1 keeps its zeroed
  // blend state, whose write mask of 0 lets nothing through.
  const uint32_t color_count = std::bit_width(color_targets);
  for (const uint32_t target : SetBits(color_targets)) {
    blend_attachments_[target] = GetBlending(description.render_targets[target]);
  }
  blending_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
               .attachmentCount = color_count,
               .pAttachments = blend_attachments_.data()};
  dynamic_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
              .dynamicStateCount =
                  ListDynamicStates(arguments.entry->second.dynamic_states, dynamic_states_),
              .pDynamicStates = dynamic_states_.data()};
  // Takes the place of a render pass under dynamic rendering. The one depth format serves both
  // aspects, so it has to be a combined depth and stencil format, or undefined when there is no
  // such attachment.
  rendering_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO,
                .colorAttachmentCount = color_count,
                .pColorAttachmentFormats = color_count ? arguments.color_formats.data() : nullptr,
                .depthAttachmentFormat = arguments.depth_format,
                .stencilAttachmentFormat = arguments.depth_format};
}

// The result points into this object and into the arguments, and may be used only while both
// exist.
VkGraphicsPipelineCreateInfo PipelineState::GetCreateInfo() const {
  return {.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
          .pNext = arguments_.render_pass == VK_NULL_HANDLE ? &rendering_ : nullptr,
          .stageCount = stage_count_,
          .pStages = stages_.data(),
          .pVertexInputState = &vertex_input_,
          .pInputAssemblyState = &input_assembly_,
          .pTessellationState = tessellation_.patchControlPoints != 0 ? &tessellation_ : nullptr,
          .pViewportState = &viewport_,
          .pRasterizationState = &rasterization_,
          .pMultisampleState = &multisampling_,
          .pDepthStencilState = &depth_stencil_,
          .pColorBlendState = &blending_,
          .pDynamicState = &dynamic_,
          .layout = arguments_.layout->GetPipelineLayout(),
          .renderPass = arguments_.render_pass,
          .basePipelineIndex = -1};
}

void LogCreation(const PipelineCreationArguments& arguments) {
  const uint64_t vertex_hash = arguments.entry->first.vertex_shader_hash;
  if (arguments.pixel_shader != nullptr) {
    QOR_GPU_LOG_INFO("Creating graphics pipeline state with VS {:016X}, PS {:016X}", vertex_hash,
                     arguments.pixel_shader->ucode_data_hash());
  } else {
    QOR_GPU_LOG_INFO("Creating graphics pipeline state with VS {:016X}", vertex_hash);
  }
}

// A pixel shader hash of 0 in the message stands for a pipeline without a pixel shader. Dynamic
// rendering is reported by the same null render pass test that GetCreateInfo uses.
void LogFailure(const PipelineCreationArguments& arguments, VkResult result) {
  const PipelineDescription& description = arguments.entry->first;
  QOR_GPU_LOG_ERROR(
      "VulkanPipelineCache: vkCreateGraphicsPipelines failed (result={}, vs={:016X}, ps={:016X}, "
      "topo={}, geom={}, tess_mode={}, patch_cp={}, render_pass_key=0x{:08X}, "
      "dynamic_rendering={})",
      static_cast<int32_t>(result), uint64_t{description.vertex_shader_hash},
      arguments.pixel_shader != nullptr ? arguments.pixel_shader->ucode_data_hash() : 0,
      static_cast<uint32_t>(description.topology),
      static_cast<uint32_t>(description.geometry_shader),
      static_cast<uint32_t>(description.tessellation_mode), arguments.patch_control_points,
      uint32_t{description.render_pass_key}, arguments.render_pass == VK_NULL_HANDLE ? 1 : 0);
}

}  // namespace

// Every state named here has to be set by the command buffer before it draws with the pipeline. On
// the interlock path that leaves viewport and scissor; with rasterizer discard the depth bias
// joins them, but blend constants and stencil values do not, as no fragments reach them.
DynamicStates GetDynamicStates(const PipelineHost& host, const PipelineDescription& description) {
  if (host.interlock) return {};
  const bool has_fragments = !description.rasterizer_discard;
  return {.depth_bias = true, .blend_constants = has_fragments, .stencil = has_fragments};
}

// Failure gives an empty handle, which callers test before they change the pipeline's state. This
// runs on creation threads too, so it works only from its parameters and changes nothing in the
// entry.
Unique<VkPipeline> CreateGraphicsPipeline(const VulkanDevice& device, const PipelineHost& host,
                                          const PipelineCreationArguments& arguments) {
  LogCreation(arguments);
  const PipelineDescription& description = arguments.entry->first;
  // Restart combined with a topology other than a strip is refused before any state is built, and
  // the caller sees a failed creation.
  if (description.primitive_restart && !IsStrip(description.topology)) return {};

  // Kept in a named variable because the create-info points into it until
  // vkCreateGraphicsPipelines returns.
  const PipelineState state(host, arguments);
  const VkGraphicsPipelineCreateInfo info = state.GetCreateInfo();
  VkPipeline pipeline;
  const VkResult result = device.functions().vkCreateGraphicsPipelines(
      device.device(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  if (result != VK_SUCCESS) {
    LogFailure(arguments, result);
    return {};
  }
  return {device, pipeline};
}

// Ranks a creation from 0 to 3 by what the draw can change. Writing a colour target counts only if
// the draw's mask enables it: a shader that writes targets 0 and 2 gets 2 when just target 2 is
// enabled, and 3 when just target 0 is. If no written target is enabled, 1 means that the shader
// writes depth and 0 that it does not.
uint8_t GetCreationPriority(const PipelineCreationArguments& arguments, uint32_t color_mask) {
  const Shader* pixel_shader = arguments.pixel_shader;
  // Without a pixel shader only the fixed depth write counts, which gives 1 or 0.
  if (pixel_shader == nullptr) return arguments.entry->first.depth_write;
  for (const uint32_t target : SetBits(pixel_shader->writes_color_targets())) {
    if (draw_util::GetTargetColorMask(color_mask, target) != 0) return target == 0 ? 3 : 2;
  }
  return pixel_shader->writes_depth() ? 1 : 0;
}

}  // namespace qor::graphics::vulkan
