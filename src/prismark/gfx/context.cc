// Submission, frames, queries and explicit transitions.

#include "prismark/gfx/context.h"

#include <bit>

#include "prismark/gfx/vulkan/context_state.h"

namespace prismark::gfx {
namespace {

// The states that a resource with these bind flags can be in.
ResourceState PossibleStates(Bind bind) {
  // The first eight states have the bits of their bind flags.
  static_assert(static_cast<int>(Bind::kIndirectArguments) ==
                static_cast<int>(ResourceState::kIndirectArguments));
  // The cast works bit for bit: a buffer bound with `kIndirectArguments` gets the state of that
  // name. Copies need no bind flag, so both copy states are added for all resources.
  return static_cast<ResourceState>(bind) | ResourceState::kCopySource | ResourceState::kCopyDest;
}

}  // namespace

// A null device gives a null context here, because the constructor dereferences the device in its
// initializer list.
Ref<Context> Context::Create(RenderDevice* device) {
  return device ? new Context(device) : nullptr;
}

Context::Context(RenderDevice* device)
    : Object(&device->backend(), "Prismark context"),
      device_(device),
      state_(std::make_unique<State>(backend())) {
  // A command buffer is open from here on. `Submit` replaces it at once, so the recording methods
  // need not check for one.
  state_->commands = backend().queue().Begin();
}

Context::~Context() {
  // An open occlusion query must end in the command buffer in which it began, so it is closed
  // before the last submission.
  if (state_->occlusion) EndQuery(state_->occlusion);
  OutsideRenderPass();
  backend().queue().Submit(state_->commands, state_->wait_before_submit, VK_NULL_HANDLE);
}

// Callers state the barriers they need first and then call this. The pass ends before the flush,
// because such barriers may not be recorded inside a dynamic rendering pass.
VkCommandBuffer Context::OutsideRenderPass() {
  EndRenderPass();
  state_->barriers.Flush(state_->commands.buffer);
  return state_->commands.buffer;
}

void Context::Transition(Resource* resource, ResourceState state) {
  if (!resource) return;
  bool possible = false;
  if (resource->kind() == ObjectKind::kBuffer) {
    const BufferDesc& desc = static_cast<Buffer*>(resource)->desc();
    if (desc.usage != Usage::kDefault) return;
    possible = HasAll(PossibleStates(desc.bind) | ResourceState::kShaderResource, state);
  } else {
    const auto* texture = static_cast<Texture*>(resource);
    if (texture->desc().usage != Usage::kDefault) return;
    // A texture has one state for being sampled. `kShaderResource` is accepted as another name for
    // it and replaced by `read_state()`, so both spellings ask for the same layout.
    const bool sampled = state == ResourceState::kShaderResource || state == texture->read_state();
    if (sampled) state = texture->read_state();
    // Only states that write may be combined: a texture read in two ways has no one layout.
    possible = sampled ? texture->shader_view() != nullptr
                       : HasAll(PossibleStates(texture->desc().bind), state) &&
                             (std::has_single_bit(static_cast<uint32_t>(state)) ||
                              HasAny(state, ResourceState::kUnorderedAccess));
  }
  if (!possible || state == ResourceState::kUnknown) {
    backend().Refuse(resource->name(), "cannot be put into this state");
    return;
  }
  state_->barriers.Require(resource, state);
}

void Context::BeginQuery(Query* query) {
  if (!query) return;
  // Beginning an open query restarts it. Ending it first also clears `state_->occlusion`, so an
  // occlusion query does not collide with itself in the check below.
  if (query->open_) EndQuery(query);
  if (query->type() == QueryType::kOcclusion && state_->occlusion) {
    backend().Refuse(query->name(), "another occlusion query is open");
    return;
  }
  query->ReleaseSlots();
  query->open_ = true;
  if (query->type() == QueryType::kOcclusion) {
    // Must be set before `ResumeOcclusion`, which takes the query from the state.
    state_->occlusion = query;
    ResumeOcclusion();
  } else {
    WriteTimestamp(*query);
  }
}

void Context::EndQuery(Query* query) {
  if (!query || !query->open_) return;
  query->open_ = false;
  // `next()` is the number that the commands now being recorded will be submitted under, so the
  // query's last slot is written by that submission.
  query->end_submission_ = backend().queue().next();
  if (query->type() == QueryType::kOcclusion) {
    // The order matters: `SuspendOcclusion` finds the slot to end through `state_->occlusion`.
    SuspendOcclusion();
    state_->occlusion = nullptr;
  } else {
    WriteTimestamp(*query);
  }
}

// A duration takes two slots, one when it begins and one when it ends. Bottom of pipe makes the
// GPU write the time once the earlier commands have finished.
void Context::WriteTimestamp(Query& query) {
  const uint32_t slot = query.AddSlot();
  if (slot == QuerySlots::kNone) return;
  vkCmdWriteTimestamp(OutsideRenderPass(), VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
                      backend().query_slots(QueryType::kDuration).pool(slot),
                      QuerySlots::index(slot));
}

// Gives the open query one more slot, at its beginning and after each submission. A query that
// stays open across two flushes thus spreads over three slots. Beginning outside a pass lets it
// span several passes.
void Context::ResumeOcclusion() {
  const uint32_t slot = state_->occlusion ? state_->occlusion->AddSlot() : QuerySlots::kNone;
  if (slot == QuerySlots::kNone) return;
  vkCmdBeginQuery(OutsideRenderPass(), backend().query_slots(QueryType::kOcclusion).pool(slot),
                  QuerySlots::index(slot), VK_QUERY_CONTROL_PRECISE_BIT);
}

void Context::SuspendOcclusion() {
  const uint32_t slot = state_->occlusion ? state_->occlusion->slots_.back() : QuerySlots::kNone;
  if (slot == QuerySlots::kNone) return;
  vkCmdEndQuery(OutsideRenderPass(), backend().query_slots(QueryType::kOcclusion).pool(slot),
                QuerySlots::index(slot));
}

void Context::EnqueueSignal(Fence* fence, uint64_t value) {
  // The value is tied to the submission that will carry the commands recorded so far; nothing is
  // submitted here.
  if (fence) fence->pending_.PushBack({value, backend().queue().next()});
}

void Context::Submit(VkSemaphore signal) {
  State& state = *state_;
  Queue& queue = backend().queue();
  // A Vulkan query cannot outlive its command buffer, so an open one goes on in a new slot.
  SuspendOcclusion();
  OutsideRenderPass();
  state.uploads.Trim();
  // The exchange hands the semaphore to this submission alone; a later one must not wait for it a
  // second time.
  queue.Submit(state.commands, std::exchange(state.wait_before_submit, nullptr), signal);
  queue.Poll();

  // A new command buffer inherits no bindings or dynamic state. Clearing the `recorded` parts
  // makes the next draw or dispatch record them again from the wanted state, which is kept.
  state.commands = queue.Begin();
  state.recorded = {};
  state.graphics.recorded = {};
  state.compute.recorded = {};
  ResumeOcclusion();
}

void Context::Flush() { Submit(VK_NULL_HANDLE); }

void Context::SubmitFrame(VkSemaphore signal) {
  Submit(signal);
  // After `Submit`, `next()` has moved on by one. If the frame's last submission was number 7,
  // `next()` is 8 and the heap is given 7.
  state_->heap.FinishFrame(backend().queue().next() - 1);
}

void Context::FinishFrame() { SubmitFrame(VK_NULL_HANDLE); }

void Context::WaitForIdle() {
  // Without the flush, commands still being recorded would not be part of the wait.
  Flush();
  backend().queue().WaitIdle();
}

void Context::InvalidateState() {
  SetRenderTargets({});
  for (BindPoint* point : {&state_->graphics, &state_->compute}) {
    point->pipeline = nullptr;
    point->binding = nullptr;
  }
  // The pipeline was dropped without going through `SetPipelineState`, so the flag that speaks of
  // it is cleared by hand.
  state_->pass_fits_pipeline = false;
  state_->vertex_buffer = nullptr;
  state_->index_buffer = nullptr;
}

}  // namespace prismark::gfx
