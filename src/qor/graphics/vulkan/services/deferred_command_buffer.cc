/*
 * Records Vulkan commands into a stream of 64-bit words and replays them later into a real command
 * buffer. Each CmdVk method packs its fixed arguments into one of the structs below and hands it,
 * with any arrays, to WriteCommand, which appends a header and copies of both. Execute goes from
 * header to header and picks a replayer by kind; Replay finds the struct in the stream, and its
 * `Run` takes the arrays and makes the call. The arrays must therefore be written in the order in
 * which `Run` takes them. Handles and `pNext` pointers are copied as they are, so what they refer
 * to must last until the replay.
 */
#include "qor/graphics/vulkan/services/deferred_command_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "qor/base/bits.h"

namespace qor::graphics::vulkan {
namespace {

using Vk = ui::vulkan::DeviceFunctions;

// Rounds up, so 12 bytes take two words and no bytes take none.
constexpr size_t WordsFor(size_t bytes) { return DivRoundUp(bytes, sizeof(uint64_t)); }

// Walks the stream. Every record and every array starts on a word of its own.
class Reader {
 public:
  // Starts at the first word after a record's header, where the fixed arguments lie.
  explicit Reader(const uint64_t* position) : position_(position) {}

  const uint64_t* position() const { return position_; }

  // Null for no elements.
  template <typename T>
  const T* Take(size_t count = 1) {
    // The result points into the stream itself and nothing is copied, so it is good only as long
    // as the stream is not changed. Starting on a word gives it eight-byte alignment.
    const auto* elements = count ? reinterpret_cast<const T*>(position_) : nullptr;
    // Must advance by the same rounding as Put. Three `uint32_t` take 12 bytes and so two words;
    // going on by 12 bytes would leave the next array in the middle of a word.
    position_ += WordsFor(count * sizeof(T));
    return elements;
  }

 private:
  const uint64_t* position_;
};

using Command = DeferredCommandBuffer::Command;
using Replayer = void (*)(const Vk&, VkCommandBuffer, Reader&);

// Copies the elements to `position` and returns the word where the next array starts. The caller
// has made room for them already.
template <typename T>
uint64_t* Put(uint64_t* position, std::span<const T> elements) {
  // An empty span may hold a null pointer, which memcpy must not be given even for a size of zero.
  if (!elements.empty()) std::memcpy(position, elements.data(), elements.size_bytes());
  return position + WordsFor(elements.size_bytes());
}

// The fixed arguments of each kind of command. `Run` reads the arrays that follow them.

struct BeginRenderPass {
  static constexpr Command kKind = Command::kVkBeginRenderPass;
  VkRenderPassBeginInfo info;
  VkSubpassContents contents;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    // The stored `pClearValues` is still the address that the recording caller passed, which may
    // be gone by now. The stream is const, so a copy of the struct is pointed at the recorded
    // values instead.
    VkRenderPassBeginInfo complete = info;
    complete.pClearValues = in.Take<VkClearValue>(info.clearValueCount);
    vk.vkCmdBeginRenderPass(out, &complete, contents);
  }
};

struct BeginQuery {
  static constexpr Command kKind = Command::kVkBeginQuery;
  VkQueryPool pool;
  uint32_t query;
  VkQueryControlFlags flags;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdBeginQuery(out, pool, query, flags);
  }
};

struct BindDescriptorSets {
  static constexpr Command kKind = Command::kVkBindDescriptorSets;
  VkPipelineBindPoint bind_point;
  VkPipelineLayout layout;
  // The two array lengths are stored here because the arrays carry none of their own; `Run` needs
  // them to find where the offsets begin.
  uint32_t first_set, set_count, offset_count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    // The sets are taken in a statement of their own. C++ does not fix the order in which the
    // arguments of a call are evaluated, so two calls to Take within one argument list could read
    // the arrays the wrong way round.
    const auto* sets = in.Take<VkDescriptorSet>(set_count);
    vk.vkCmdBindDescriptorSets(out, bind_point, layout, first_set, set_count, sets, offset_count,
                               in.Take<uint32_t>(offset_count));
  }
};

