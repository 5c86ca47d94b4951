/*
 * Records textured triangles and lines into the command buffer of the current frame. Begin takes
 * the frame from the context and sets the state that all draws share, BeginDrawBatch uploads the
 * geometry, and each Draw sets its scissor, binds what changed and records one call. Work is put
 * off until a draw needs it: pipelines are made per target format and primitive type, and texels
 * and descriptor sets at a texture's first draw. Where a step fails or the context is of another
 * kind, the affected draws are skipped. End forgets the frame and its bindings.
 */
#include "qor/ui/vulkan/immediate_drawer.h"

#include <cstddef>

#include "qor/logging/log.h"
#include "qor/ui/vulkan/shaders.h"

namespace qor::ui::vulkan {
namespace {

constexpr VkFormat kTextureFormat = VK_FORMAT_R8G8B8A8_UNORM;
// Has to match the format above, four channels of one byte, since it sizes the texel copy.
constexpr size_t kTexelSize = 4;
using CoordinateSpace = std::array<float, 2>;

constexpr VkVertexInputBindingDescription kVertexBinding{0, sizeof(ImmediateVertex)};
// The locations 0, 1 and 2 have to match the vertex shader's inputs. The normalised colour format
// turns a byte of 255 into 1.0.
constexpr VkVertexInputAttributeDescription kVertexAttributes[] = {
    {0, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(ImmediateVertex, x)},
    {1, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(ImmediateVertex, u)},
    {2, 0, VK_FORMAT_R8G8B8A8_UNORM, offsetof(ImmediateVertex, color)},
};
constexpr VkPipelineVertexInputStateCreateInfo kVertexInput{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
    .vertexBindingDescriptionCount = 1,
    .pVertexBindingDescriptions = &kVertexBinding,
    .vertexAttributeDescriptionCount = std::size(kVertexAttributes),
    .pVertexAttributeDescriptions = kVertexAttributes,
};
// The rectangles themselves are left null, which is valid only because both are dynamic states.
constexpr VkPipelineViewportStateCreateInfo kOneViewport{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
    .viewportCount = 1,
    .scissorCount = 1,
};
// The fields left at zero mean filled polygons and no culling, so the winding of triangles does
// not matter. The line width must be set, as zero is not valid and other widths need a device
// feature.
constexpr VkPipelineRasterizationStateCreateInfo kSolidFill{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
    .lineWidth = 1,
};
constexpr VkPipelineMultisampleStateCreateInfo kOneSample{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
    .rasterizationSamples = VK_SAMPLE_COUNT_1_BIT,
};
// Colours are not premultiplied: a source of 1.0 at alpha 0.25 over 0.4 gives 0.25 + 0.75 * 0.4 =
// 0.55. Alpha uses a source factor of one, so the same source over an opaque target gives 0.25 +
// 0.75 = 1 and the target stays opaque.
constexpr VkPipelineColorBlendAttachmentState kBlendOver{
    .blendEnable = VK_TRUE,
    .srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA,
    .dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
    .srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE,
    .dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
    .colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                      VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT,
};
constexpr VkPipelineColorBlendStateCreateInfo kBlendState{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
    .attachmentCount = 1,
    .pAttachments = &kBlendOver,
};
// Keeps the target's size out of the pipelines, so a resize needs no new ones. In return Begin
// must set the viewport and Draw the scissor before anything is drawn.
constexpr VkDynamicState kDynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
constexpr VkPipelineDynamicStateCreateInfo kDynamicState{
    .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
    .dynamicStateCount = std::size(kDynamicStates),
    .pDynamicStates = kDynamicStates,
};

VkPipelineShaderStageCreateInfo Stage(VkShaderStageFlagBits stage, VkShaderModule module) {
  return {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
          .stage = stage,
          .module = module,
          .pName = "main"};
}

}  // namespace

// The one set of a texture's view and sampler, in a pool of its own that frees it.
struct VulkanImmediateDrawer::TextureSet {
  Unique<VkDescriptorPool> pool;
  VkDescriptorSet set = VK_NULL_HANDLE;
};

// Either owns its image through `storage` or wraps a view that belongs to the caller. Destroying
// it drops only its own shares, so what a frame in flight still uses lives on until that frame
// lets go.
class VulkanImmediateDrawer::Texture final : public ImmediateTexture {
 public:
  // Shared with the frames in flight that draw the texture.
  struct Storage {
    // Declared before the view, so that the view is destroyed first.
    util::DedicatedImage image;
    Unique<VkImageView> view;
  };

