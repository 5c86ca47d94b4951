// Targets, render passes, draws and dispatches.

#include <algorithm>
#include <cmath>

#include "prismark/gfx/vulkan/context_state.h"

namespace prismark::gfx {
namespace {

// Leaves the count alone when nothing changes, which is the usual case from draw to draw.
template <typename T>
bool Replace(Ref<T>& held, T* value) {
  // The result tells callers whether something they derived from the old object, such as an open
  // pass or a checked binding, is now stale.
  if (held == value) return false;
  held = value;
  return true;
}

// Loads and stores by default, because a pass may be broken off for a copy, a clear or a barrier
// and taken up again later, and the pixels must survive that. A null view marks a slot that is not
// drawn to.
VkRenderingAttachmentInfo Attachment(VkImageView view, bool depth) {
  return {
      .sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO,
      .imageView = view,
      .imageLayout = depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL
                           : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
      .loadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
      .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
  };
}

// Also turns NaN into 0.
float Saturate(float value) { return value > 0 ? std::min(value, 1.0f) : 0; }

}  // namespace

void Context::SetRenderTargets(std::span<TextureView* const> colors, TextureView* depth) {
  State& state = *state_;
  // Passes set their targets before each draw, and mostly those that are already set.
  bool same = state.depth_target == depth;
  // Slots beyond the end of `colors` count as null, so a shorter list equals a held list whose
  // remaining slots are empty.
  for (size_t i = 0; same && i < kMaxRenderTargets; ++i) {
    same = state.color_targets[i] == (i < colors.size() ? colors[i] : nullptr);
  }
  if (!same) ReplaceRenderTargets(colors, depth);
  const VkExtent2D size = state.target_size;
  // Done even when the targets are the same, since a caller may have set a smaller viewport in the
  // meantime.
  SetViewports({0, 0, static_cast<float>(size.width), static_cast<float>(size.height)});
}

void Context::ReplaceRenderTargets(std::span<TextureView* const> colors, TextureView* depth) {
  State& state = *state_;
  // Starts from the largest size the device allows and shrinks with each view. Targets of
  // 1920x1080 and 1280x1440 give 1280x1080.
  VkExtent2D size{backend().limits().maxFramebufferWidth, backend().limits().maxFramebufferHeight};
  bool changed = false;
  const auto set = [&](Ref<TextureView>& slot, TextureView* view, ViewType type) {
    if (view && view->desc().type != type) {
      backend().Refuse(view->name(), "the view is not of this kind of target");
      // A view of the wrong kind is reported and then treated as an empty slot; the other targets
      // are still set.
      view = nullptr;
    }
    if (view) size = {std::min(size.width, view->width()), std::min(size.height, view->height())};
    changed |= Replace(slot, view);
  };
  for (size_t i = 0; i < kMaxRenderTargets; ++i) {
    set(state.color_targets[i], i < colors.size() ? colors[i] : nullptr, ViewType::kRenderTarget);
  }
  set(state.depth_target, depth, ViewType::kDepthStencil);
  // The open pass draws to the old views, so it has to end. The scissor is cut to the target size,
  // so it must be recorded again too.
  if (changed) {
    EndRenderPass();
    state.recorded.scissor_test.reset();
  }
  state.target_size = size;
}

void Context::EndRenderPass() {
  // `pass_formats` holds a value exactly while a pass is open, which makes this call harmless
  // outside one. Clearing `pass_fits_pipeline` sends the next draw back to `BeginRenderPass`.
  if (!state_->pass_formats) return;
  backend().EndRendering(state_->commands.buffer);
  state_->pass_formats.reset();
  state_->pass_fits_pipeline = false;
}

bool Context::CheckTarget(const TextureView* view, Format format, uint32_t samples) const {
  // The pipeline does not write to this slot, so whatever target is set there, or none, is
  // accepted.
  if (format == Format::kUnknown) return true;
  const BindPoint& graphics = state_->graphics;
  if (!view || view->format() != format || view->texture()->desc().samples != samples) {
    return backend().Refuse(graphics.pipeline->name(), "the targets do not have its formats");
  }
  // `PrepareBindPoint` has run by now, so a pipeline with slots has a fitting binding. Whole
  // textures are compared, not views: sampling level 0 while drawing to level 1 of the same
  // texture is refused.
  if (graphics.pipeline->signature_->slot_count() != 0 &&
      std::ranges::count(graphics.binding->uses_, view->texture(), &Binding::Use::resource)) {
    return backend().Refuse(graphics.pipeline->name(), "reads its own target " + view->name());
  }
  return true;
}

bool Context::BeginRenderPass(const TargetFormats& formats) {
  State& state = *state_;
  // The old pass ends before any check. If one fails, no pass is open and `pass_formats` is empty,
  // so the next draw starts over.
  EndRenderPass();
  if (!state.target_size.width) return backend().Refuse("draw", "no targets are set");
  std::array<VkRenderingAttachmentInfo, kMaxRenderTargets> colors;
  uint32_t color_count = 0;
  for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
    TextureView* view = state.color_targets[i];
    if (!CheckTarget(view, formats.color[i], formats.samples)) return false;
    const bool used = formats.color[i] != Format::kUnknown;
    colors[i] = Attachment(used ? view->handle_ : VK_NULL_HANDLE, /*depth=*/false);
    if (!used) continue;
    state.barriers.Require(view->texture(), ResourceState::kRenderTarget);
    // The count reaches to the highest slot in use. With formats in slots 0 and 2 it is 3, and
    // slot 1 is passed as a null view.
    color_count = i + 1;
  }
  if (!CheckTarget(state.depth_target, formats.depth, formats.samples)) return false;
  const bool has_depth = formats.depth != Format::kUnknown;
  const auto depth = Attachment(has_depth ? state.depth_target->handle_ : nullptr, /*depth=*/true);
  // Matches the layout that `Attachment` names for depth, which allows writing whether or not the
  // pipeline writes depth.
  if (has_depth) state.barriers.Require(state.depth_target->texture(), ResourceState::kDepthWrite);

