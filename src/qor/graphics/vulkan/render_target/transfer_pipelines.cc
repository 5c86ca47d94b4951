/*
 * Makes the Vulkan objects that ownership transfers are drawn with. The vertex shader and the
 * pipeline layouts come first, in Initialize, which must have succeeded before pipelines are asked
 * for. After that, GetTransferPipelines looks its key up and, on a miss, has CreatePipelines
 * gather the render pass and the fragment shader and call CreatePipeline for each pipeline needed.
 * Shaders are cached apart from pipelines, so keys that differ only in their render pass share one
 * module. The device features read in the constructor shape both the generated SPIR-V and the
 * number of pipelines.
 */
#include "qor/graphics/vulkan/render_target/transfer_pipelines.h"

#include <xxhash.h>

#include <bit>

#include "qor/base/bits.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/vulkan/render_target/creation.h"
#include "qor/graphics/vulkan/render_target/shader_code.h"

namespace qor::graphics::vulkan {
namespace {

using xenos::MsaaSamples;

constexpr VkVertexInputBindingDescription kVertexBinding{0, sizeof(TransferPipelines::Vertex),
                                                         VK_VERTEX_INPUT_RATE_VERTEX};
constexpr VkVertexInputAttributeDescription kPosition{0, 0, VK_FORMAT_R32G32_SFLOAT, 0};
constexpr VkPipelineVertexInputStateCreateInfo kVertexInput{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
    .vertexBindingDescriptionCount = 1,
    .pVertexBindingDescriptions = &kVertexBinding,
    .vertexAttributeDescriptionCount = 1,
    .pVertexAttributeDescriptions = &kPosition};
constexpr VkPipelineInputAssemblyStateCreateInfo kInputAssembly{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
    .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};
// The viewport and scissor pointers stay null because both states are dynamic, so they have to be
// set on the command buffer before drawing.
constexpr VkPipelineViewportStateCreateInfo kViewport{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
    .viewportCount = 1,
    .scissorCount = 1};
// The fields left at zero mean filled polygons and no culling, so the winding of the triangles
// does not matter.
constexpr VkPipelineRasterizationStateCreateInfo kRasterization{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO, .lineWidth = 1.0f};
// The last is for stencil bits only.
constexpr std::array kDynamicStates{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                    VK_DYNAMIC_STATE_STENCIL_WRITE_MASK};
constexpr VkSpecializationMapEntry kSampleConstant{kTransferSampleConstantId, 0, sizeof(uint32_t)};

constexpr VkColorComponentFlags kAllComponents =
    VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
    VK_COLOR_COMPONENT_A_BIT;

Unique<VkPipelineLayout> CreateLayout(const VulkanDevice& device,
                                      const RenderTargetDescriptors& descriptors,
                                      const TransferPipelineLayoutInfo& info) {
  // By the bits of TransferUsedDescriptorSet.
  const std::array all_sets{descriptors.storage_buffer_layout(), descriptors.target_layout(true),
                            descriptors.target_layout(true), descriptors.target_layout(false)};
  // The sets are packed in bit order, so their numbers match what IndexOf gives the shader. For
  // colour with a host depth texture the mask is 0b1010: the host depth texture becomes set 0 and
  // the colour texture set 1.
  std::vector<VkDescriptorSetLayout> sets;
  for (const uint32_t bit : SetBits(info.descriptor_sets)) sets.push_back(all_sets[bit]);
  // One word for each bit in use: an address and a stencil mask take 8 bytes.
  const VkPushConstantRange constants{
      VK_SHADER_STAGE_FRAGMENT_BIT, 0,
      static_cast<uint32_t>(std::popcount(info.push_constants) * sizeof(uint32_t))};
  return CreatePipelineLayout(device, sets, {&constants, 1});
}

// The host samples that hold the guest's.
VkSampleMask GetSamplesInUse(const RenderTargetConfig& config, MsaaSamples samples) {
  // Here the two guest samples live in host samples 0 and 3, so the mask leaves out 1 and 2.
  if (samples == MsaaSamples::k2X && !config.msaa_2x_attachments_supported) return 0b1001;
  // A Vulkan sample count flag has the value of its count, so 4 samples give 0b1111.
  return (1u << config.GetSampleCount(samples)) - 1;
}

VkPipelineDepthStencilStateCreateInfo DescribeDepthStencil(TransferOutput output,
                                                           bool has_stencil_export) {
  // The zeroed state has both tests off, and a colour output keeps it that way.
  VkPipelineDepthStencilStateCreateInfo state{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  if (output == TransferOutput::kDepth) {
    // Vulkan writes depth only while the depth test is enabled, so the test is on even when its
    // comparison lets everything pass.
    state.depthTestEnable = state.depthWriteEnable = VK_TRUE;
    // Leaving equal depth alone lets the host keep it compressed.
    state.depthCompareOp =
        FLAGS_depth_transfer_not_equal_test.Get() ? VK_COMPARE_OP_NOT_EQUAL : VK_COMPARE_OP_ALWAYS;
  }
  if (output == TransferOutput::kStencilBit ||
      (output == TransferOutput::kDepth && has_stencil_export)) {
    state.stencilTestEnable = VK_TRUE;
    // Without export, the reference of 0xFF puts ones in the bits that the dynamic write mask
    // opens: a mask of 0x04 sets bit 2 and leaves the rest. With export, the shader's value takes
    // the place of the reference. Replacing on depth failure matters for the not-equal test, which
    // a fragment with unchanged depth fails although it may bring new stencil.
    state.front = state.back = {.failOp = VK_STENCIL_OP_KEEP,
                                .passOp = VK_STENCIL_OP_REPLACE,
                                .depthFailOp = VK_STENCIL_OP_REPLACE,
                                .compareOp = VK_COMPARE_OP_ALWAYS,
                                .writeMask = 0xFF,
                                .reference = 0xFF};
  }
  return state;
}

VkPipelineShaderStageCreateInfo DescribeStage(VkShaderStageFlagBits stage, VkShaderModule module,
                                              const VkSpecializationInfo* specialization) {
  return {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
          .stage = stage,
          .module = module,
          .pName = "main",
          .pSpecializationInfo = specialization};
}

// `color_format` is the storage that the result points to.
VkPipelineRenderingCreateInfo DescribeRendering(const RenderTargetConfig& config, RenderPassKey key,
                                                VkFormat& color_format) {
  VkPipelineRenderingCreateInfo info{.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  if (key.depth_used) {
    info.depthAttachmentFormat = info.stencilAttachmentFormat =
        config.GetDepthVulkanFormat(key.depth_format);
  } else {
    color_format =
        config.GetColorOwnershipTransferVulkanFormat(key.GetColorFormat(0), key.msaa_samples);
    info.colorAttachmentCount = 1;
    info.pColorAttachmentFormats = &color_format;
  }
  return info;
}

}  // namespace

size_t TransferPipelineKey::Hasher::operator()(const TransferPipelineKey& key) const {
  // Hashing the raw bytes agrees with operator== as long as the key has no padding. Unused bits
  // count in both, so they must match in keys that are meant to be equal.
  return XXH3_64bits(&key, sizeof(key));
}

TransferPipelines::TransferPipelines(Services& services, const RenderTargetConfig& config,
                                     RenderPasses& render_passes)
    : services_(services),
      config_(config),
      render_passes_(render_passes),
      features_{.stencil_export = services.device.extensions().EXT_shader_stencil_export,
                .sample_rate_shading = services.device.properties().sampleRateShading != VK_FALSE} {
}

bool TransferPipelines::Initialize(const RenderTargetDescriptors& descriptors) {
  vertex_shader_ = util::CreateShaderModule(services_.device, shaders::passthrough_position_xy_vs);
  if (!CheckCreated(vertex_shader_, "the render target ownership transfer vertex shader")) {
    return false;
  }
  for (size_t i = 0; i < layouts_.size(); ++i) {
    // The index is the one that layout_index() yields for a shader key, so this array has to stay
    // in the order of kTransferPipelineLayoutInfos.
    layouts_[i] = CreateLayout(services_.device, descriptors, kTransferPipelineLayoutInfos[i]);
    if (!CheckCreated(layouts_[i], "the render target ownership transfer pipeline layout {}", i)) {
      return false;
    }
  }
  return true;
}

VkShaderModule TransferPipelines::GetTransferShader(TransferShaderKey key) {
  // A new entry starts as a null handle and stays null if creation fails. Later calls then find it
  // and return null without building or logging again.
  const auto [entry, is_new] = shaders_.try_emplace(ToWord(key));
  if (is_new) {
    entry->second =
        util::CreateShaderModule(services_.device, BuildTransferShader(config_, features_, key));
    CheckCreated(entry->second, "the render target ownership transfer shader 0x{:08X}",
                 ToWord(key));
  }
  return entry->second.get();
}

std::span<const Unique<VkPipeline>> TransferPipelines::GetTransferPipelines(
    TransferPipelineKey key) {
  // The returned span views the vector inside the map. References to unordered_map elements
  // survive rehashing, so adding other keys leaves earlier spans valid.
  const auto [entry, is_new] = pipelines_.try_emplace(key);
  if (is_new) entry->second = CreatePipelines(key);
  return entry->second;
}

std::vector<Unique<VkPipeline>> TransferPipelines::CreatePipelines(TransferPipelineKey key) {
  // Declared here because `rendering` may point to it, and both must live until the last pipeline
  // is created.
  VkFormat color_format;
  const VkPipelineRenderingCreateInfo rendering =
      DescribeRendering(config_, key.render_pass, color_format);
  // An index of -1 tells Vulkan to take the parent of a derivative from basePipelineHandle
  // instead.
  VkGraphicsPipelineCreateInfo info{.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                    .basePipelineIndex = -1};
  if (services_.uses_dynamic_rendering) {
    // With dynamic rendering the render pass stays null and the attachment formats come from this
    // chained structure.
    info.pNext = &rendering;
  } else {
    info.renderPass = render_passes_.GetHostRenderTargetsRenderPass(key.render_pass);
    if (!info.renderPass) return {};
  }
  const VkShaderModule shader = GetTransferShader(key.shader);
  if (!shader) return {};

  const MsaaSamples samples = key.shader.dest_msaa_samples;
  // A multisampled destination needs a separate value for each sample. If the device cannot run
  // the shader per sample, each sample gets a pipeline of its own.
  const bool is_per_sample = samples != MsaaSamples::k1X && !features_.sample_rate_shading;
  if (is_per_sample) info.flags = VK_PIPELINE_CREATE_ALLOW_DERIVATIVES_BIT;
  std::vector<Unique<VkPipeline>> pipelines;
  // Four samples without sample rate shading give pipelines for samples 0 to 3, and the mask
  // 0b1001 gives two, for samples 0 and 3. Otherwise the mask 1 makes the loop run once, and no
  // sample is singled out.
  for (const uint32_t sample : SetBits(is_per_sample ? GetSamplesInUse(config_, samples) : 1u)) {
    Unique<VkPipeline> pipeline =
        CreatePipeline(key, shader, is_per_sample ? std::optional(sample) : std::nullopt, info);
    if (!CheckCreated(pipeline,
                      "the render target ownership transfer pipeline for render pass 0x{:08X}, "
                      "shader 0x{:08X}{}",
                      ToWord(key.render_pass), ToWord(key.shader),
                      pipelines.empty() ? "" : fmt::format(", sample {}", pipelines.size()))) {
      // Dropping the pipelines already made keeps the result all or nothing, so a transfer is not
      // drawn with some of its samples left out.
      return {};
    }
    pipelines.push_back(std::move(pipeline));
    // Later pipelines derive from the first, which was made with derivatives allowed. The first
    // must therefore be in the vector before its handle is taken.
    info.flags = VK_PIPELINE_CREATE_DERIVATIVE_BIT;
    info.basePipelineHandle = pipelines.front().get();
  }
  return pipelines;
}

// Fills in the rest of `info` and creates the pipeline. `info` is a copy, so the pointers to
// locals stored in it do not reach the caller's structure, which is used again for the next
// sample.
Unique<VkPipeline> TransferPipelines::CreatePipeline(TransferPipelineKey key,
                                                     VkShaderModule fragment_shader,
                                                     std::optional<uint32_t> only_sample,
                                                     VkGraphicsPipelineCreateInfo info) const {
  const TransferOutput output = key.shader.output();
  const MsaaSamples samples = key.shader.dest_msaa_samples;

  const uint32_t sample = only_sample.value_or(0);
  const VkSpecializationInfo specialization{1, &kSampleConstant, sizeof(sample), &sample};
  // The fragment shader has a sample constant just when the destination is multisampled and sample
  // rate shading is missing, which is also when `only_sample` is set.
  const std::array stages{DescribeStage(VK_SHADER_STAGE_VERTEX_BIT, vertex_shader_.get(), nullptr),
                          DescribeStage(VK_SHADER_STAGE_FRAGMENT_BIT, fragment_shader,
                                        only_sample ? &specialization : nullptr)};
  // The mask keeps a single-sample pipeline from touching the other samples: sample 2 gives 0b100.
  // It must name the same sample as the specialization constant, or data would land in the wrong
  // one.
  const VkSampleMask sample_mask = only_sample ? 1u << sample : GetSamplesInUse(config_, samples);
  // A minimum of 1.0 asks for one invocation per sample, so that gl_SampleID takes each value in
  // turn.
  const VkPipelineMultisampleStateCreateInfo multisample{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = config_.GetSampleCount(samples),
      .sampleShadingEnable = samples != MsaaSamples::k1X && !only_sample,
      .minSampleShading = 1.0f,
      .pSampleMask = &sample_mask};
  const VkPipelineDepthStencilStateCreateInfo depth_stencil =
      DescribeDepthStencil(output, features_.stencil_export);

  // Zeroed entries have an empty write mask, so the other colour attachments of the render pass
  // keep their contents.
  std::array<VkPipelineColorBlendAttachmentState, xenos::kMaxColorRenderTargets> colors{};
  if (output == TransferOutput::kColor) {
    colors[key.shader.dest_color_index].colorWriteMask = kAllComponents;
  }
  const VkPipelineColorBlendStateCreateInfo blend{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
      .attachmentCount = key.render_pass.GetColorAttachmentCount(),
      .pAttachments = colors.data()};
  // The stencil write mask is last in the list, so a count of 2 leaves it out and the static mask
  // of 0xFF applies.
  const VkPipelineDynamicStateCreateInfo dynamic{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
      .dynamicStateCount = output == TransferOutput::kStencilBit ? 3u : 2u,
      .pDynamicStates = kDynamicStates.data()};

  info.stageCount = stages.size();
  info.pStages = stages.data();
  info.pVertexInputState = &kVertexInput;
  info.pInputAssemblyState = &kInputAssembly;
  info.pViewportState = &kViewport;
  info.pRasterizationState = &kRasterization;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth_stencil;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = layout(key.shader);
  return Create(services_.device, info);
}

}  // namespace qor::graphics::vulkan