  Texture(uint32_t width, uint32_t height, VkImageView view, VkSampler sampler)
      : ImmediateTexture(width, height), view(view), sampler(sampler) {}

  // Not owned here: it belongs to `storage`, or for a wrapped view to the caller.
  const VkImageView view;
  // Belongs to the drawer, so the texture cannot be drawn once the drawer is gone.
  const VkSampler sampler;
  // Null for a wrapped view.
  std::shared_ptr<Storage> storage;
  // Made at the first draw of the texture, and shared with the frames in flight that bind it.
  std::shared_ptr<const TextureSet> set;
  // Held until the first frame that draws the texture uploads them.
  std::vector<uint8_t> texels;
};

std::unique_ptr<VulkanImmediateDrawer> VulkanImmediateDrawer::Create(const VulkanDevice& device) {
  static constexpr uint8_t kWhite[kTexelSize] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::unique_ptr<VulkanImmediateDrawer> drawer(new VulkanImmediateDrawer(device));
  if (drawer->CreateLayoutsAndShaders() && drawer->CreateSamplers()) {
    // Draws without a texture bind this single white texel, so they need no pipeline of their own.
    // It is made last and stays null if an earlier step failed, which is why it alone decides the
    // result.
    drawer->white_ = drawer->CreateTexture(1, 1, ImmediateTextureFilter::kNearest, false, kWhite);
  }
  if (drawer->white_) return drawer;
  QOR_LOG_ERROR("Failed to create the Vulkan immediate drawer");
  return nullptr;
}

// Frames share only the storage and sets of textures. The pipelines, samplers and layouts die with
// the drawer, so the GPU must have finished with them first.
VulkanImmediateDrawer::~VulkanImmediateDrawer() { util::WaitForGraphicsQueue(device_); }

std::unique_ptr<ImmediateTexture> VulkanImmediateDrawer::CreateTexture(
    uint32_t width, uint32_t height, ImmediateTextureFilter filter, bool repeat,
    const uint8_t* data) {
  const uint32_t limit = device_.properties().maxImageDimension2D;
  // Vulkan allows no image with a zero side or one above the device's limit.
  if (!data || width == 0 || height == 0 || width > limit || height > limit) return nullptr;
  auto image = util::CreateDedicatedAllocationImage(
      device_, util::Image2DInfo(kTextureFormat, {width, height},
                                 VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT));
  if (!image) return nullptr;
  auto view = util::CreateImageView2D(device_, image->image.get(), kTextureFormat);
  if (!view) return nullptr;
  // Reads the raw view handle before the next statement moves its owner into the storage.
  auto texture = std::make_unique<Texture>(width, height, view.get(), SamplerFor(filter, repeat));
  texture->storage =
      std::make_shared<Texture::Storage>(Texture::Storage{std::move(*image), std::move(view)});
  // Copies the data, rows packed without gaps, so the caller may free it at once. The product
  // starts with a size_t: 32768 by 32768 texels take 2^32 bytes, one more than 32 bits can hold.
  texture->texels.assign(data, data + kTexelSize * width * height);
  return texture;
}

// Leaves `storage` and `texels` empty, so nothing is uploaded. The caller keeps the view alive
// while frames use it, and its image must be in the layout that CreateTextureSet names.
std::unique_ptr<ImmediateTexture> VulkanImmediateDrawer::WrapImageView(VkImageView view,
                                                                       uint32_t width,
                                                                       uint32_t height) {
  return std::make_unique<Texture>(width, height, view,
                                   SamplerFor(ImmediateTextureFilter::kLinear, false));
}

void VulkanImmediateDrawer::Begin(UIDrawContext& context, float coordinate_space_width,
                                  float coordinate_space_height) {
  ImmediateDrawer::Begin(context, coordinate_space_width, coordinate_space_height);
  const auto* vulkan_context = dynamic_cast<VulkanUIDrawContext*>(&context);
  // The frame stays null here, and BeginDrawBatch then ignores every batch.
  if (!vulkan_context) return;
  frame_ = &vulkan_context->frame();
  const DeviceFunctions& vk = device_.functions();
  const VkViewport viewport{.width = static_cast<float>(context.render_target_width()),
                            .height = static_cast<float>(context.render_target_height()),
                            .maxDepth = 1};
  vk.vkCmdSetViewport(frame_->commands(), 0, 1, &viewport);
  const CoordinateSpace space{coordinate_space_width, coordinate_space_height};
  // May come before any pipeline is bound, because all pipelines of this drawer share this layout.
  // The values then hold for the whole frame.
  vk.vkCmdPushConstants(frame_->commands(), pipeline_layout_.get(), VK_SHADER_STAGE_VERTEX_BIT, 0,
                        sizeof(space), &space);
}

void VulkanImmediateDrawer::BeginDrawBatch(const ImmediateDrawBatch& batch) {
  if (!frame_ || batch.vertices.empty()) return;
  const DeviceFunctions& vk = device_.functions();
  const auto vertices = frame_->Upload(std::as_bytes(batch.vertices));
  // On failure the batch stays at kNone, and Draw skips all that belongs to it. A failed index
  // upload below ends the same way instead of drawing the vertices in order.
  if (!vertices) return;
  vk.vkCmdBindVertexBuffers(frame_->commands(), 0, 1, &vertices->buffer, &vertices->offset);
  if (batch.indices.empty()) {
    batch_ = Batch::kInOrder;
  } else if (const auto indices = frame_->Upload(std::as_bytes(batch.indices))) {
    // Indices of 16 bits reach 65536 vertices; a draw's base vertex lets it reach further into the
    // buffer.
    vk.vkCmdBindIndexBuffer(frame_->commands(), indices->buffer, indices->offset,
                            VK_INDEX_TYPE_UINT16);
    batch_ = Batch::kIndexed;
  }
}

void VulkanImmediateDrawer::Draw(const ImmediateDraw& draw) {
  if (batch_ == Batch::kNone || draw.count == 0) return;
  const VkExtent2D extent = frame_->target().extent;
  const PixelRect rect = ScissorInPixels(draw, coordinate_space_width(), coordinate_space_height(),
                                         extent.width, extent.height);
  // Gives null for a texture that another kind of drawer made, and the draw is then skipped.
  auto* texture = dynamic_cast<Texture*>(draw.texture ? draw.texture : white_.get());
  // The empty clip is tested first, so a draw that shows nothing neither creates a pipeline nor
  // uploads a texture.
  if (rect.empty() || !texture || !BindPipeline(draw.primitive_type) || !BindTexture(*texture)) {
    return;
  }
  const DeviceFunctions& vk = device_.functions();
  const VkRect2D scissor{{static_cast<int32_t>(rect.x), static_cast<int32_t>(rect.y)},
                         {rect.width, rect.height}};
  vk.vkCmdSetScissor(frame_->commands(), 0, 1, &scissor);
  if (batch_ == Batch::kIndexed) {
    vk.vkCmdDrawIndexed(frame_->commands(), draw.count, 1, draw.index_offset,
                        static_cast<int32_t>(draw.base_vertex), 0);
  } else {
    // With no index buffer both offsets simply add up: offset 6 and base 100 start at vertex 106.
    // The indexed call starts at index 6 instead and adds 100 to each index it reads.
    vk.vkCmdDraw(frame_->commands(), draw.count, 1, draw.index_offset + draw.base_vertex, 0);
  }
}

void VulkanImmediateDrawer::EndDrawBatch() { batch_ = Batch::kNone; }

void VulkanImmediateDrawer::End() {
  // Bindings last only for one command buffer, so the next frame has to bind its pipeline and
  // texture anew.
  frame_ = nullptr;
  bound_pipeline_ = VK_NULL_HANDLE;
  bound_texture_ = nullptr;
  ImmediateDrawer::End();
}

bool VulkanImmediateDrawer::CreateLayoutsAndShaders() {
  // Binding 0 has to match the fragment shader, and the type and count must agree with the pool
  // and the write in CreateTextureSet.
  const VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                             VK_SHADER_STAGE_FRAGMENT_BIT};
  set_layout_ = vulkan::Create(
      device_,
      VkDescriptorSetLayoutCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                      .bindingCount = 1,
                                      .pBindings = &binding});
  if (!set_layout_) return false;
  // Sized by the same type that Begin pushes, two floats or 8 bytes, so the range and the push
  // stay equal.
  const VkPushConstantRange constants{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(CoordinateSpace)};
  pipeline_layout_ = vulkan::Create(
      device_, VkPipelineLayoutCreateInfo{.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                          .setLayoutCount = 1,
                                          .pSetLayouts = &set_layout_.get(),
                                          .pushConstantRangeCount = 1,
                                          .pPushConstantRanges = &constants});
  vertex_shader_ = util::CreateShaderModule(device_, shaders::kImmediateVert);
  fragment_shader_ = util::CreateShaderModule(device_, shaders::kImmediateFrag);
  return pipeline_layout_ && vertex_shader_ && fragment_shader_;
}

