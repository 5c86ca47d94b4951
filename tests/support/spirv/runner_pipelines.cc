/*
 * Builds the descriptor layouts and pipelines that ShaderRunner runs. CreateLayout works out the
 * bindings from the device's features and from the textures and samplers of the translated
 * shaders, and CreatePipeline adds a graphics pipeline made for one render target. The binding
 * numbers follow from the order in which bindings are added, and the runner's descriptor writes
 * must use the same order. Shader modules live just until the pipeline exists.
 */
#include <utility>

#include "tests/support/spirv/shader_runner.h"

namespace test {
namespace {

using namespace qor::graphics;
using qor::ui::vulkan::Unique;
using qor::ui::vulkan::VulkanDevice;
using Bindings = std::vector<VkDescriptorSetLayoutBinding>;

// Four 32-bit words per vertex. Run binds guest memory from its first byte, so vertex 3 starts at
// byte 48, which is word 12 of memory().
constexpr uint32_t kVertexInputStride = 16;

// Numbers each binding by how many the set already has, so the order of calls is the numbering:
// two images followed by one sampler get 0, 1 and 2. `count` adds separate bindings, while
// `array_size` sets the number of descriptors inside one.
void AddBindings(Bindings& bindings, VkDescriptorType type, size_t count, uint32_t array_size = 1) {
  for (size_t i = 0; i < count; ++i) {
    bindings.push_back(
        {static_cast<uint32_t>(bindings.size()), type, array_size, VK_SHADER_STAGE_ALL});
  }
}

// The shader modules of a graphics pipeline, alive until it is created.
struct Stages {
  Stages(const VulkanDevice& device, const PipelineInfo& info) {
    // The pairs hold references, so no module's words are copied.
    const std::pair<const SpirvModule&, VkShaderStageFlagBits> stages[] = {
        {info.vertex, VK_SHADER_STAGE_VERTEX_BIT},
        {info.tessellation_control, VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT},
        {info.tessellation_evaluation, VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT},
        {info.geometry, VK_SHADER_STAGE_GEOMETRY_BIT},
        {info.fragment, VK_SHADER_STAGE_FRAGMENT_BIT}};
    for (const auto& [module, stage] : stages) {
      // A stage without words is left out of the pipeline.
      if (!module.exists()) continue;
      modules.push_back(qor::ui::vulkan::util::CreateShaderModule(device, module.words));
      // The info stores the raw handle, which stays the same when `modules` grows and moves its
      // owners.
      infos.push_back({.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                       .stage = stage,
                       .module = modules.back().get(),
                       .pName = "main"});
    }
  }

