// The pipelines of PresentationResources.

#include <fmt/format.h>

#include <string>

#include "qor/graphics/vulkan/present/presentation_resources.h"
#include "qor/graphics/vulkan/present/shaders.h"
#include "qor/graphics/vulkan/services/glsl_compiler.h"
#include "qor/graphics/vulkan/services/messages.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

// One row per variant, with the same step as a fragment and as a compute shader. The spans are
// held by reference, so a row must refer to objects that live as long as the table.
struct GammaShaders {
  GammaVariant variant;
  const std::span<const uint32_t>& fragment;
  const std::span<const uint32_t>& compute;
  const char* compute_name;
};

// These variants leave red and blue in place. Index counts pwl as 1 and luma as 2, so the rows go
// to slots 0, 2, 1 and 3 and their order here does not matter. Slots 4 to 7 are for
// kRedBlueFallbacks.
constexpr GammaShaders kGammaShaders[] = {
    {{},
     shaders::apply_gamma_table_ps,
     shaders::apply_gamma_table_cs,
     "256-entry table gamma ramp application compute pipeline, keeping graphics fallback"},
    {{.luma = true},
     shaders::apply_gamma_table_fxaa_luma_ps,
     shaders::apply_gamma_table_fxaa_luma_cs,
     "256-entry table gamma ramp application compute pipeline with luma output"},
    {{.pwl = true},
     shaders::apply_gamma_pwl_ps,
     shaders::apply_gamma_pwl_cs,
     "PWL gamma ramp application compute pipeline"},
    {{.pwl = true, .luma = true},
     shaders::apply_gamma_pwl_fxaa_luma_ps,
     shaders::apply_gamma_pwl_fxaa_luma_cs,
     "PWL gamma ramp application compute pipeline with luma output"},
};

// A variant compiled from GLSL at run time. is_compute selects both the shader stage and the
// pipeline array that receives the result.
struct RedBlueFallback {
  const char* name;
  bool is_compute;
  GammaVariant variant;
};

// The flags are pwl, luma and swap_red_blue, in that order. The graphics rows go to slots 4 and 5
// and the compute rows to 4 to 7, so graphics slots 6 and 7 stay null.
constexpr RedBlueFallback kRedBlueFallbacks[] = {
    {"swap gamma table red/blue fallback", false, {false, false, true}},
    {"swap gamma PWL red/blue fallback", false, {true, false, true}},
    {"swap gamma table compute red/blue fallback", true, {false, false, true}},
    {"swap gamma PWL compute red/blue fallback", true, {true, false, true}},
    {"swap gamma table FXAA-luma compute red/blue fallback", true, {false, true, true}},
    {"swap gamma PWL FXAA-luma compute red/blue fallback", true, {true, true, true}},
};

// Set while recording, so one pipeline serves output of different sizes. Both must be set before a
// draw with these pipelines.
constexpr VkDynamicState kSwapApplyGammaPipelineDynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT,
                                                                   VK_DYNAMIC_STATE_SCISSOR};

struct Switch {
  const char* macro;
  bool is_on;
};

// Empty, with a warning, on failure.
std::vector<uint32_t> Compile(const char* name, VkShaderStageFlagBits stage,
                              std::string_view source, std::initializer_list<Switch> switches) {
  std::string text(source);
  // GLSL wants #version ahead of other directives, so the macros go at the start of the second
  // line. Without a newline in the source, npos + 1 wraps to 0 and they go at the very front.
  const size_t after_version = text.find('\n') + 1;
  for (const auto& [macro, is_on] : switches) {
    // A macro that is off stays undefined rather than becoming 0. Each insertion uses the same
    // offset, so later macros end up above earlier ones, which is harmless as they don't refer to
    // each other.
    if (is_on) text.insert(after_version, fmt::format("#define {}\n", macro));
  }
  std::vector<uint32_t> spirv;
  std::string error;
  if (!CompileGlslToSpirv(stage, text, spirv, error)) {
    QOR_GPU_LOG_WARN("Failed to compile {} shader to SPIR-V: {}", name, error);
  }
  return spirv;
}

}  // namespace

// Needs graphics_layout_ and render_pass_, and also compute_layout_, since some fallbacks are
// compute pipelines. Losing one of the four plain pipelines fails initialization; losing a
// fallback only warns.
bool PresentationResources::CreateGraphicsPipelines() {
  const Unique<VkShaderModule> vertex =
      util::CreateShaderModule(device_, shaders::fullscreen_cw_vs);
  if (!vertex) return Fail("Failed to create the gamma ramp application vertex shader module");
  for (const GammaShaders& gamma : kGammaShaders) {
    // Vulkan allows a module to be destroyed once the pipelines made from it exist, so it need not
    // outlast the iteration.
    const Unique<VkShaderModule> fragment = util::CreateShaderModule(device_, gamma.fragment);
    if (!fragment) return Fail("Failed to create the gamma ramp application pixel shader modules");
    Unique<VkPipeline>& pipeline = graphics_pipelines_[Index(gamma.variant)];
    pipeline = CreateGraphicsPipeline(vertex.get(), fragment.get());
    if (!pipeline) return Fail("Failed to create the gamma ramp application pipelines");
  }
  // Where views can swizzle, the view can do the exchange and slots 4 to 7 stay null.
  if (!device_.properties().imageViewFormatSwizzle) CreateRedBlueFallbacks(vertex.get());
  return true;
}