bool VulkanImmediateDrawer::CreateSamplers() {
  for (bool linear : {false, true}) {
    for (bool repeat : {false, true}) {
      const VkFilter filter = linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
      const auto address =
          repeat ? VK_SAMPLER_ADDRESS_MODE_REPEAT : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
      // Both flags serve as indices of 0 or 1, giving four samplers; [1][0] is the linear, clamped
      // one that wrapped views use. SamplerFor relies on the same order.
      samplers_[linear][repeat] = vulkan::Create(
          device_, VkSamplerCreateInfo{.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
                                       .magFilter = filter,
                                       .minFilter = filter,
                                       .addressModeU = address,
                                       .addressModeV = address});
      if (!samplers_[linear][repeat]) return false;
    }
  }
  return true;
}

VkSampler VulkanImmediateDrawer::SamplerFor(ImmediateTextureFilter filter, bool repeat) const {
  return samplers_[filter == ImmediateTextureFilter::kLinear][repeat].get();
}

// Needs a current frame, whose target supplies the render pass. No depth state is given, so that
// pass must not use a depth attachment. Any type but lines is drawn as a triangle list.
Unique<VkPipeline> VulkanImmediateDrawer::CreatePipeline(ImmediatePrimitiveType type) const {
  const std::array stages{Stage(VK_SHADER_STAGE_VERTEX_BIT, vertex_shader_.get()),
                          Stage(VK_SHADER_STAGE_FRAGMENT_BIT, fragment_shader_.get())};
  const VkPipelineInputAssemblyStateCreateInfo assembly{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = type == ImmediatePrimitiveType::kLines ? VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                                                         : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,
  };
  const VkGraphicsPipelineCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
      .stageCount = stages.size(),
      .pStages = stages.data(),
      .pVertexInputState = &kVertexInput,
      .pInputAssemblyState = &assembly,
      .pViewportState = &kOneViewport,
      .pRasterizationState = &kSolidFill,
      .pMultisampleState = &kOneSample,
      .pColorBlendState = &kBlendState,
      .pDynamicState = &kDynamicState,
      .layout = pipeline_layout_.get(),
      .renderPass = frame_->target().render_pass,
  };
  Unique<VkPipeline> pipeline = vulkan::Create(device_, info);
  if (!pipeline) QOR_LOG_ERROR("Failed to create the Vulkan pipeline of the immediate drawer");
  return pipeline;
}

