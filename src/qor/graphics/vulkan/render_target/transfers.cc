/*
 * Moves tiles between host render targets by drawing them into each destination in turn, and
 * clears a rectangle of each one for resolves. Host depth is stored first, then barriers are
 * queued for all the targets, and then each target gets a pass of its own. Within a pass,
 * transfers become invocations, which are sorted so that those with equal shaders and sources sit
 * together, and each such group becomes one list of rectangles. Both lists are scratch storage
 * that the next stage refills, so nothing may hold on to them. bound_ mirrors what this call has
 * bound, and is only right if every binding of sets and constants goes through it.
 */
#include "qor/graphics/vulkan/render_target/transfers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

#include "qor/graphics/vulkan/render_target/clear_values.h"
#include "qor/graphics/vulkan/render_target/edram_packing.h"

namespace qor::graphics::vulkan {
namespace {

using RenderTarget = RenderTargetCache::RenderTarget;
using Transfer = RenderTargetCache::Transfer;

// Two triangles.
using RectangleVertices = std::array<TransferPipelines::Vertex, 6>;

// The tests run from the broadest to the narrowest: a colour destination and a stencil bit ignore
// host depth altogether. A destination that is its own host depth source gets the buffer modes,
// because an image can't be sampled as a texture while it is the attachment being drawn to.
TransferMode ChooseMode(const RenderTarget& destination, const Transfer& transfer,
                        bool is_stencil_bit) {
  using enum TransferMode;
  const bool from_depth = transfer.source->key().is_depth;
  if (!destination.key().is_depth) return from_depth ? kDepthToColor : kColorToColor;
  if (is_stencil_bit) return from_depth ? kDepthToStencilBit : kColorToStencilBit;
  if (!transfer.host_depth_source) return from_depth ? kDepthToDepth : kColorToDepth;
  if (transfer.host_depth_source == &destination) {
    return from_depth ? kDepthAndHostDepthBufferToDepth : kColorAndHostDepthBufferToDepth;
  }
  return from_depth ? kDepthAndHostDepthToDepth : kColorAndHostDepthToDepth;
}

// Two transfers can share a pipeline only if their keys are equal, so the key holds just what the
// mode needs.
TransferShaderKey MakeShaderKey(const RenderTarget& destination, const Transfer& transfer,
                                bool is_stencil_bit) {
  TransferShaderKey key{.dest_msaa_samples = destination.key().msaa_samples,
                        .dest_resource_format = destination.key().resource_format,
                        .source_msaa_samples = transfer.source->key().msaa_samples,
                        .source_resource_format = transfer.source->key().resource_format,
                        .mode = ChooseMode(destination, transfer, is_stencil_bit)};
  // Left at its default for the other modes, or transfers that run the same shader would get
  // different keys. The source pointer is read only here, where the mode implies that there is
  // one.
  if (key.layout().Uses(kTransferUsedDescriptorSetHostDepthTexture)) {
    key.host_depth_source_msaa_samples = transfer.host_depth_source->key().msaa_samples;
  }
  return key;
}

// Equal for the transfers that one draw can serve.
std::array<uint32_t, 3> GetGroup(const Transfer& transfer, TransferShaderKey shader) {
  // The start of the transfer is left out, since transfers of different tiles may still share a
  // draw. A missing host depth source counts as 0.
  return {ToWord(shader), ToWord(transfer.source->key()),
          transfer.host_depth_source ? ToWord(transfer.host_depth_source->key()) : 0};
}

// The shader gets from a destination tile to a source tile with both pitches and the distance
// between the bases. That distance is signed: a destination at tile 10 and a source at tile 30
// give -20.
uint32_t MakeAddress(RenderTargetKey destination, RenderTargetKey source) {
  return ToWord(TransferAddress{destination.GetPitchTiles(), source.GetPitchTiles(),
                                static_cast<int32_t>(destination.base_tiles - source.base_tiles)});
}

}  // namespace

// The services, configuration, EDRAM buffer and render passes are kept by reference, so they must
// outlive this object.
RenderTargetTransfers::RenderTargetTransfers(Services& services, const RenderTargetCache& cache,
                                             const RenderTargetConfig& config, EdramBuffer& edram,
                                             RenderPasses& render_passes)
    : services_(services),
      config_(config),
      edram_(edram),
      render_passes_(render_passes),
      host_depth_store_(services, cache, config, edram),
      pipelines_(services, config, render_passes),
      vertex_pool_(services.device, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) {}

// Targets are drawn in index order, and a later one may read what an earlier one has just
// received. The barriers inside the loop are what makes that work.
void RenderTargetTransfers::PerformTransfersAndResolveClears(
    std::span<RenderTarget* const> targets, std::span<const std::vector<Transfer>> transfers,
    const Clears* clears) {
  // A clear still has to run when no tiles move, so only a call without clears can end here.
  if (!clears && std::ranges::all_of(transfers, &std::vector<Transfer>::empty)) return;
  // Other code may have bound its own sets and constants since the last call, so nothing is taken
  // as still bound.
  bound_ = {};
  const Transfer::Rectangle* const cutout = clears ? &clears->rectangle : nullptr;
  // Comes before any pass, because the draws below overwrite the depth that a destination may need
  // to read back as its own host depth.
  for (size_t i = 0; i < targets.size(); ++i) {
    if (targets[i] && targets[i]->key().is_depth) {
      host_depth_store_.Store(VulkanRenderTarget::From(targets[i]), transfers[i], cutout);
    }
  }
  QueueEarlyBarriers(targets, transfers, clears != nullptr);

  for (size_t i = 0; i < targets.size(); ++i) {
    // With clears, a target without transfers still needs its pass.
    if (!targets[i] || (transfers[i].empty() && !clears)) continue;
    VulkanRenderTarget& target = VulkanRenderTarget::From(targets[i]);
    const RenderTargetKey key = target.key();
    RenderPassKey pass_key{.msaa_samples = key.msaa_samples,
                           .color_uses_transfer_formats = !key.is_depth};
    pass_key.Attach(key, 0);
    RenderPasses::Attachments attachments{};
    // The target is alone in its pass, so a colour target goes to the first colour slot whatever
    // its index in the list. The shaders and the clear can then count on one fixed place.
    attachments[key.is_depth ? RenderTargetCache::kDepthSlot : RenderTargetCache::kFirstColorSlot] =
        &target;
    const Framebuffer* framebuffer = render_passes_.GetHostRenderTargetsFramebuffer(
        pass_key, key.pitch_tiles_at_32bpp, attachments);
    if (!framebuffer) continue;

    // Repeats what QueueEarlyBarriers did for first uses, and covers the images that changed roles
    // since then, such as a target that an earlier pass read as a source. It has to precede the
    // entry into the pass, which submits the barriers.
    target.UseAsAttachment(services_.barriers);
    for (const Transfer& transfer : transfers[i]) UseSources(transfer, &target);
    services_.barriers.SubmitBarriersAndEnterRenderTargetCacheRenderPass(framebuffer->target);
    const Destination destination{target, pass_key, framebuffer->target, cutout};
    if (!transfers[i].empty()) DrawTransfers(destination, transfers[i]);
    if (clears) Clear(destination, clears->values[i]);
  }
}

// Puts every image into the state of its first use, so that most passes share one barrier.
void RenderTargetTransfers::QueueEarlyBarriers(std::span<RenderTarget* const> targets,
                                               std::span<const std::vector<Transfer>> transfers,
                                               bool is_clearing) {
  const auto is_drawn_to = [&](size_t i) {
    return targets[i] && (is_clearing || !transfers[i].empty());
  };
  // Whether a target with an index below end draws to the image or reads it. Such an image is left
  // to the main loop, since its state must change between two passes and not before the first.
  const auto is_used_before = [&](size_t end, const RenderTarget* image) {
    const auto reads = [&](const Transfer& transfer) {
      return transfer.source == image || transfer.host_depth_source == image;
    };
    for (size_t i = 0; i < end; ++i) {
      if ((is_drawn_to(i) && targets[i] == image) || std::ranges::any_of(transfers[i], reads)) {
        return true;
      }
    }
    return false;
  };
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!is_drawn_to(i)) continue;
    // If target 0 reads an image that is also target 1, the image is queued here as a source for
    // target 0 and skipped as an attachment for target 1. The main loop turns it into an
    // attachment just before the second pass.
    if (!is_used_before(i, targets[i])) {
      VulkanRenderTarget::From(targets[i]).UseAsAttachment(services_.barriers);
    }
    for (const Transfer& transfer : transfers[i]) {
      for (RenderTarget* source : {transfer.source, transfer.host_depth_source}) {
        if (!source || source == targets[i] || is_used_before(i, source)) continue;
        VulkanRenderTarget::From(source).UseAsSource(services_.barriers,
                                                     VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
      }
    }
  }
}