struct BindIndexBuffer {
  static constexpr Command kKind = Command::kVkBindIndexBuffer;
  VkBuffer buffer;
  VkDeviceSize offset;
  VkIndexType type;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdBindIndexBuffer(out, buffer, offset, type);
  }
};

struct BindPipeline {
  static constexpr Command kKind = Command::kVkBindPipeline;
  VkPipelineBindPoint bind_point;
  VkPipeline pipeline;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdBindPipeline(out, bind_point, pipeline);
  }
};

struct BindVertexBuffers {
  static constexpr Command kKind = Command::kVkBindVertexBuffers;
  // One count serves two arrays, first the buffers and then their offsets, which the caller
  // supplies in equal number.
  uint32_t first, count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    const auto* buffers = in.Take<VkBuffer>(count);
    vk.vkCmdBindVertexBuffers(out, first, count, buffers, in.Take<VkDeviceSize>(count));
  }
};

struct ClearAttachments {
  static constexpr Command kKind = Command::kVkClearAttachments;
  uint32_t attachment_count, rect_count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    // Taken ahead of the call so that the attachments are read before the rectangles, which follow
    // them in the stream.
    const auto* attachments = in.Take<VkClearAttachment>(attachment_count);
    vk.vkCmdClearAttachments(out, attachment_count, attachments, rect_count,
                             in.Take<VkClearRect>(rect_count));
  }
};

struct ClearColorImage {
  static constexpr Command kKind = Command::kVkClearColorImage;
  VkImage image;
  VkImageLayout layout;
  // Held by value, as there is exactly one colour; only the ranges follow as an array.
  VkClearColorValue color;
  uint32_t count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdClearColorImage(out, image, layout, &color, count,
                            in.Take<VkImageSubresourceRange>(count));
  }
};

struct CopyBuffer {
  static constexpr Command kKind = Command::kVkCopyBuffer;
  VkBuffer source, destination;
  // The number of regions that follow. It serves both as the argument of the call and as the
  // length that Take steps over.
  uint32_t count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdCopyBuffer(out, source, destination, count, in.Take<VkBufferCopy>(count));
  }
};

struct CopyBufferToImage {
  static constexpr Command kKind = Command::kVkCopyBufferToImage;
  VkBuffer buffer;
  VkImage image;
  VkImageLayout layout;
  uint32_t count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdCopyBufferToImage(out, buffer, image, layout, count, in.Take<VkBufferImageCopy>(count));
  }
};

// All arguments are plain values, so nothing follows the struct and `Run` leaves the reader alone.
struct CopyQueryPoolResults {
  static constexpr Command kKind = Command::kVkCopyQueryPoolResults;
  VkQueryPool pool;
  uint32_t first_query, query_count;
  VkBuffer destination;
  VkDeviceSize offset, stride;
  VkQueryResultFlags flags;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdCopyQueryPoolResults(out, pool, first_query, query_count, destination, offset, stride,
                                 flags);
  }
};

struct Dispatch {
  static constexpr Command kKind = Command::kVkDispatch;
  uint32_t x, y, z;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const { vk.vkCmdDispatch(out, x, y, z); }
};

struct Draw {
  static constexpr Command kKind = Command::kVkDraw;
  uint32_t vertex_count, instance_count, first_vertex, first_instance;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdDraw(out, vertex_count, instance_count, first_vertex, first_instance);
  }
};

struct DrawIndexed {
  static constexpr Command kKind = Command::kVkDrawIndexed;
  uint32_t index_count, instance_count, first_index;
  // Signed, unlike its neighbours: Vulkan adds it to each index, and it may be negative.
  int32_t vertex_offset;
  uint32_t first_instance;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdDrawIndexed(out, index_count, instance_count, first_index, vertex_offset,
                        first_instance);
  }
};

struct EndQuery {
  static constexpr Command kKind = Command::kVkEndQuery;
  VkQueryPool pool;
  uint32_t query;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const { vk.vkCmdEndQuery(out, pool, query); }
};