  const VkRenderingInfo info{
      .sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
      .renderArea = {{}, state.target_size},
      .layerCount = 1,
      .colorAttachmentCount = color_count,
      .pColorAttachments = colors.data(),
      .pDepthAttachment = has_depth ? &depth : nullptr,
      .pStencilAttachment = has_depth ? &depth : nullptr,
  };
  // Flushes the barriers for the targets together with those that the binding and geometry asked
  // for. All of them have to be recorded before the pass begins.
  backend().BeginRendering(OutsideRenderPass(), info);
  state.pass_formats = formats;
  return true;
}

// Clears by way of the load operation of a pass without draws, so the view need not be a current
// target. An open draw pass is ended by this, and the next draw opens it again.
void Context::ClearView(TextureView* view, VkImageAspectFlags aspects, const VkClearValue& value) {
  const bool depth = aspects != VK_IMAGE_ASPECT_COLOR_BIT;
  if (!view || view->desc().type != (depth ? ViewType::kDepthStencil : ViewType::kRenderTarget)) {
    backend().Refuse(view ? view->name() : "clear", "the view is not of this kind of target");
    return;
  }
  const auto plane = [&](VkImageAspectFlags aspect) {
    VkRenderingAttachmentInfo attachment = Attachment(view->handle_, depth);
    // A plane that was not asked for keeps its load operation. Clearing depth alone therefore
    // preserves the stencil values.
    if (aspects & aspect) attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.clearValue = value;
    return attachment;
  };
  // Serves as the colour attachment or the depth attachment, depending on the kind of view.
  // Stencil needs its own copy because it may be loaded while depth is cleared.
  const auto first = plane(VK_IMAGE_ASPECT_COLOR_BIT | VK_IMAGE_ASPECT_DEPTH_BIT);
  const auto stencil = plane(VK_IMAGE_ASPECT_STENCIL_BIT);
  const VkRenderingInfo info{
      .sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
      .renderArea = {{}, {view->width(), view->height()}},
      .layerCount = 1,
      .colorAttachmentCount = depth ? 0u : 1u,
      .pColorAttachments = &first,
      .pDepthAttachment = depth ? &first : nullptr,
      .pStencilAttachment = depth ? &stencil : nullptr,
  };
  // Comes before `OutsideRenderPass`, which records the barrier ahead of the clear.
  state_->barriers.Require(view->texture(),
                           depth ? ResourceState::kDepthWrite : ResourceState::kRenderTarget);
  const VkCommandBuffer commands = OutsideRenderPass();
  backend().BeginRendering(commands, info);
  backend().EndRendering(commands);
}