Unique<VkPipeline> PresentationResources::CreateGraphicsPipeline(VkShaderModule vertex,
                                                                 VkShaderModule fragment) const {
  const auto stage = [](VkShaderStageFlagBits kind, VkShaderModule module) {
    return VkPipelineShaderStageCreateInfo{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
        .stage = kind,
        .module = module,
        .pName = "main"};
  };
  const VkPipelineShaderStageCreateInfo stages[] = {stage(VK_SHADER_STAGE_VERTEX_BIT, vertex),
                                                    stage(VK_SHADER_STAGE_FRAGMENT_BIT, fragment)};
  // No bindings or attributes: the vertex shader gets no vertex data, and a draw needs no vertex
  // buffer.
  const VkPipelineVertexInputStateCreateInfo vertex_input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  const VkPipelineInputAssemblyStateCreateInfo input_assembly{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};
  const VkPipelineViewportStateCreateInfo viewport{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
      .viewportCount = 1,
      .scissorCount = 1};
  const VkPipelineRasterizationStateCreateInfo rasterization{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
      .frontFace = VK_FRONT_FACE_CLOCKWISE,
      .lineWidth = 1.0f};
  const VkPipelineMultisampleStateCreateInfo multisample{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = VK_SAMPLE_COUNT_1_BIT};
  // Blending stays off, so the shader's output replaces the pixel. The mask must be spelled out,
  // as a zero mask would write nothing.
  const VkPipelineColorBlendAttachmentState attachment{
      .colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                        VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT};
  const VkPipelineColorBlendStateCreateInfo blend{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
      .attachmentCount = 1,
      .pAttachments = &attachment};
  const VkPipelineDynamicStateCreateInfo dynamic{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
      .dynamicStateCount = std::size(kSwapApplyGammaPipelineDynamicStates),
      .pDynamicStates = kSwapApplyGammaPipelineDynamicStates};
  return Create(device_, VkGraphicsPipelineCreateInfo{
                             .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                             .stageCount = std::size(stages),
                             .pStages = stages,
                             .pVertexInputState = &vertex_input,
                             .pInputAssemblyState = &input_assembly,
                             .pViewportState = &viewport,
                             .pRasterizationState = &rasterization,
                             .pMultisampleState = &multisample,
                             .pColorBlendState = &blend,
                             .pDynamicState = &dynamic,
                             .layout = graphics_layout_.get(),
                             .renderPass = render_pass_.get()});
}

// Fills slots 0 to 3 only, and so leaves alone the fallbacks that CreateGraphicsPipelines may
// already have put in slots 4 to 7. A failure leaves its slot null and the loop goes on.
void PresentationResources::CreateComputePipelines() {
  for (const GammaShaders& gamma : kGammaShaders) {
    Unique<VkPipeline>& pipeline = compute_pipelines_[Index(gamma.variant)];
    pipeline = util::CreateComputePipeline(device_, compute_layout_.get(), gamma.compute);
    if (!pipeline) QOR_GPU_LOG_WARN("Failed to create the {}", gamma.compute_name);
  }
}

// The rows are independent: a failure to compile, to make the module or to make the pipeline costs
// only that row's slot.
void PresentationResources::CreateRedBlueFallbacks(VkShaderModule vertex) {
  for (const auto& [name, is_compute, variant] : kRedBlueFallbacks) {
    const std::vector<uint32_t> spirv =
        Compile(name, is_compute ? VK_SHADER_STAGE_COMPUTE_BIT : VK_SHADER_STAGE_FRAGMENT_BIT,
                shaders::kApplyGamma,
                {{"COMPUTE", is_compute},
                 {"PWL", variant.pwl},
                 {"LUMA", variant.luma},
                 {"SWAP_RED_BLUE", variant.swap_red_blue}});
    if (spirv.empty()) continue;
    const Unique<VkShaderModule> module = util::CreateShaderModule(device_, spirv);
    if (!module) {
      QOR_GPU_LOG_WARN("Failed to create {} shader module", name);
      continue;
    }
    // For the last row this is compute_pipelines_[7], from 1 | 2 | 4.
    Unique<VkPipeline>& pipeline =
        (is_compute ? compute_pipelines_ : graphics_pipelines_)[Index(variant)];
    pipeline = is_compute
                   ? util::CreateComputePipeline(device_, compute_layout_.get(), module.get())
                   : CreateGraphicsPipeline(vertex, module.get());
    if (!pipeline) QOR_GPU_LOG_WARN("Failed to create {} pipeline", name);
  }
}

// Both qualities come from one source and differ in the EXTREME macro. The bool doubles as the
// array index, 0 for normal and 1 for extreme, and either can exist without the other.
void PresentationResources::CreateFxaaPipelines() {
  for (const bool extreme : {false, true}) {
    const std::vector<uint32_t> spirv =
        Compile(extreme ? "extreme FXAA compute" : "FXAA compute", VK_SHADER_STAGE_COMPUTE_BIT,
                shaders::kFxaaComp, {{"EXTREME", extreme}});
    if (spirv.empty()) continue;
    fxaa_pipelines_[extreme] = util::CreateComputePipeline(device_, fxaa_layout_.get(), spirv);
    if (fxaa_pipelines_[extreme]) continue;
    QOR_GPU_LOG_WARN("Failed to create the {}FXAA compute pipeline",
                     extreme ? "extreme-quality " : "");
  }
}

}  // namespace qor::graphics::vulkan