  std::vector<Unique<VkShaderModule>> modules;
  std::vector<VkPipelineShaderStageCreateInfo> infos;
};

Unique<VkPipeline> CreateGraphicsPipeline(const VulkanDevice& device, VkPipelineLayout layout,
                                          const RenderTarget& target, const PipelineInfo& info) {
  // Must stay in scope until Create returns, because the create info points into it and its
  // modules have to exist while the pipeline is built.
  const Stages stages(device, info);
  const VkVertexInputBindingDescription vertices{.binding = 0, .stride = kVertexInputStride};
  // Without attributes both counts are 0, and the shader fetches its vertices by itself or makes
  // them from the vertex index.
  const bool has_attributes = !info.vertex_attributes.empty();
  const VkPipelineVertexInputStateCreateInfo vertex_input{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
      .vertexBindingDescriptionCount = has_attributes ? 1u : 0u,
      .pVertexBindingDescriptions = &vertices,
      .vertexAttributeDescriptionCount = static_cast<uint32_t>(info.vertex_attributes.size()),
      .pVertexAttributeDescriptions = info.vertex_attributes.data()};
  // Vulkan demands patches when there are tessellation stages, so the caller's topology is ignored
  // then.
  const VkPipelineInputAssemblyStateCreateInfo assembly{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology =
          info.tessellation_control.exists() ? VK_PRIMITIVE_TOPOLOGY_PATCH_LIST : info.topology};
  // With one control point per patch, each vertex drawn is a patch of its own: a draw of 4 gives 4
  // patches. Ignored without tessellation.
  const VkPipelineTessellationStateCreateInfo tessellation{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO, .patchControlPoints = 1};
  // The viewport and scissor are fixed in the pipeline, as no dynamic state is declared, so it
  // suits targets of this extent. The height is positive, so y = -1 is the top row.
  const VkRect2D scissor{.extent = target.info().extent};
  const VkViewport viewport{.width = static_cast<float>(scissor.extent.width),
                            .height = static_cast<float>(scissor.extent.height),
                            .maxDepth = 1.0f};
  const VkPipelineViewportStateCreateInfo viewports{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
      .viewportCount = 1,
      .pViewports = &viewport,
      .scissorCount = 1,
      .pScissors = &scissor};
  // Without a fragment shader nothing is rasterized, so depth and stencil stay untouched too; just
  // the effects of the earlier stages remain.
  const VkPipelineRasterizationStateCreateInfo rasterization{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
      .rasterizerDiscardEnable = !info.fragment.exists(),
      .frontFace = info.front_face,
      .lineWidth = 1.0f};
  // The mask is a single word, which is enough for up to 32 samples.
  const VkPipelineMultisampleStateCreateInfo multisample{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = target.info().samples,
      .pSampleMask = &info.sample_mask};
  // Copied so that the type can be filled in here, which lets a caller set just the fields it
  // cares about.
  VkPipelineDepthStencilStateCreateInfo depth_stencil = info.depth_stencil;
  depth_stencil.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
  // The same blend state for each colour attachment, since the count has to equal that of the
  // subpass. A target without colours gives an empty list.
  const std::vector attachments(target.info().colors.size(), info.blend);
  const Float4& constant = info.blend_constant;
  const VkPipelineColorBlendStateCreateInfo blend{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
      .attachmentCount = static_cast<uint32_t>(attachments.size()),
      .pAttachments = attachments.data(),
      .blendConstants = {constant[0], constant[1], constant[2], constant[3]}};
  return Create(
      device, VkGraphicsPipelineCreateInfo{.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                           .stageCount = static_cast<uint32_t>(stages.infos.size()),
                                           .pStages = stages.infos.data(),
                                           .pVertexInputState = &vertex_input,
                                           .pInputAssemblyState = &assembly,
                                           .pTessellationState = &tessellation,
                                           .pViewportState = &viewports,
                                           .pRasterizationState = &rasterization,
                                           .pMultisampleState = &multisample,
                                           .pDepthStencilState = &depth_stencil,
                                           .pColorBlendState = &blend,
                                           .layout = layout,
                                           .renderPass = target.render_pass()});
}

}  // namespace

// Leaves pipeline_ empty for the caller to fill: CreatePipeline puts in a graphics pipeline,
// Dispatch a compute one.
ShaderRunner::Pipeline ShaderRunner::CreateLayout(
    std::initializer_list<const SpirvModule*> modules) const {
  Pipeline pipeline;
  // The smaller the storage buffer range, the more pieces guest memory is split into. WriteBuffers
  // uses the stored count to divide it in the same way.
  pipeline.memory_binding_count_ =
      spirv::GetSharedMemoryBindingCount(config.features.max_storage_buffer_range);

  std::array<Bindings, spirv::kSetCount> sets;
  Bindings& storage = sets[spirv::kSetSharedMemoryAndEdram];
  // The array of memory pieces goes first and the single buffer after it, to land on
  // kBindingSharedMemory and kBindingEdram.
  AddBindings(storage, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, pipeline.memory_binding_count_);
  AddBindings(storage, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1);
  AddBindings(sets[spirv::kSetConstants], ConstantsDescriptorType(config.features),
              constants_.size());
  for (const SpirvModule* module : modules) {
    // A module from GLSL has no shader, so it adds no textures, and its entry in shaders_ stays
    // null.
    if (!module->shader) continue;
    const auto stage = static_cast<size_t>(module->shader->type());
    pipeline.shaders_[stage] = module->shader;
    // The shader type picks both the entry and the texture set, so pass at most one translation of
    // each type; a second would append its bindings after the first one's and take over its entry.
    Bindings& textures = sets[spirv::kSetVertexTextures + stage];
    AddBindings(textures, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                module->shader->host_texture_bindings().size());
    AddBindings(textures, VK_DESCRIPTOR_TYPE_SAMPLER,
                module->shader->host_sampler_bindings().size());
  }

  std::vector<VkDescriptorSetLayout> layouts;
  // Sets without bindings get a layout too, because a layout's position in the array is its set
  // number.
  for (const Bindings& bindings : sets) {
    pipeline.set_layouts_.push_back(
        Create(device_.device(), VkDescriptorSetLayoutCreateInfo{
                                     .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                     .bindingCount = static_cast<uint32_t>(bindings.size()),
                                     .pBindings = bindings.data()}));
    layouts.push_back(pipeline.set_layouts_.back().get());
  }
  pipeline.layout_ =
      Create(device_.device(),
             VkPipelineLayoutCreateInfo{.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                        .setLayoutCount = spirv::kSetCount,
                                        .pSetLayouts = layouts.data()});
  return pipeline;
}

ShaderRunner::Pipeline ShaderRunner::CreatePipeline(const RenderTarget& target,
                                                    const PipelineInfo& info) const {
  // Control and geometry modules are not passed, so a translation there would get no texture
  // bindings. They can still use the memory and the constants, which are visible to all stages.
  Pipeline pipeline = CreateLayout({&info.vertex, &info.tessellation_evaluation, &info.fragment});
  // Not owned: the target must outlive the pipeline. Run also takes a null target to mean compute.
  pipeline.target_ = &target;
  pipeline.reads_vertex_input_ = !info.vertex_attributes.empty();
  pipeline.pipeline_ =
      CreateGraphicsPipeline(device_.device(), pipeline.layout_.get(), target, info);
  return pipeline;
}

}  // namespace test