void Context::ClearRenderTarget(TextureView* view, const std::array<float, 4>& color) {
  // Vulkan reads the clear colour of an unsigned integer format from the integer member of the
  // union. The floats are rounded and negatives raised to 0: 2.6 becomes 3 and -1 becomes 0. A
  // null view passes through here and is reported by `ClearView`.
  const bool integer = view && GetFormatInfo(view->format()).type == ComponentType::kUint;
  VkClearValue value;
  for (size_t i = 0; i < color.size(); ++i) {
    if (integer) {
      value.color.uint32[i] = static_cast<uint32_t>(std::llround(std::max(0.0f, color[i])));
    } else {
      value.color.float32[i] = color[i];
    }
  }
  ClearView(view, VK_IMAGE_ASPECT_COLOR_BIT, value);
}

void Context::ClearDepthStencil(TextureView* view, std::optional<float> depth,
                                std::optional<uint8_t> stencil) {
  VkImageAspectFlags aspects = 0;
  if (depth) aspects |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (stencil) aspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
  if (!aspects) return;
  // The value that stands in for a missing plane is never used, since that plane is loaded and not
  // cleared. Depth is brought into the range 0 to 1.
  ClearView(view, aspects, {.depthStencil = {Saturate(depth.value_or(0)), stencil.value_or(0)}});
}

void Context::SetPipelineState(Pipeline* pipeline) {
  if (!pipeline) {
    // Later work must not run with whatever was set before.
    state_->graphics.pipeline = nullptr;
    state_->compute.pipeline = nullptr;
    state_->pass_fits_pipeline = false;
    return;
  }
  // The signature decides which bind point is meant, so setting a compute pipeline leaves the
  // graphics pipeline and its pass alone.
  BindPoint& point = pipeline->signature_->compute() ? state_->compute : state_->graphics;
  if (!Replace(point.pipeline, pipeline)) return;
  // Makes `PrepareBindPoint` go through the binding's resources again at the next use.
  point.checked_at.reset();
  if (&point == &state_->graphics) state_->pass_fits_pipeline = false;
}

void Context::CommitShaderResources(Binding* binding) {
  // A null binding has no signature to tell graphics from compute, so both are let go.
  if (!binding) {
    state_->graphics.binding = nullptr;
    state_->compute.binding = nullptr;
    return;
  }
  BindPoint& point = binding->signature_->compute() ? state_->compute : state_->graphics;
  if (Replace(point.binding, binding)) point.checked_at.reset();
}

void Context::SetViewports(const Viewport& viewport) {
  if (viewport == state_->viewport) return;
  state_->viewport = viewport;
  // Nothing is recorded yet. `ApplyDynamicState` compares with the recorded viewport at the next
  // draw, so of several changes between two draws just the last one counts.
  state_->viewport_changed = true;
}

void Context::SetScissorRects(const Rect& rect) {
  if (rect == state_->scissor) return;
  state_->scissor = rect;
  // An empty optional differs from both true and false, so the next draw records the scissor
  // whether or not its pipeline has the test.
  state_->recorded.scissor_test.reset();
}

