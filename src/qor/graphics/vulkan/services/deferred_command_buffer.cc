#include "qor/graphics/vulkan/services/deferred_command_buffer.h"

#include <array>
#include <cstring>

#include "qor/base/bits.h"

namespace qor::graphics::vulkan {
namespace {

using Vk = ui::vulkan::DeviceFunctions;

constexpr size_t WordsFor(size_t bytes) { return DivRoundUp(bytes, sizeof(uint64_t)); }

// Walks the stream. Every record and every array starts on a word of its own.
class Reader {
 public:
  explicit Reader(const uint64_t* position) : position_(position) {}

  const uint64_t* position() const { return position_; }

  // Null for no elements.
  template <typename T>
  const T* Take(size_t count = 1) {
    const auto* elements = count ? reinterpret_cast<const T*>(position_) : nullptr;
    position_ += WordsFor(count * sizeof(T));
    return elements;
  }

 private:
  const uint64_t* position_;
};

// A command is the function that replays it, its record, and the arrays that the record counts.
using Replayer = void (*)(const Vk&, VkCommandBuffer, Reader&);

template <typename Command>
void Replay(const Vk& vk, VkCommandBuffer out, Reader& in) {
  in.Take<Command>()->Run(vk, out, in);
}

template <typename T>
uint64_t* Put(uint64_t* position, std::span<const T> elements) {
  if (!elements.empty()) std::memcpy(position, elements.data(), elements.size_bytes());
  return position + WordsFor(elements.size_bytes());
}

struct BeginRenderPass {
  VkRenderPassBeginInfo info;
  VkSubpassContents contents;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    VkRenderPassBeginInfo complete = info;
    complete.pClearValues = in.Take<VkClearValue>(info.clearValueCount);
    vk.vkCmdBeginRenderPass(out, &complete, contents);
  }
};

// Its attachment pointers only tell which attachments follow.
struct BeginRendering {
  VkRenderingInfo info;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    using Attachment = VkRenderingAttachmentInfo;
    VkRenderingInfo complete = info;
    complete.pColorAttachments = in.Take<Attachment>(info.colorAttachmentCount);
    complete.pDepthAttachment = in.Take<Attachment>(info.pDepthAttachment ? 1 : 0);
    complete.pStencilAttachment = in.Take<Attachment>(info.pStencilAttachment ? 1 : 0);
    vk.vkCmdBeginRenderingKHR(out, &complete);
  }
};

struct BindDescriptorSets {
  VkPipelineLayout layout;
  VkPipelineBindPoint bind_point;
  uint32_t first_set, set_count, offset_count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    const auto* sets = in.Take<VkDescriptorSet>(set_count);
    vk.vkCmdBindDescriptorSets(out, bind_point, layout, first_set, set_count, sets, offset_count,
                               in.Take<uint32_t>(offset_count));
  }
};

struct BindVertexBuffers {
  uint32_t first, count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    const auto* buffers = in.Take<VkBuffer>(count);
    vk.vkCmdBindVertexBuffers(out, first, count, buffers, in.Take<VkDeviceSize>(count));
  }
};

struct ClearAttachments {
  uint32_t attachment_count, rect_count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    const auto* attachments = in.Take<VkClearAttachment>(attachment_count);
    vk.vkCmdClearAttachments(out, attachment_count, attachments, rect_count,
                             in.Take<VkClearRect>(rect_count));
  }
};

struct ClearColorImage {
  VkImage image;
  VkImageLayout layout;
  VkClearColorValue color;
  uint32_t count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdClearColorImage(out, image, layout, &color, count,
                            in.Take<VkImageSubresourceRange>(count));
  }
};

struct CopyBuffer {
  VkBuffer source, destination;
  uint32_t count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdCopyBuffer(out, source, destination, count, in.Take<VkBufferCopy>(count));
  }
};