struct EndRenderPass {
  // A struct without members still has a size of one byte, so it takes one word after the header.
  // WriteCommand and Take both count it by `sizeof`, which keeps them in step.
  static constexpr Command kKind = Command::kVkEndRenderPass;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const { vk.vkCmdEndRenderPass(out); }
};

// Its attachment pointers only tell which attachments follow.
struct BeginRendering {
  static constexpr Command kKind = Command::kVkBeginRendering;
  VkRenderingInfo info;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    using Attachment = VkRenderingAttachmentInfo;
    // The pointers in the stored struct are those of the recording caller, so they are tested for
    // null but not followed. The copy gets pointers to the recorded attachments.
    VkRenderingInfo complete = info;
    complete.pColorAttachments = in.Take<Attachment>(info.colorAttachmentCount);
    // Take returns null for a count of zero, so an attachment that was absent when recorded is
    // absent in the replay too. With two colours, a depth attachment and no stencil, the counts
    // taken are 2, 1 and 0.
    complete.pDepthAttachment = in.Take<Attachment>(info.pDepthAttachment ? 1 : 0);
    complete.pStencilAttachment = in.Take<Attachment>(info.pStencilAttachment ? 1 : 0);
    vk.vkCmdBeginRenderingKHR(out, &complete);
  }
};

struct EndRendering {
  static constexpr Command kKind = Command::kVkEndRendering;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const { vk.vkCmdEndRenderingKHR(out); }
};

struct PipelineBarrier {
  static constexpr Command kKind = Command::kVkPipelineBarrier;
  VkPipelineStageFlags source_stages, destination_stages;
  VkDependencyFlags flags;
  uint32_t memory_count, buffer_count, image_count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    // Memory, buffer and image barriers lie in this order, and each Take has to be finished before
    // the next. A kind without barriers takes no words and passes null with a count of zero.
    const auto* memory = in.Take<VkMemoryBarrier>(memory_count);
    const auto* buffers = in.Take<VkBufferMemoryBarrier>(buffer_count);
    const auto* images = in.Take<VkImageMemoryBarrier>(image_count);
    vk.vkCmdPipelineBarrier(out, source_stages, destination_stages, flags, memory_count, memory,
                            buffer_count, buffers, image_count, images);
  }
};

struct PushConstants {
  static constexpr Command kKind = Command::kVkPushConstants;
  VkPipelineLayout layout;
  VkShaderStageFlags stages;
  // Both in bytes. A size of 20 makes Take step over three words, while the call is still given
  // 20.
  uint32_t offset, size;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    vk.vkCmdPushConstants(out, layout, stages, offset, size, in.Take<std::byte>(size));
  }
};

struct ResetQueryPool {
  static constexpr Command kKind = Command::kVkResetQueryPool;
  VkQueryPool pool;
  uint32_t first_query, query_count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdResetQueryPool(out, pool, first_query, query_count);
  }
};

struct SetBlendConstants {
  static constexpr Command kKind = Command::kVkSetBlendConstants;
  // An array member rather than a pointer, so the four values travel inside the struct.
  std::array<float, 4> constants;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdSetBlendConstants(out, constants.data());
  }
};

struct SetDepthBias {
  static constexpr Command kKind = Command::kVkSetDepthBias;
  float constant_factor, clamp, slope_factor;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const {
    vk.vkCmdSetDepthBias(out, constant_factor, clamp, slope_factor);
  }
};

// Viewports or scissors.
template <Command kCommand, auto kFunction, typename Element>
struct SetArray {
  // Comes from the template parameter, so each alias below has a kind and a replayer of its own
  // although they share this code.
  static constexpr Command kKind = kCommand;
  uint32_t first, count;

  void Run(const Vk& vk, VkCommandBuffer out, Reader& in) const {
    (vk.*kFunction)(out, first, count, in.Take<Element>(count));
  }
};
using SetScissor = SetArray<Command::kVkSetScissor, &Vk::vkCmdSetScissor, VkRect2D>;
using SetViewport = SetArray<Command::kVkSetViewport, &Vk::vkCmdSetViewport, VkViewport>;