void Context::SetStencilRef(uint8_t reference) {
  // The flag says that the recorded value is still the wanted one. It can fall here but not rise:
  // after recording 1, setting 2 and then 1 again leaves it false and costs one repeated command.
  state_->recorded.stencil_reference &= reference == state_->stencil_reference;
  state_->stencil_reference = reference;
}

void Context::SetBlendFactors(const std::array<float, 4>& factors) {
  state_->recorded.blend_factors &= factors == state_->blend_factors;
  state_->blend_factors = factors;
}

void Context::SetVertexBuffer(Buffer* buffer, uint64_t offset) {
  if (buffer && (!HasAny(buffer->desc().bind, Bind::kVertexBuffer) || offset >= buffer->size())) {
    backend().Refuse(buffer->name(), "has no vertices at this offset");
    // A refused buffer empties the slot. A later draw that needs vertices then fails, where it
    // would otherwise use the previous buffer with the new offset.
    buffer = nullptr;
  }
  Replace(state_->vertex_buffer, buffer);
  state_->vertex_offset = offset;
}

void Context::SetIndexBuffer(Buffer* buffer, IndexType type, uint64_t offset) {
  // The offset must be a multiple of the index size: 2 is accepted for 16-bit indexes and refused
  // for 32-bit ones.
  if (buffer && (!HasAny(buffer->desc().bind, Bind::kIndexBuffer) || offset >= buffer->size() ||
                 offset % IndexBytes(type) != 0)) {
    backend().Refuse(buffer->name(), "has no indexes at this offset");
    buffer = nullptr;
  }
  Replace(state_->index_buffer, buffer);
  state_->index_type = type;
  state_->index_offset = offset;
}

// Checks pipeline and binding and asks for the states of the bound resources, without recording
// commands itself. The caller must flush the barriers before it draws or dispatches.
[[gnu::always_inline]] inline bool Context::PrepareBindPoint(BindPoint& point) {
  const Pipeline* pipeline = point.pipeline;
  if (!pipeline || pipeline->GetStatus() != PipelineStatus::kReady) {
    return backend().Refuse(pipeline ? pipeline->name() : "pipeline", "not set or not compiled");
  }
  if (pipeline->signature_->variables().empty()) return true;
  Binding* binding = point.binding;
  // Layouts are compared, not signatures, so one binding serves all pipelines that share its
  // layout.
  if (!binding || binding->signature_->layout() != pipeline->signature_->layout()) {
    return backend().Refuse(pipeline->name(), "no fitting binding is committed");
  }
  if (binding->slots_changed_) {
    if (!binding->WriteDescriptors()) return false;
    // The slots may now name other resources, whose states have not been checked.
    point.checked_at.reset();
  }
  Barriers& barriers = state_->barriers;
  // While no resource has changed state since the last check, a binding that just reads is still
  // in order and the loop is skipped. One that writes goes through it each time, because two
  // writes in a row need a barrier between them even if the state stays the same.
  if (binding->writes_ || point.checked_at != barriers.changes()) {
    for (const Binding::Use& use : binding->uses_) barriers.Require(use.resource, use.state);
    // Taken after the loop, since the requests themselves may change states; an earlier value
    // would make the next draw check again.
    point.checked_at = barriers.changes();
  }
  return true;
}