struct CopyBufferToImage {
  VkBuffer buffer;
  VkImage image;
  VkImageLayout layout;
  uint32_t count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdCopyBufferToImage(out, buffer, image, layout, count, in.Take<VkBufferImageCopy>(count));
  }
};

struct PipelineBarrier {
  VkPipelineStageFlags source_stages, destination_stages;
  VkDependencyFlags flags;
  uint32_t memory_count, buffer_count, image_count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    const auto* memory = in.Take<VkMemoryBarrier>(memory_count);
    const auto* buffers = in.Take<VkBufferMemoryBarrier>(buffer_count);
    const auto* images = in.Take<VkImageMemoryBarrier>(image_count);
    vk.vkCmdPipelineBarrier(out, source_stages, destination_stages, flags, memory_count, memory,
                            buffer_count, buffers, image_count, images);
  }
};

struct PushConstants {
  VkPipelineLayout layout;
  VkShaderStageFlags stages;
  uint32_t offset, size;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdPushConstants(out, layout, stages, offset, size, in.Take<std::byte>(size));
  }
};

struct SetBlendConstants {
  std::array<float, 4> constants;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdSetBlendConstants(out, constants.data());
  }
};

// Viewports or scissors.
template <auto kFunction, typename Element>
struct SetArray {
  uint32_t first, count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    (vk.*kFunction)(out, first, count, in.Take<Element>(count));
  }
};

// A command whose arguments are all passed by value.
template <auto kFunction, typename... Arguments>
auto ByValue(Arguments... arguments) {
  auto call = [=](const Vk& vk, VkCommandBuffer out) { (vk.*kFunction)(out, arguments...); };
  struct Command {
    decltype(call) bound_call;

    void Run(const Vk& vk, VkCommandBuffer out, Reader&) const { bound_call(vk, out); }
  };
  return Command{call};
}

}  // namespace

DeferredCommandBuffer::DeferredCommandBuffer(size_t initial_size_bytes) {
  stream_.reserve(initial_size_bytes / sizeof(uint64_t));
}

template <typename Command, typename... Elements>
void DeferredCommandBuffer::WriteCommand(const Command& command,
                                         std::span<const Elements>... arrays) {
  static_assert(std::is_trivially_copyable_v<Command> && alignof(Command) <= sizeof(uint64_t));
  const Replayer replayer = Replay<Command>;
  const size_t start = stream_.size();
  stream_.resize(start + WordsFor(sizeof(replayer)) +
                 (WordsFor(sizeof(command)) + ... + WordsFor(arrays.size_bytes())));
  uint64_t* position = Put(&stream_[start], std::span(&replayer, 1));
  position = Put(position, std::span(&command, 1));
  ((position = Put(position, arrays)), ...);
}

void DeferredCommandBuffer::Execute(const Vk& vk, VkCommandBuffer command_buffer) const {
  const uint64_t* const end = stream_.data() + stream_.size();
  for (Reader in(stream_.data()); in.position() != end;) {
    (*in.Take<Replayer>())(vk, command_buffer, in);
  }
}

void DeferredCommandBuffer::CmdVkBeginRenderPass(const VkRenderPassBeginInfo* info,
                                                 VkSubpassContents contents) {
  WriteCommand(BeginRenderPass{*info, contents},
               std::span(info->pClearValues, info->clearValueCount));
}

void DeferredCommandBuffer::CmdVkBeginQuery(VkQueryPool pool, uint32_t query,
                                            VkQueryControlFlags flags) {
  WriteCommand(ByValue<&Vk::vkCmdBeginQuery>(pool, query, flags));
}

void DeferredCommandBuffer::CmdVkBindDescriptorSets(VkPipelineBindPoint bind_point,
                                                    VkPipelineLayout layout, uint32_t first_set,
                                                    uint32_t set_count, const VkDescriptorSet* sets,
                                                    uint32_t dynamic_offset_count,
                                                    const uint32_t* dynamic_offsets) {
  WriteCommand(BindDescriptorSets{layout, bind_point, first_set, set_count, dynamic_offset_count},
               std::span(sets, set_count), std::span(dynamic_offsets, dynamic_offset_count));
}

