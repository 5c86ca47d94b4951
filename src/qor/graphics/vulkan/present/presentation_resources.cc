/*
 * Builds the fixed Vulkan objects for applying a gamma ramp and FXAA to a picture. Initialize
 * makes the set layouts first, then the pool and the sets that follow them, then the sampler,
 * pipeline layouts, render pass and pipelines. The ramp sets are written here once, while the sets
 * of each frame are only allocated and get their image views later. Failures of the objects made
 * here stop the chain, but missing gamma compute or FXAA pipelines do not.
 */
#include "qor/graphics/vulkan/present/presentation_resources.h"

#include "qor/graphics/vulkan/services/descriptors.h"
#include "qor/graphics/vulkan/services/messages.h"
#include "qor/logging/log.h"
#include "qor/ui/vulkan/presenter.h"

namespace qor::graphics::vulkan {
namespace {

constexpr VkShaderStageFlags kCompute = VK_SHADER_STAGE_COMPUTE_BIT;
// The ramp and the source are read by both the graphics and the compute path, so their layouts
// must name both stages.
constexpr VkShaderStageFlags kFragmentAndCompute = VK_SHADER_STAGE_FRAGMENT_BIT | kCompute;

// What CreateSetLayouts needs for one kind of set; name serves only the error message.
struct SetKindInfo {
  const char* name;
  VkDescriptorType type;
  VkShaderStageFlags stages;
};

// In the order of SetKind.
constexpr SetKindInfo kSetKinds[] = {
    {"sampled image", VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kFragmentAndCompute},
    {"uniform texel buffer", VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, kFragmentAndCompute},
    {"combined image sampler", VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kCompute},
    {"storage image", VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, kCompute},
};

}  // namespace

// The || chain stops at the first failure, and its order matters: each step uses handles made by
// earlier ones. Meant to run once, since CreateRampSets appends to ramp_sets_.
bool PresentationResources::Initialize(std::span<const Unique<VkBufferView>> ramp_views) {
  if (!CreateSetLayouts() || !CreateDescriptorPool(ramp_views.size()) ||
      !CreateRampSets(ramp_views) || !AllocateFrameSets() || !CreateFxaaSampler() ||
      !CreatePipelineLayouts() || !CreateRenderPass() || !CreateGraphicsPipelines()) {
    return false;
  }
  CreateComputePipelines();
  CreateFxaaPipelines();
  return true;
}

bool PresentationResources::CreateSetLayouts() {
  for (size_t i = 0; i < kKinds; ++i) {
    // Each layout has a single descriptor at binding 0, so shaders tell their resources apart by
    // set number.
    const VkDescriptorSetLayoutBinding binding{0, kSetKinds[i].type, 1, kSetKinds[i].stages};
    set_layouts_[i] = CreateSetLayout(device_, {&binding, 1});
    if (set_layouts_[i]) continue;
    QOR_GPU_LOG_ERROR("Failed to create the presentation {} descriptor set layout",
                      kSetKinds[i].name);
    return false;
  }
  return true;
}

bool PresentationResources::CreateDescriptorPool(uint32_t ramp_set_count) {
  constexpr uint32_t kFrames = Submissions::kMaxFramesInFlight;
  // Each frame takes one sampled image, one combined image sampler and two storage images, which
  // makes four sets, and each ramp view adds one. With 3 frames and 2 views that would be 3 + 3 +
  // 6 + 2 = 14 sets. A new set in FrameSets needs room both here and in maxSets.
  const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kFrames},
                                        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kFrames},
                                        {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 2 * kFrames},
                                        {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, ramp_set_count}};
  pool_ = Create(device_,
                 VkDescriptorPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                            .maxSets = 4 * kFrames + ramp_set_count,
                                            .poolSizeCount = std::size(sizes),
                                            .pPoolSizes = sizes});
  return pool_ || Fail("Failed to create the presentation descriptor pool");
}

bool PresentationResources::AllocateSet(SetKind kind, const char* name, VkDescriptorSet& set) {
  set = AllocateDescriptorSet(device_, pool_.get(), set_layouts_[kind].get());
  if (!set) QOR_GPU_LOG_ERROR("Failed to allocate the {} descriptor sets", name);
  return set != VK_NULL_HANDLE;
}

// The sets keep the order of the views, so ramp_set takes a view's index. They are not rewritten
// afterwards, so the views must live as long as the sets are used.
bool PresentationResources::CreateRampSets(std::span<const Unique<VkBufferView>> views) {
  for (const Unique<VkBufferView>& view : views) {
    if (!AllocateSet(kUniformTexelBuffer, "gamma ramp", ramp_sets_.emplace_back())) return false;
    const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                     .dstSet = ramp_sets_.back(),
                                     .descriptorCount = 1,
                                     .descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                     .pTexelBufferView = &view.get()};
    device_.functions().vkUpdateDescriptorSets(device_.device(), 1, &write, 0, nullptr);
  }
  return true;
}