// A compare mask, a write mask or a reference.
template <Command kCommand, auto kFunction>
struct SetStencil {
  // The three aliases differ only in the kind and in the device function that receives the faces
  // and the value.
  static constexpr Command kKind = kCommand;
  VkStencilFaceFlags faces;
  uint32_t value;

  void Run(const Vk& vk, VkCommandBuffer out, Reader&) const { (vk.*kFunction)(out, faces, value); }
};
using SetStencilCompareMask =
    SetStencil<Command::kVkSetStencilCompareMask, &Vk::vkCmdSetStencilCompareMask>;
using SetStencilReference =
    SetStencil<Command::kVkSetStencilReference, &Vk::vkCmdSetStencilReference>;
using SetStencilWriteMask =
    SetStencil<Command::kVkSetStencilWriteMask, &Vk::vkCmdSetStencilWriteMask>;

// Gives the replayers one signature whatever struct they read. Take moves the reader past the
// fixed arguments before `Run` starts, so `Run` finds it at the first array.
template <typename Arguments>
void Replay(const Vk& vk, VkCommandBuffer out, Reader& in) {
  in.Take<Arguments>()->Run(vk, out, in);
}

// Checked on the kinds rather than on the replayers: comparing a function pointer with null is no
// constant expression once the compiler instruments null checks.
template <typename... Arguments>
constexpr bool CoversEveryKind() {
  // There are as many slots as listed structs, so all are covered only if the kinds are exactly 0
  // to N - 1, each once. Two structs of kind 0 would leave slot 1 false, and a kind of N or more
  // would index past the array, which is an error in a constant expression.
  std::array<bool, sizeof...(Arguments)> covered{};
  ((covered[static_cast<uint32_t>(Arguments::kKind)] = true), ...);
  return std::ranges::all_of(covered, std::identity{});
}

// Indexed by kind.
template <typename... Arguments>
constexpr auto MakeReplayers() {
  static_assert(CoversEveryKind<Arguments...>(), "every kind has its arguments");
  // The slots start out null; the check above ensures that the next line fills them all.
  std::array<Replayer, sizeof...(Arguments)> replayers{};
  ((replayers[static_cast<uint32_t>(Arguments::kKind)] = Replay<Arguments>), ...);
  return replayers;
}

// The order of this list does not matter, as each struct goes to the slot of its own kind. A new
// command needs its kind, a struct with `kKind` and `Run`, an entry here, and a CmdVk method that
// writes it.
constexpr auto kReplayers =
    MakeReplayers<BeginRenderPass, BeginQuery, BindDescriptorSets, BindIndexBuffer, BindPipeline,
                  BindVertexBuffers, ClearAttachments, ClearColorImage, CopyBuffer,
                  CopyBufferToImage, CopyQueryPoolResults, Dispatch, Draw, DrawIndexed, EndQuery,
                  EndRenderPass, BeginRendering, EndRendering, PipelineBarrier, PushConstants,
                  ResetQueryPool, SetBlendConstants, SetDepthBias, SetScissor,
                  SetStencilCompareMask, SetStencilReference, SetStencilWriteMask, SetViewport>();

}  // namespace

DeferredCommandBuffer::DeferredCommandBuffer(size_t initial_size_bytes) {
  // Only reserves room, so the stream stays empty and still grows past this size when needed. That
  // is why rounding down does no harm.
  stream_.reserve(initial_size_bytes / sizeof(uint64_t));
}

// Appends one record: a header word, the fixed arguments, then the arrays in the order given. The
// elements are copied before it returns, so callers may pass locals and reuse their arrays at
// once.
template <typename Arguments, typename... Elements>
void DeferredCommandBuffer::WriteCommand(const Arguments& arguments,
                                         std::span<const Elements>... arrays) {
  // The struct is copied in as bytes and read in place through a cast pointer, which needs a
  // trivially copyable type with no more than the alignment of a word.
  static_assert(std::is_trivially_copyable_v<Arguments> && alignof(Arguments) <= sizeof(uint64_t));
  // The header is not counted. A single viewport gives one word for `first` and `count` and three
  // for the 24 bytes of VkViewport, so the length is 4 and the record takes 5 words.
  const uint64_t length = (WordsFor(sizeof(arguments)) + ... + WordsFor(arrays.size_bytes()));
  const size_t start = stream_.size();
  stream_.resize(start + 1 + length);
  // Taken only after the resize, which may move the storage. The header holds the kind in its low
  // 32 bits and the length in its high 32 bits, as Execute reads them.
  uint64_t* position = &stream_[start];
  *position++ = static_cast<uint32_t>(Arguments::kKind) | length << 32;
  position = Put(position, std::span(&arguments, 1));
  ((position = Put(position, arrays)), ...);
}