// Records just what differs from the command buffer's current bindings. Needs a successful
// `PrepareBindPoint` first, as it dereferences pipeline and binding unchecked.
[[gnu::always_inline]] inline void Context::BindDescriptors(BindPoint& point) {
  State& state = *state_;
  const VkCommandBuffer commands = state.commands.buffer;
  const Pipeline& pipeline = *point.pipeline;
  if (point.recorded.pipeline != pipeline.handle_) {
    vkCmdBindPipeline(commands, point.type, pipeline.handle_);
    point.recorded.pipeline = pipeline.handle_;
  }
  if (pipeline.signature_->variables().empty()) return;

  Binding& binding = *point.binding;
  const BindingLayout& layout = *pipeline.signature_->layout();
  bool changed = std::exchange(point.recorded.set, binding.set_) != binding.set_;
  uint32_t count = 0;
  // Each uniform buffer has a dynamic offset into its memory. Mapping a buffer between draws moves
  // that offset, so the same set is bound again with new offsets and no descriptor is rewritten.
  // `|=` does not short-circuit, so each offset is stored even after a difference was found.
  for (const Buffer* buffer : binding.uniform_buffers_) {
    const uint32_t offset = buffer->OffsetIn(state.heap.frame());
    changed |= std::exchange(point.recorded.offsets[count++], offset) != offset;
  }
  if (changed && binding.set_) {
    vkCmdBindDescriptorSets(commands, point.type, layout.pipeline_layout(), 0, 1, &binding.set_,
                            count, point.recorded.offsets.data());
  }
  // Push constants belong to the command buffer and are shared by graphics and compute, so their
  // last owner is kept in the common state. Switching from one binding to another pushes them
  // again even if neither has changed.
  const bool other_binding = std::exchange(state.recorded.constants_of, &binding) != &binding;
  if (layout.desc().push_bytes && (binding.constants_changed_ || other_binding)) {
    vkCmdPushConstants(commands, layout.pipeline_layout(), layout.desc().push_stages, 0,
                       layout.desc().push_bytes, binding.constants_.data());
    binding.constants_changed_ = false;
  }
}

void Context::ApplyViewport() {
  const Viewport& wanted = state_->viewport;
  const VkPhysicalDeviceLimits& limits = backend().limits();
  const float width = std::min(wanted.width, static_cast<float>(limits.maxViewportDimensions[0]));
  const float height = std::min(wanted.height, static_cast<float>(limits.maxViewportDimensions[1]));
  const auto [lowest, highest] = limits.viewportBoundsRange;
  // Moves the viewport as far as needed for its right edge, too, to lie within the device's
  // bounds. The size was cut first for that reason.
  const float x = std::clamp(wanted.x, lowest, highest - width);
  const float y = std::clamp(wanted.y, lowest, highest - height);
  // The negative height turns clip-space y upwards.
  const VkViewport flipped{
      x, y + height, width, -height, Saturate(wanted.min_depth), Saturate(wanted.max_depth)};
  // With y 0 and height 720 the viewport starts at 720 and has height -720, so clip-space y of +1
  // lands on row 0 and -1 on row 720.
  vkCmdSetViewport(state_->commands.buffer, 0, 1, &flipped);
}

void Context::ApplyScissor(bool scissor_test) {
  const VkExtent2D size = state_->target_size;
  // The scissor is recorded for pipelines without the test as well, and then covers the whole
  // target.
  VkRect2D area{{}, size};
  if (scissor_test) {
    const Rect& rect = state_->scissor;
    const auto clip = [](int32_t start, uint32_t length, uint32_t limit) {
      // Cuts the span to the target, because Vulkan takes no negative offsets. Start -10 and
      // length 50 in a target of 100 give offset 0 and length 40; a start of 200 gives length 0.
      // The sum is made in 64 bits, since start plus length may pass the 32-bit range.
      const int64_t first = std::clamp<int64_t>(start, 0, limit);
      const int64_t last = std::clamp<int64_t>(int64_t{start} + length, 0, limit);
      return std::pair(static_cast<int32_t>(first), static_cast<uint32_t>(last - first));
    };
    std::tie(area.offset.x, area.extent.width) = clip(rect.x, rect.width, size.width);
    std::tie(area.offset.y, area.extent.height) = clip(rect.y, rect.height, size.height);
  }
  vkCmdSetScissor(state_->commands.buffer, 0, 1, &area);
}