void RenderTargetTransfers::UseSources(const Transfer& transfer, const RenderTarget* destination) {
  for (RenderTarget* source : {transfer.source, transfer.host_depth_source}) {
    // A destination that is its own host depth source must stay an attachment. Its old depth is
    // read from the EDRAM buffer instead.
    if (!source || source == destination) continue;
    VulkanRenderTarget::From(source).UseAsSource(services_.barriers,
                                                 VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
  }
}

void RenderTargetTransfers::DrawTransfers(const Destination& destination,
                                          std::span<const Transfer> transfers) {
  // Without stencil export a fragment shader can't write a stencil value, so stencil is built up
  // one bit per draw.
  const bool draws_stencil_bits =
      destination.target.key().is_depth && !pipelines_.features().stencil_export;
  if (draws_stencil_bits) {
    // Those draws only ever set bits.
    rectangles_.clear();
    for (const Transfer& transfer : transfers) AppendRectangles(destination, transfer);
    // A clear needs at least one rectangle, and without any there is nothing to draw either.
    if (rectangles_.empty()) return;
    // The clear value is left at zero, so a bit that no draw sets ends up as 0.
    const VkClearAttachment stencil{.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT};
    services_.commands.CmdVkClearAttachments(1, &stencil, rectangles_.size(), rectangles_.data());
  }

  ListInvocations(destination.target, transfers, draws_stencil_bits);
  const VkViewport viewport = SetViewportAndScissor(destination.pass);
  // The list is sorted by group, so a group ends at the first invocation that differs. The first
  // one always matches itself, so each round moves on by at least one.
  for (auto first = invocations_.begin(); first != invocations_.end();) {
    const auto group = GetGroup(first->transfer, first->shader);
    const auto end = std::find_if(first, invocations_.end(), [&](const TransferInvocation& other) {
      return GetGroup(other.transfer, other.shader) != group;
    });
    DrawGroup(destination, {first, end}, viewport);
    first = end;
  }
}

// Gives one invocation for each transfer, or two where stencil is drawn by bits: two transfers
// then make four. The sort puts equal groups side by side, which the loop in DrawTransfers relies
// on.
void RenderTargetTransfers::ListInvocations(const RenderTarget& destination,
                                            std::span<const Transfer> transfers,
                                            bool with_stencil_bits) {
  invocations_.clear();
  // A copy, because the host depth source is changed below and the caller's transfer must keep its
  // own.
  for (Transfer transfer : transfers) {
    invocations_.push_back({transfer, MakeShaderKey(destination, transfer, false)});
    if (!with_stencil_bits) continue;
    // Stencil doesn't depend on host depth. Two transfers from one source with different host
    // depth sources need two depth groups, but without the pointer their stencil invocations fall
    // into one.
    transfer.host_depth_source = nullptr;
    invocations_.push_back({transfer, MakeShaderKey(destination, transfer, true)});
  }
  std::ranges::sort(invocations_, {}, [](const TransferInvocation& invocation) {
    return std::tuple(GetGroup(invocation.transfer, invocation.shader),
                      invocation.transfer.start_tiles);
  });
}

// Adds to the list without clearing it, so that a caller can gather several transfers. The cutout,
// if there is one, is left out of the pieces.
void RenderTargetTransfers::AppendRectangles(const Destination& destination,
                                             const Transfer& transfer) {
  std::array<Transfer::Rectangle, Transfer::kMaxRectangles> pieces;
  const uint32_t count =
      transfer.GetRectangles(destination.target.key(), pieces.data(), destination.cutout);
  for (uint32_t i = 0; i < count; ++i) {
    // The device's limits may end the image inside a row of tiles.
    VkClearRect piece = ToHostPixels(pieces[i]);
    const auto top = static_cast<uint32_t>(piece.rect.offset.y);
    // Must come before the subtraction below, which would wrap for a piece that starts past the
    // end. In a pass 4096 high, a piece at 4080 with a height of 32 keeps 16 rows.
    if (top >= destination.pass.height) continue;
    piece.rect.extent.height = std::min(piece.rect.extent.height, destination.pass.height - top);
    rectangles_.push_back(piece);
  }
}

// With a power of two on each side, pixel edges are exact in normalised coordinates.
VkViewport RenderTargetTransfers::SetViewportAndScissor(const PassTarget& pass) {
  const uint32_t* const limits = services_.device.properties().maxViewportDimensions;
  // A pass of 1280 by 720 gets a viewport of 2048 by 1024, where a pixel is 1/1024 of a unit wide
  // and 1/512 high, both exact in a float. 2/1280 would be rounded. The device limit takes
  // precedence over the rounding up.
  const VkViewport viewport{
      .width = static_cast<float>(std::min(std::bit_ceil(pass.width), limits[0])),
      .height = static_cast<float>(std::min(std::bit_ceil(pass.height), limits[1])),
      .maxDepth = 1.0f};
  services_.bound.SetViewport(viewport);
  // The viewport may be larger than the pass, so the scissor keeps the real size.
  services_.bound.SetScissor({{0, 0}, {pass.width, pass.height}});
  return viewport;
}

// All the rectangles go into one vertex buffer range, which each pipeline then draws in full.
// There can be several pipelines because, without sample rate shading, one shader serves only one
// host sample.
void RenderTargetTransfers::DrawGroup(const Destination& destination,
                                      std::span<const TransferInvocation> group,
                                      const VkViewport& viewport) {
  rectangles_.clear();
  for (const TransferInvocation& invocation : group) {
    AppendRectangles(destination, invocation.transfer);
  }
  // Without vertex memory the whole group is skipped, before anything is bound for it.
  if (rectangles_.empty() || !BindRectangleVertices(viewport)) return;
  const TransferShaderKey shader = group.front().shader;
  const auto pipelines = pipelines_.GetTransferPipelines({destination.render_pass_key, shader});
  for (const Unique<VkPipeline>& pipeline : pipelines) {
    services_.bound.BindExternalGraphicsPipeline(pipeline.get());
    // Once is enough, since the pipelines of one shader share its layout and binding the next one
    // leaves sets and constants in place. Any invocation of the group will do, as they all have
    // the same sources.
    if (&pipeline == &pipelines.front()) BindSources(destination.target.key(), group.front());
    DrawRectangles(shader);
  }
}

// Writes six vertices for each rectangle, in the order of the list. The memory is requested for
// the current submission, and is reclaimed once that has completed.
bool RenderTargetTransfers::BindRectangleVertices(const VkViewport& viewport) {
  const auto slice =
      vertex_pool_.Request(services_.submissions.current_submission(),
                           rectangles_.size() * sizeof(RectangleVertices), sizeof(float));
  if (!slice) return false;
  services_.commands.CmdVkBindVertexBuffers(0, 1, &slice->buffer, &slice->offset);

  // Clip space runs from -1 to 1, so it is two units across. In a viewport 2048 wide, a rectangle
  // at 512 with a width of 256 goes from -0.5 to -0.25.
  const float pixel_width = 2.0f / viewport.width;
  const float pixel_height = 2.0f / viewport.height;
  uint8_t* next = slice->mapping;
  for (const VkClearRect& rectangle : rectangles_) {
    const auto& [offset, extent] = rectangle.rect;
    const float left = static_cast<float>(offset.x) * pixel_width - 1.0f;
    const float top = static_cast<float>(offset.y) * pixel_height - 1.0f;
    const float right = left + static_cast<float>(extent.width) * pixel_width;
    const float bottom = top + static_cast<float>(extent.height) * pixel_height;
    const RectangleVertices vertices{
        {{left, top}, {left, bottom}, {right, top}, {right, top}, {left, bottom}, {right, bottom}}};
    std::memcpy(next, &vertices, sizeof(vertices));
    next += sizeof(vertices);
  }
  return true;
}

void RenderTargetTransfers::BindSources(RenderTargetKey destination,
                                        const TransferInvocation& invocation) {
  const auto& [transfer, shader] = invocation;
  const VkPipelineLayout layout = pipelines_.layout(shader);
  // The word of a constant and the number of a set depend on the layout, so values remembered for
  // another one would wrongly pass as already sent.
  if (layout != bound_.layout) bound_ = {.layout = layout};
  // Host depth, if there is any, has the set before the source's.
  std::array<VkDescriptorSet, 2> sets;
  uint32_t count = 0;
  if (shader.layout().Uses(kTransferUsedPushConstantHostDepthAddress)) {
    const VulkanRenderTarget& host_depth = VulkanRenderTarget::From(transfer.host_depth_source);
    sets[count++] = shader.layout().Uses(kTransferUsedDescriptorSetHostDepthBuffer)
                        ? edram_.descriptor_set()
                        : host_depth.descriptor_set();
    PushConstant(shader, kTransferUsedPushConstantHostDepthAddress,
                 MakeAddress(destination, host_depth.key()));
  }
  // Set 0 without host depth and set 1 with it.
  sets[count++] = VulkanRenderTarget::From(transfer.source).descriptor_set();
  PushConstant(shader, kTransferUsedPushConstantAddress,
               MakeAddress(destination, transfer.source->key()));
  BindSets({sets.data(), count});
}

// Going from sets A and B to A and C binds only number 1, while going to C and B binds both,
// although B is unchanged.
void RenderTargetTransfers::BindSets(std::span<const VkDescriptorSet> sets) {
  uint32_t first = 0;
  while (first < sets.size() && bound_.sets[first] == sets[first]) ++first;
  if (first == sets.size()) return;
  // Sets past the end of the span keep their old entry.
  std::ranges::copy(sets.subspan(first), bound_.sets.begin() + first);
  services_.commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, bound_.layout, first,
                                             sets.size() - first, sets.data() + first);
}