// Makes the recorded calls in the order of recording. The stream is left as it is, so clearing it
// for new commands is up to the owner.
void DeferredCommandBuffer::Execute(const Vk& vk, VkCommandBuffer command_buffer) const {
  const uint64_t* const end = stream_.data() + stream_.size();
  // The step comes from the header alone, one word for itself plus the length, and does not depend
  // on how far the replayer read. An empty stream starts at its end and makes no calls.
  for (const uint64_t* header = stream_.data(); header != end; header += 1 + (*header >> 32)) {
    const uint32_t kind = static_cast<uint32_t>(*header);
    // A kind without a replayer is passed over whole, since its length is known all the same.
    if (kind >= kReplayers.size()) continue;
    Reader in(header + 1);
    kReplayers[kind](vk, command_buffer, in);
  }
}

void DeferredCommandBuffer::CmdVkBeginRenderPass(const VkRenderPassBeginInfo* info,
                                                 VkSubpassContents contents) {
  // `info` is followed now, while the caller's struct exists, and the clear values are copied out
  // of the array it points to.
  WriteCommand(BeginRenderPass{*info, contents},
               std::span(info->pClearValues, info->clearValueCount));
}

void DeferredCommandBuffer::CmdVkBeginQuery(VkQueryPool pool, uint32_t query,
                                            VkQueryControlFlags flags) {
  WriteCommand(BeginQuery{pool, query, flags});
}

void DeferredCommandBuffer::CmdVkBindDescriptorSets(VkPipelineBindPoint bind_point,
                                                    VkPipelineLayout layout, uint32_t first_set,
                                                    uint32_t set_count, const VkDescriptorSet* sets,
                                                    uint32_t dynamic_offset_count,
                                                    const uint32_t* dynamic_offsets) {
  // The sets go before the dynamic offsets, as `Run` takes them. Without offsets the pointer may
  // be null: the empty span adds no words.
  WriteCommand(BindDescriptorSets{bind_point, layout, first_set, set_count, dynamic_offset_count},
               std::span(sets, set_count), std::span(dynamic_offsets, dynamic_offset_count));
}

void DeferredCommandBuffer::CmdVkBindIndexBuffer(VkBuffer buffer, VkDeviceSize offset,
                                                 VkIndexType type) {
  WriteCommand(BindIndexBuffer{buffer, offset, type});
}

void DeferredCommandBuffer::CmdVkBindPipeline(VkPipelineBindPoint bind_point, VkPipeline pipeline) {
  WriteCommand(BindPipeline{bind_point, pipeline});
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
  // The colour is read through its pointer here, so the caller's value need not outlive the call.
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
  WriteCommand(
      CopyQueryPoolResults{pool, first_query, query_count, destination, offset, stride, flags});
}

void DeferredCommandBuffer::CmdVkDispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z) {
  WriteCommand(Dispatch{groups_x, groups_y, groups_z});
}

void DeferredCommandBuffer::CmdVkDraw(uint32_t vertex_count, uint32_t instance_count,
                                      uint32_t first_vertex, uint32_t first_instance) {
  WriteCommand(Draw{vertex_count, instance_count, first_vertex, first_instance});
}

void DeferredCommandBuffer::CmdVkDrawIndexed(uint32_t index_count, uint32_t instance_count,
                                             uint32_t first_index, int32_t vertex_offset,
                                             uint32_t first_instance) {
  WriteCommand(
      DrawIndexed{index_count, instance_count, first_index, vertex_offset, first_instance});
}