[[gnu::always_inline]] inline void Context::ApplyDynamicState() {
  State& state = *state_;
  State::Recorded& recorded = state.recorded;
  // Passes set the whole target first and then their own area, which is mostly the area before.
  if ((std::exchange(state.viewport_changed, false) || !recorded.viewport) &&
      recorded.viewport != state.viewport) {
    // Also reached in a fresh command buffer, where the wanted viewport may be unchanged but none
    // has been recorded.
    ApplyViewport();
    recorded.viewport = state.viewport;
  }
  const bool scissor_test = state.graphics.pipeline->scissor_test_;
  if (recorded.scissor_test != scissor_test) {
    ApplyScissor(scissor_test);
    recorded.scissor_test = scissor_test;
  }
  // Raises the flag and records the value if it was down. The blend factors below work in the same
  // way.
  if (!std::exchange(recorded.stencil_reference, true)) {
    vkCmdSetStencilReference(state.commands.buffer, VK_STENCIL_FACE_FRONT_AND_BACK,
                             state.stencil_reference);
  }
  if (!std::exchange(recorded.blend_factors, true)) {
    vkCmdSetBlendConstants(state.commands.buffer, state.blend_factors.data());
  }
}

bool Context::RequireGeometry(Buffer* buffer, ResourceState state) {
  if (!buffer) return backend().Refuse("draw", "a vertex or index buffer is missing");
  // A dynamic buffer's memory lasts for one frame, so geometry from an earlier frame is refused,
  // while a uniform buffer in that case reads as zeros. Mapped heap memory gets no barrier here.
  if (buffer->desc().usage == Usage::kDynamic) {
    return buffer->mapped_frame_ == state_->heap.frame() ||
           backend().Refuse(buffer->name(), "was not mapped in this frame");
  }
  state_->barriers.Require(buffer, state);
  return true;
}