void DeferredCommandBuffer::CmdVkBindIndexBuffer(VkBuffer buffer, VkDeviceSize offset,
                                                 VkIndexType type) {
  WriteCommand(ByValue<&Vk::vkCmdBindIndexBuffer>(buffer, offset, type));
}

void DeferredCommandBuffer::CmdVkBindPipeline(VkPipelineBindPoint bind_point, VkPipeline pipeline) {
  WriteCommand(ByValue<&Vk::vkCmdBindPipeline>(bind_point, pipeline));
}

void DeferredCommandBuffer::CmdVkBindVertexBuffers(uint32_t first_binding, uint32_t count,
                                                   const VkBuffer* buffers,
                                                   const VkDeviceSize* offsets) {
  WriteCommand(BindVertexBuffers{first_binding, count}, std::span(buffers, count),
               std::span(offsets, count));
}

void DeferredCommandBuffer::CmdVkClearAttachments(uint32_t attachment_count,
                                                  const VkClearAttachment* attachments,
                                                  uint32_t rect_count, const VkClearRect* rects) {
  WriteCommand(ClearAttachments{attachment_count, rect_count},
               std::span(attachments, attachment_count), std::span(rects, rect_count));
}

void DeferredCommandBuffer::CmdVkClearColorImage(VkImage image, VkImageLayout layout,
                                                 const VkClearColorValue* color,
                                                 uint32_t range_count,
                                                 const VkImageSubresourceRange* ranges) {
  WriteCommand(ClearColorImage{image, layout, *color, range_count}, std::span(ranges, range_count));
}

void DeferredCommandBuffer::CmdVkCopyBuffer(VkBuffer source, VkBuffer destination,
                                            uint32_t region_count, const VkBufferCopy* regions) {
  WriteCommand(CopyBuffer{source, destination, region_count}, std::span(regions, region_count));
}

void DeferredCommandBuffer::CmdVkCopyBufferToImage(VkBuffer buffer, VkImage image,
                                                   VkImageLayout layout, uint32_t region_count,
                                                   const VkBufferImageCopy* regions) {
  WriteCommand(CopyBufferToImage{buffer, image, layout, region_count},
               std::span(regions, region_count));
}

void DeferredCommandBuffer::CmdVkCopyQueryPoolResults(VkQueryPool pool, uint32_t first_query,
                                                      uint32_t query_count, VkBuffer destination,
                                                      VkDeviceSize offset, VkDeviceSize stride,
                                                      VkQueryResultFlags flags) {
  WriteCommand(ByValue<&Vk::vkCmdCopyQueryPoolResults>(pool, first_query, query_count, destination,
                                                       offset, stride, flags));
}

void DeferredCommandBuffer::CmdVkDispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z) {
  WriteCommand(ByValue<&Vk::vkCmdDispatch>(groups_x, groups_y, groups_z));
}

void DeferredCommandBuffer::CmdVkDraw(uint32_t vertex_count, uint32_t instance_count,
                                      uint32_t first_vertex, uint32_t first_instance) {
  WriteCommand(ByValue<&Vk::vkCmdDraw>(vertex_count, instance_count, first_vertex, first_instance));
}

void DeferredCommandBuffer::CmdVkDrawIndexed(uint32_t index_count, uint32_t instance_count,
                                             uint32_t first_index, int32_t vertex_offset,
                                             uint32_t first_instance) {
  WriteCommand(ByValue<&Vk::vkCmdDrawIndexed>(index_count, instance_count, first_index,
                                              vertex_offset, first_instance));
}

void DeferredCommandBuffer::CmdVkEndQuery(VkQueryPool pool, uint32_t query) {
  WriteCommand(ByValue<&Vk::vkCmdEndQuery>(pool, query));
}