void DeferredCommandBuffer::CmdVkEndQuery(VkQueryPool pool, uint32_t query) {
  WriteCommand(EndQuery{pool, query});
}

void DeferredCommandBuffer::CmdVkEndRenderPass() { WriteCommand(EndRenderPass{}); }

void DeferredCommandBuffer::CmdVkBeginRendering(const VkRenderingInfo* info) {
  // A single depth or stencil attachment is written as an array of one, or of none when its
  // pointer is null. `Run` tests the same pointers, so both sides agree on which attachments are
  // in the stream.
  WriteCommand(BeginRendering{*info},
               std::span(info->pColorAttachments, info->colorAttachmentCount),
               std::span(info->pDepthAttachment, info->pDepthAttachment ? 1u : 0u),
               std::span(info->pStencilAttachment, info->pStencilAttachment ? 1u : 0u));
}

void DeferredCommandBuffer::CmdVkEndRendering() { WriteCommand(EndRendering{}); }

void DeferredCommandBuffer::CmdVkPipelineBarrier(
    VkPipelineStageFlags source_stages, VkPipelineStageFlags destination_stages,
    VkDependencyFlags flags, uint32_t memory_count, const VkMemoryBarrier* memory_barriers,
    uint32_t buffer_count, const VkBufferMemoryBarrier* buffer_barriers, uint32_t image_count,
    const VkImageMemoryBarrier* image_barriers) {
  // The three counts go into the struct because `Run` needs them to tell where one array ends and
  // the next begins.
  WriteCommand(PipelineBarrier{source_stages, destination_stages, flags, memory_count, buffer_count,
                               image_count},
               std::span(memory_barriers, memory_count), std::span(buffer_barriers, buffer_count),
               std::span(image_barriers, image_count));
}

void DeferredCommandBuffer::CmdVkPushConstants(VkPipelineLayout layout, VkShaderStageFlags stages,
                                               uint32_t offset, uint32_t size, const void* values) {
  // Viewed as bytes, since the values have no type here and `size` counts bytes. The last word may
  // be filled only in part.
  WriteCommand(PushConstants{layout, stages, offset, size},
               std::span(static_cast<const std::byte*>(values), size));
}

void DeferredCommandBuffer::CmdVkResetQueryPool(VkQueryPool pool, uint32_t first_query,
                                                uint32_t query_count) {
  WriteCommand(ResetQueryPool{pool, first_query, query_count});
}

void DeferredCommandBuffer::CmdVkSetBlendConstants(const float constants[4]) {
  // An array parameter is really a pointer, so the four elements are named one by one to copy them
  // into the struct.
  WriteCommand(SetBlendConstants{{constants[0], constants[1], constants[2], constants[3]}});
}

void DeferredCommandBuffer::CmdVkSetDepthBias(float constant_factor, float clamp,
                                              float slope_factor) {
  // Three floats take 12 bytes, so the record is a header and two words.
  WriteCommand(SetDepthBias{constant_factor, clamp, slope_factor});
}

void DeferredCommandBuffer::CmdVkSetScissor(uint32_t first, uint32_t count,
                                            const VkRect2D* scissors) {
  WriteCommand(SetScissor{first, count}, std::span(scissors, count));
}

void DeferredCommandBuffer::CmdVkSetStencilCompareMask(VkStencilFaceFlags faces, uint32_t mask) {
  WriteCommand(SetStencilCompareMask{faces, mask});
}

void DeferredCommandBuffer::CmdVkSetStencilReference(VkStencilFaceFlags faces, uint32_t reference) {
  WriteCommand(SetStencilReference{faces, reference});
}

void DeferredCommandBuffer::CmdVkSetStencilWriteMask(VkStencilFaceFlags faces, uint32_t mask) {
  WriteCommand(SetStencilWriteMask{faces, mask});
}

void DeferredCommandBuffer::CmdVkSetViewport(uint32_t first, uint32_t count,
                                             const VkViewport* viewports) {
  // The viewports themselves are copied, which lets BoundState::SetViewport pass the address of
  // its own argument.
  WriteCommand(SetViewport{first, count}, std::span(viewports, count));
}

}  // namespace qor::graphics::vulkan