[[gnu::always_inline]] inline void Context::BindGeometry(bool indexed) {
  State& state = *state_;
  if (state.graphics.pipeline->has_vertex_input_) {
    const Buffer& buffer = *state.vertex_buffer;
    // `heap_offset_` can be used directly: `RequireGeometry` has already turned away dynamic
    // buffers that were not mapped in this frame. As the offset is part of the comparison, mapping
    // the same buffer again leads to a new bind.
    const std::pair vertices{buffer.handle_, buffer.heap_offset_ + state.vertex_offset};
    if (std::exchange(state.recorded.vertices, vertices) != vertices) {
      vkCmdBindVertexBuffers(state.commands.buffer, 0, 1, &vertices.first, &vertices.second);
    }
  }
  if (indexed) {
    const Buffer& buffer = *state.index_buffer;
    const uint64_t offset = buffer.heap_offset_ + state.index_offset;
    // The type is compared as well, because the same bytes can be bound again with another index
    // width.
    const std::tuple indexes{buffer.handle_, offset, state.index_type};
    if (std::exchange(state.recorded.indexes, indexes) != indexes) {
      vkCmdBindIndexBuffer(
          state.commands.buffer, buffer.handle_, offset,
          state.index_type == IndexType::kUint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    }
  }
}

[[gnu::always_inline]] inline bool Context::PrepareDraw(bool indexed) {
  State& state = *state_;
  // May still be null here; `PrepareBindPoint` reports that, which is why the vertex check below
  // tests it first.
  const Pipeline* pipeline = state.graphics.pipeline;
  // Geometry comes first, so that a buffer which the shaders also write ends in that state.
  if (indexed && !RequireGeometry(state.index_buffer, ResourceState::kIndexBuffer)) return false;
  if (pipeline && pipeline->has_vertex_input_ &&
      !RequireGeometry(state.vertex_buffer, ResourceState::kVertexBuffer)) {
    return false;
  }
  if (!PrepareBindPoint(state.graphics)) return false;
  // From draw to draw the pipeline mostly stays, and with it the pass that fits its targets.
  if (state.barriers.pending() || !state.pass_fits_pipeline) {
    // Pending barriers cannot go into an open pass, so they force a new one. Otherwise the pass
    // goes on as long as the formats match, even under another pipeline.
    if ((state.barriers.pending() || state.pass_formats != pipeline->targets_) &&
        !BeginRenderPass(pipeline->targets_)) {
      return false;
    }
    state.pass_fits_pipeline = true;
  }
  // An empty viewport is no fault, but Vulkan cannot express it.
  if (!(state.viewport.width > 0 && state.viewport.height > 0)) return false;
  // None of the steps from here on can fail, so a refused draw leaves no bindings half recorded.
  BindDescriptors(state.graphics);
  ApplyDynamicState();
  BindGeometry(indexed);
  return true;
}

bool Context::PrepareDispatch() {
  if (!PrepareBindPoint(state_->compute)) return false;
  // Vulkan allows no dispatch inside a pass. The call follows `PrepareBindPoint` so that the
  // barriers requested there are flushed before the dispatch.
  OutsideRenderPass();
  BindDescriptors(state_->compute);
  return true;
}

// Must run before `PrepareDraw` or `PrepareDispatch`, which flush the barrier requested here.
// Vulkan wants the offset in multiples of 4. For a draw command of 16 bytes in a buffer of 64, the
// last valid offset is 48.
bool Context::RequireArguments(Buffer* arguments, uint64_t offset, uint64_t size) {
  if (!arguments || !HasAny(arguments->desc().bind, Bind::kIndirectArguments) || offset % 4 != 0 ||
      !arguments->Contains(offset, size)) {
    return backend().Refuse("indirect arguments", "not in an argument buffer");
  }
  state_->barriers.Require(arguments, ResourceState::kIndirectArguments);
  return true;
}

bool Context::Draw(uint32_t vertices, uint32_t instances, uint32_t first_vertex) {
  if (!PrepareDraw(/*indexed=*/false)) return false;
  vkCmdDraw(state_->commands.buffer, vertices, instances, first_vertex, 0);
  return true;
}

bool Context::DrawIndexed(uint32_t indices, uint32_t first_index, int32_t base_vertex) {
  const State& state = *state_;
  // Widened before adding, since the sum of two 32-bit values may wrap. First index 6 and 3
  // indexes of 16 bits need 18 bytes beyond the offset of the index buffer.
  const uint64_t bytes = (uint64_t{first_index} + indices) * IndexBytes(state.index_type);
  // A missing index buffer is passed over here and reported by `PrepareDraw`.
  if (state.index_buffer && !state.index_buffer->Contains(state.index_offset, bytes)) {
    return backend().Refuse(state.index_buffer->name(), "the draw passes the end of its indexes");
  }
  if (!PrepareDraw(/*indexed=*/true)) return false;
  vkCmdDrawIndexed(state.commands.buffer, indices, 1, first_index, base_vertex, 0);
  return true;
}

bool Context::DrawIndirect(Buffer* arguments, uint64_t offset) {
  constexpr uint32_t kBytes = sizeof(VkDrawIndirectCommand);
  if (!RequireArguments(arguments, offset, kBytes) || !PrepareDraw(/*indexed=*/false)) return false;
  vkCmdDrawIndirect(state_->commands.buffer, arguments->handle_, offset, 1, kBytes);
  return true;
}

bool Context::Dispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z) {
  const auto& most = backend().limits().maxComputeWorkGroupCount;
  // Checked before `PrepareDispatch`, so a refused call does not break off the open pass.
  if (groups_x > most[0] || groups_y > most[1] || groups_z > most[2]) {
    return backend().Refuse("dispatch", "more groups than the device allows");
  }
  if (!PrepareDispatch()) return false;
  vkCmdDispatch(state_->commands.buffer, groups_x, groups_y, groups_z);
  return true;
}

bool Context::DispatchIndirect(Buffer* arguments, uint64_t offset) {
  // The arguments come first, so that their barrier is flushed with those of the binding when
  // `PrepareDispatch` leaves the pass.
  if (!RequireArguments(arguments, offset, sizeof(VkDispatchIndirectCommand)) ||
      !PrepareDispatch()) {
    return false;
  }
  vkCmdDispatchIndirect(state_->commands.buffer, arguments->handle_, offset);
  return true;
}

}  // namespace prismark::gfx