bool VulkanImmediateDrawer::BindPipeline(ImmediatePrimitiveType type) {
  // A failed creation leaves a null entry that is found again later, so it is neither retried nor
  // logged at every draw. Keying by format relies on targets of one format having compatible
  // render passes.
  const auto [entry, is_new] = pipelines_.try_emplace({frame_->target().format, type});
  if (is_new) entry->second = CreatePipeline(type);
  const VkPipeline pipeline = entry->second.get();
  if (!pipeline) return false;
  // Stores the new pipeline and compares the old one in one step, so successive draws of one type
  // bind it once.
  if (std::exchange(bound_pipeline_, pipeline) != pipeline) {
    device_.functions().vkCmdBindPipeline(frame_->commands(), VK_PIPELINE_BIND_POINT_GRAPHICS,
                                          pipeline);
  }
  return true;
}

bool VulkanImmediateDrawer::BindTexture(Texture& texture) {
  if (&texture == bound_texture_) return true;
  // Comes before the upload, as the recorded copy already uses the image.
  frame_->KeepAlive(texture.storage);
  // Texels that remain mean the image has no contents yet. After a failure they are kept, so a
  // later draw tries again.
  if (!texture.texels.empty() && !UploadTexels(texture)) return false;
  // A texture's view and sampler stay as they are, so its set is written once for all its frames.
  if (!texture.set) texture.set = CreateTextureSet(texture);
  if (!texture.set) return false;
  frame_->KeepAlive(texture.set);
  device_.functions().vkCmdBindDescriptorSets(frame_->commands(), VK_PIPELINE_BIND_POINT_GRAPHICS,
                                              pipeline_layout_.get(), 0, 1, &texture.set->set, 0,
                                              nullptr);
  // Set only after every step has worked, so that a failed texture is not taken for the bound one.
  bound_texture_ = &texture;
  return true;
}