void RenderTargetTransfers::PushConstant(TransferShaderKey shader,
                                         TransferUsedPushConstant constant, uint32_t value) {
  const uint32_t word = shader.layout().IndexOf(constant);
  // An empty entry differs from every value, even 0, so the first push under a layout is always
  // recorded.
  if (bound_.constants[word] == value) return;
  bound_.constants[word] = value;
  services_.commands.CmdVkPushConstants(bound_.layout, VK_SHADER_STAGE_FRAGMENT_BIT,
                                        word * sizeof(value), sizeof(value), &value);
}

// Draws whatever BindRectangleVertices wrote last, so the list must not change in between. Five
// rectangles make 30 vertices.
void RenderTargetTransfers::DrawRectangles(TransferShaderKey shader) {
  DeferredCommandBuffer& commands = services_.commands;
  const uint32_t vertex_count = rectangles_.size() * std::tuple_size_v<RectangleVertices>;
  if (shader.output() != TransferOutput::kStencilBit) {
    return commands.CmdVkDraw(vertex_count, 1, 0, 0);
  }
  // The shader and the stencil state get the same single bit: for bit 3 both masks are 8. The
  // write mask keeps each draw from touching the bits of the others.
  for (uint32_t bit = 0; bit < kStencilBits; ++bit) {
    PushConstant(shader, kTransferUsedPushConstantStencilMask, 1u << bit);
    commands.CmdVkSetStencilWriteMask(VK_STENCIL_FACE_FRONT_AND_BACK, 1u << bit);
    commands.CmdVkDraw(vertex_count, 1, 0, 0);
  }
}

// Needs a cutout, which exists whenever the call has clears. The attachment index stays 0, in line
// with the slot that a colour target has in its pass, and for depth the aspects of the target
// decide what is cleared.
void RenderTargetTransfers::Clear(const Destination& destination, uint64_t value) {
  const RenderTargetKey key = destination.target.key();
  const VkClearAttachment attachment{.aspectMask = destination.target.aspects(),
                                     .clearValue = GetHostClearValue(config_, key, value)};
  const VkClearRect area = ToHostPixels(*destination.cutout);
  services_.commands.CmdVkClearAttachments(1, &attachment, 1, &area);
}

// Scales position and size alike, so neighbouring rectangles still meet without a gap. At a scale
// of 2, x 80 and width 160 become 160 and 320.
VkClearRect RenderTargetTransfers::ToHostPixels(const Transfer::Rectangle& rectangle) const {
  return {.rect = {{static_cast<int32_t>(rectangle.x * config_.scale_x),
                    static_cast<int32_t>(rectangle.y * config_.scale_y)},
                   {rectangle.width * config_.scale_x, rectangle.height * config_.scale_y}},
          .layerCount = 1};
}

}  // namespace qor::graphics::vulkan