// A set must not be updated while the GPU may still read it, hence separate sets for each frame in
// flight. all_of stops at the first failed allocation.
bool PresentationResources::AllocateFrameSets() {
  return std::ranges::all_of(frame_sets_, [&](FrameSets& sets) {
    return AllocateSet(kSampledImage, "presentation source image", sets.source) &&
           AllocateSet(kCombinedImageSampler, "presentation FXAA source image", sets.fxaa_source) &&
           AllocateSet(kStorageImage, "presentation destination storage image", sets.destination) &&
           AllocateSet(kStorageImage, "presentation FXAA destination storage image",
                       sets.fxaa_destination);
  });
}

// Linear filtering lets the shader blend neighboring texels with one read between them, and
// clamping repeats the edge texels for reads outside the image. With clamping the border color has
// no effect.
bool PresentationResources::CreateFxaaSampler() {
  fxaa_sampler_ =
      Create(device_, VkSamplerCreateInfo{.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
                                          .magFilter = VK_FILTER_LINEAR,
                                          .minFilter = VK_FILTER_LINEAR,
                                          .mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST,
                                          .addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                                          .addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                                          .addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                                          .maxAnisotropy = 1.0f,
                                          .borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK});
  return fxaa_sampler_ || Fail("Failed to create the presentation FXAA sampler");
}

bool PresentationResources::CreatePipelineLayouts() {
  const VkDescriptorSetLayout ramp = set_layouts_[kUniformTexelBuffer].get();
  const VkDescriptorSetLayout source = set_layouts_[kSampledImage].get();
  const VkDescriptorSetLayout destination = set_layouts_[kStorageImage].get();
  // The position in the array is the set number: ramp 0, source 1 and, for compute, destination 2.
  // Binding code must use the same order.
  graphics_layout_ = CreatePipelineLayout(device_, std::array{ramp, source});
  if (!graphics_layout_) return Fail("Failed to create the gamma ramp application pipeline layout");

  // The gamma shaders get only the size, the first 8 bytes of PushConstants; FXAA gets all 16,
  // with the texel size after it. Pushing more than a layout's range is invalid.
  compute_layout_ = CreatePipelineLayout(
      device_, std::array{ramp, source, destination},
      std::array{VkPushConstantRange{kCompute, 0, sizeof(PushConstants::size)}});
  if (!compute_layout_) {
    return Fail("Failed to create the gamma ramp application compute pipeline layout");
  }
  fxaa_layout_ = CreatePipelineLayout(
      device_, std::array{set_layouts_[kCombinedImageSampler].get(), destination},
      std::array{VkPushConstantRange{kCompute, 0, sizeof(PushConstants)}});
  return fxaa_layout_ || Fail("Failed to create the FXAA compute pipeline layout");
}

bool PresentationResources::CreateRenderPass() {
  // The old contents are discarded, by both the load operation and the undefined initial layout,
  // so a draw must cover all the pixels that are to be kept. The image ends as a color attachment,
  // and a later use in another layout needs its own transition.
  const VkAttachmentDescription attachment{
      .format = ui::vulkan::VulkanPresenter::kGuestOutputFormat,
      .samples = VK_SAMPLE_COUNT_1_BIT,
      .loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
      .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
      .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
      .stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE,
      .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED,
      .finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  const VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  const VkSubpassDescription subpass{.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS,
                                     .colorAttachmentCount = 1,
                                     .pColorAttachments = &reference};
  // Orders color writes before, in and after the pass against each other. It does not cover reads
  // by shaders, which need a barrier outside the pass.
  const auto dependency = [](uint32_t from, uint32_t to) {
    return VkSubpassDependency{.srcSubpass = from,
                               .dstSubpass = to,
                               .srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                               .dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                               .srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                               .dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                               .dependencyFlags = VK_DEPENDENCY_BY_REGION_BIT};
  };
  const VkSubpassDependency dependencies[] = {dependency(VK_SUBPASS_EXTERNAL, 0),
                                              dependency(0, VK_SUBPASS_EXTERNAL)};
  render_pass_ =
      Create(device_, VkRenderPassCreateInfo{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                             .attachmentCount = 1,
                                             .pAttachments = &attachment,
                                             .subpassCount = 1,
                                             .pSubpasses = &subpass,
                                             .dependencyCount = std::size(dependencies),
                                             .pDependencies = dependencies});
  return render_pass_ || Fail("Failed to create the gamma ramp application render pass");
}

}  // namespace qor::graphics::vulkan