std::shared_ptr<const VulkanImmediateDrawer::TextureSet> VulkanImmediateDrawer::CreateTextureSet(
    const Texture& texture) const {
  constexpr VkDescriptorPoolSize kOneTexture{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};
  auto made = std::make_shared<TextureSet>();
  made->pool = vulkan::Create(
      device_, VkDescriptorPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                          .maxSets = 1,
                                          .poolSizeCount = 1,
                                          .pPoolSizes = &kOneTexture});
  const VkDescriptorSetAllocateInfo allocation{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
      .descriptorPool = made->pool.get(),
      .descriptorSetCount = 1,
      .pSetLayouts = &set_layout_.get(),
  };
  const DeviceFunctions& vk = device_.functions();
  // The pool is tested first, so the allocation above, which may hold a null pool, is never passed
  // on in that case.
  if (!made->pool ||
      vk.vkAllocateDescriptorSets(device_.device(), &allocation, &made->set) != VK_SUCCESS) {
    QOR_LOG_ERROR("Failed to allocate the Vulkan descriptor set of a texture");
    return nullptr;
  }
  // The layout must be the one in which UploadTexels leaves the image.
  const VkDescriptorImageInfo image{texture.sampler, texture.view,
                                    util::kSampledByFragments.layout};
  const VkWriteDescriptorSet write{
      .sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
      .dstSet = made->set,
      .descriptorCount = 1,
      .descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
      .pImageInfo = &image,
  };
  // Vulkan reads the write during the call, so these locals need not outlive it. No frame can be
  // using the set yet, since it is still unknown outside this function.
  vk.vkUpdateDescriptorSets(device_.device(), 1, &write, 0, nullptr);
  return made;
}

bool VulkanImmediateDrawer::UploadTexels(Texture& texture) {
  const auto staged = frame_->Upload(std::as_bytes(std::span(texture.texels)));
  if (!staged) return false;
  // Copies are not allowed inside a render pass, where the draws are recorded, so they go to the
  // separate setup commands.
  const VkCommandBuffer commands = frame_->setup_commands();
  const VkImage image = texture.storage->image.image.get();
  VkBufferImageCopy region = util::WholeImageCopy({texture.width, texture.height});
  region.bufferOffset = staged->offset;
  // The image is new, so there is no earlier use to wait for and no content to keep.
  util::RecordImageBarrier(device_, commands, image, {}, util::kTransferDestination);
  device_.functions().vkCmdCopyBufferToImage(commands, staged->buffer, image,
                                             util::kTransferDestination.layout, 1, &region);
  // Makes the copied texels visible to the fragment shader and moves the image to the layout that
  // its descriptor names.
  util::RecordImageBarrier(device_, commands, image, util::kTransferDestination,
                           util::kSampledByFragments);
  // Assigning a new vector frees the memory, which clear() would keep, and the emptiness tells
  // BindTexture that the upload is done.
  texture.texels = std::vector<uint8_t>();
  return true;
}

}  // namespace qor::ui::vulkan