void DeferredCommandBuffer::CmdVkEndRenderPass() {
  WriteCommand(ByValue<&Vk::vkCmdEndRenderPass>());
}

void DeferredCommandBuffer::CmdVkBeginRendering(const VkRenderingInfo* info) {
  WriteCommand(BeginRendering{*info},
               std::span(info->pColorAttachments, info->colorAttachmentCount),
               std::span(info->pDepthAttachment, info->pDepthAttachment ? 1u : 0u),
               std::span(info->pStencilAttachment, info->pStencilAttachment ? 1u : 0u));
}

void DeferredCommandBuffer::CmdVkEndRendering() {
  WriteCommand(ByValue<&Vk::vkCmdEndRenderingKHR>());
}

void DeferredCommandBuffer::CmdVkPipelineBarrier(
    VkPipelineStageFlags source_stages, VkPipelineStageFlags destination_stages,
    VkDependencyFlags flags, uint32_t memory_count, const VkMemoryBarrier* memory_barriers,
    uint32_t buffer_count, const VkBufferMemoryBarrier* buffer_barriers, uint32_t image_count,
    const VkImageMemoryBarrier* image_barriers) {
  WriteCommand(PipelineBarrier{source_stages, destination_stages, flags, memory_count, buffer_count,
                               image_count},
               std::span(memory_barriers, memory_count), std::span(buffer_barriers, buffer_count),
               std::span(image_barriers, image_count));
}

void DeferredCommandBuffer::CmdVkPushConstants(VkPipelineLayout layout, VkShaderStageFlags stages,
                                               uint32_t offset, uint32_t size, const void* values) {
  WriteCommand(PushConstants{layout, stages, offset, size},
               std::span(static_cast<const std::byte*>(values), size));
}

void DeferredCommandBuffer::CmdVkResetQueryPool(VkQueryPool pool, uint32_t first_query,
                                                uint32_t query_count) {
  WriteCommand(ByValue<&Vk::vkCmdResetQueryPool>(pool, first_query, query_count));
}

void DeferredCommandBuffer::CmdVkSetBlendConstants(const float constants[4]) {
  WriteCommand(SetBlendConstants{{constants[0], constants[1], constants[2], constants[3]}});
}

void DeferredCommandBuffer::CmdVkSetDepthBias(float constant_factor, float clamp,
                                              float slope_factor) {
  WriteCommand(ByValue<&Vk::vkCmdSetDepthBias>(constant_factor, clamp, slope_factor));
}

void DeferredCommandBuffer::CmdVkSetScissor(uint32_t first, uint32_t count,
                                            const VkRect2D* scissors) {
  WriteCommand(SetArray<&Vk::vkCmdSetScissor, VkRect2D>{first, count}, std::span(scissors, count));
}

void DeferredCommandBuffer::CmdVkSetStencilCompareMask(VkStencilFaceFlags faces, uint32_t mask) {
  WriteCommand(ByValue<&Vk::vkCmdSetStencilCompareMask>(faces, mask));
}

void DeferredCommandBuffer::CmdVkSetStencilReference(VkStencilFaceFlags faces, uint32_t reference) {
  WriteCommand(ByValue<&Vk::vkCmdSetStencilReference>(faces, reference));
}

void DeferredCommandBuffer::CmdVkSetStencilWriteMask(VkStencilFaceFlags faces, uint32_t mask) {
  WriteCommand(ByValue<&Vk::vkCmdSetStencilWriteMask>(faces, mask));
}

void DeferredCommandBuffer::CmdVkSetViewport(uint32_t first, uint32_t count,
                                             const VkViewport* viewports) {
  WriteCommand(SetArray<&Vk::vkCmdSetViewport, VkViewport>{first, count},
               std::span(viewports, count));
}

}  // namespace qor::graphics::vulkan
