/*
 * Translates resource states into Vulkan stages, accesses and image layouts, and merges the
 * resulting transitions into one pipeline barrier. Change describes the state a resource leaves
 * and the one it enters, and adds both to shared stage masks. Buffers then widen a single memory
 * barrier, while each image gets an entry of its own. A resource's state is updated when the
 * change is gathered, not when it is recorded, so Flush has to run before the commands that rely
 * on the new states.
 */
#include "prismark/gfx/vulkan/barriers.h"

#include <algorithm>

namespace prismark::gfx {
namespace {

using enum ResourceState;

constexpr VkPipelineStageFlags kShaderStages = VK_PIPELINE_STAGE_VERTEX_SHADER_BIT |
                                               VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                                               VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;

struct StateInfo {
  ResourceState state;
  VkPipelineStageFlags stages;
  VkAccessFlags access;
  VkImageLayout layout = VK_IMAGE_LAYOUT_GENERAL;
};

// Each row describes one state bit; Describe builds combinations from them. Rows without a layout
// keep the general one, which storage images need and which means nothing for buffers.
constexpr std::array kStates{
    StateInfo{kShaderResource, kShaderStages, VK_ACCESS_SHADER_READ_BIT,
              VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    StateInfo{kUnorderedAccess, kShaderStages,
              VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT},
    StateInfo{kRenderTarget, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
              VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
    StateInfo{
        kDepthWrite,
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
        VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
    // Uniform blocks are read as storage buffers on some drivers.
    StateInfo{kUniformBuffer, kShaderStages,
              VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_SHADER_READ_BIT},
    StateInfo{kVertexBuffer, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT,
              VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT},
    StateInfo{kIndexBuffer, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, VK_ACCESS_INDEX_READ_BIT},
    StateInfo{kIndirectArguments, VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT,
              VK_ACCESS_INDIRECT_COMMAND_READ_BIT},
    StateInfo{kDepthRead, kShaderStages, VK_ACCESS_SHADER_READ_BIT,
              VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
    StateInfo{kCopySource, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT,
              VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
    StateInfo{kCopyDest, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
    StateInfo{kHostRead, VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT},
    StateInfo{kPresent, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
};

// An exact match returns its row, layout included. A combination collects the stages and accesses
// of its members: kVertexBuffer | kIndexBuffer gives the vertex input stage with both read
// accesses. Its layout stays general, since no specialised layout would suit every member.
StateInfo Describe(ResourceState state) {
  if (state == kUnknown) {
    // Nothing is known about earlier use, so the barrier waits for all commands. The undefined
    // layout lets the driver drop the old contents of an image.
    return {state, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, VK_IMAGE_LAYOUT_UNDEFINED};
  }
  StateInfo sum{state, 0, 0};
  for (const StateInfo& info : kStates) {
    if (info.state == state) return info;
    if (!HasAny(state, info.state)) continue;
    sum.stages |= info.stages;
    sum.access |= info.access;
  }
  return sum;
}

// Every way in which the buffer can be read, so that one barrier after a write serves them all.
ResourceState AllReads(const Buffer& buffer) {
  constexpr std::pair<Bind, ResourceState> kReads[]{
      {Bind::kShaderResource | Bind::kUnorderedAccess, kShaderResource},
      {Bind::kUniformBuffer, kUniformBuffer},
      {Bind::kVertexBuffer, kVertexBuffer},
      {Bind::kIndexBuffer, kIndexBuffer},
      {Bind::kIndirectArguments, kIndirectArguments},
  };
  // Copying out depends on no bind flag here, so every buffer's result includes it.
  ResourceState reads = kCopySource;
  for (const auto& [bind, state] : kReads) {
    if (HasAny(buffer.desc().bind, bind)) reads = reads | state;
  }
  return reads;
}

}  // namespace

VkImageLayout ImageLayout(const Texture& texture, ResourceState state) {
  // One level of a storage texture may be sampled while another is written.
  if (state == kShaderResource && HasAny(texture.desc().bind, Bind::kUnorderedAccess)) {
    return VK_IMAGE_LAYOUT_GENERAL;
  }
  return Describe(state).layout;
}

void Barriers::Change(Resource* resource, ResourceState state) {
  const bool is_buffer = resource->kind() == ObjectKind::kBuffer;
  if (is_buffer && !HasAny(state, kWrites)) {
    // Widening the state saves later barriers. A buffer bound for vertices and indexes that is
    // required as kVertexBuffer after a copy also enters kIndexBuffer, so a later Require for that
    // finds nothing to do.
    state = state | AllReads(*static_cast<Buffer*>(resource));
  }
  const StateInfo from = Describe(resource->state_);
  const StateInfo to = Describe(state);
  source_stages_ |= from.stages;
  destination_stages_ |= to.stages;
  // Only writes have to be made available to later accesses. When the old state merely reads,
  // waiting for its stages is enough and the source access stays 0.
  const VkAccessFlags written = HasAny(from.state, kWrites) ? from.access : 0;
  if (is_buffer) {
    buffers_.srcAccessMask |= written;
    buffers_.dstAccessMask |= to.access;
  } else {
    AddImage(*static_cast<Texture*>(resource), state, written, to.access);
  }
  // This has to follow AddImage, which takes the old layout from the state the texture still has.
  resource->state_ = state;
  ++changes_;
}

void Barriers::AddImage(const Texture& texture, ResourceState state, VkAccessFlags source,
                        VkAccessFlags destination) {
  // Transitions within one barrier have no order, so a second one replaces the first one's goal.
  const auto earlier = std::ranges::find(images_, texture.handle_, &VkImageMemoryBarrier::image);
  // The source access and old layout stay as first gathered, because the image remains in that
  // layout until the flush. Render target to shader resource to copy source thus becomes one
  // transition from the colour attachment layout to the transfer source layout.
  if (earlier != images_.end()) {
    earlier->dstAccessMask = destination;
    earlier->newLayout = ImageLayout(texture, state);
    return;
  }
  images_.push_back({
      .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
      .srcAccessMask = source,
      .dstAccessMask = destination,
      .oldLayout = ImageLayout(texture, texture.GetState()),
      .newLayout = ImageLayout(texture, state),
      .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .image = texture.handle_,
      .subresourceRange = texture.whole_range(),
  });
}

void Barriers::Flush(VkCommandBuffer commands) {
  if (!pending()) return;
  // The memory barrier is passed only if a buffer contributed an access; a batch of images alone
  // passes a count of 0.
  vkCmdPipelineBarrier(commands, source_stages_, destination_stages_, 0,
                       buffers_.dstAccessMask ? 1 : 0, &buffers_, 0, nullptr,
                       static_cast<uint32_t>(images_.size()), images_.data());
  source_stages_ = destination_stages_ = 0;
  buffers_.srcAccessMask = buffers_.dstAccessMask = 0;
  images_.clear();
}

}  // namespace prismark::gfx
