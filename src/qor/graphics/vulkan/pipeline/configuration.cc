// Finding a draw's pipeline, and creating it now or behind a placeholder.
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/vulkan/pipeline/cache.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

void LogUndrawable(const PrimitiveProcessor::ProcessingResult& primitives, RenderPassKey key) {
  QOR_GPU_LOG_ERROR(
      "VulkanPipelineCache: GetCurrentStateDescription failed (guest_prim={}, host_prim={}, "
      "host_vs_type={}, tess_mode={}, host_reset={:d}, render_pass_key=0x{:08X})",
      static_cast<uint32_t>(primitives.guest_primitive_type),
      static_cast<uint32_t>(primitives.host_primitive_type),
      static_cast<uint32_t>(primitives.host_vertex_shader_type),
      static_cast<uint32_t>(primitives.tessellation_mode), primitives.host_primitive_reset_enabled,
      ToWord(key));
}

// The state is read once because a creation thread may change it meanwhile. With two reads, a
// pipeline going from kPlaceholder to kReady could fail the first comparison as a placeholder and
// the second as ready, and seem to have nothing.
bool HasPipeline(const Pipeline& pipeline) {
  const Pipeline::State state = pipeline.state;
  return state == Pipeline::State::kReady || state == Pipeline::State::kPlaceholder;
}

}  // namespace

const Pipeline* VulkanPipelineCache::ConfigurePipeline(
    VulkanTranslation* vertex_shader, VulkanTranslation* pixel_shader,
    const PrimitiveProcessor::ProcessingResult& primitives,
    reg::RB_DEPTHCONTROL normalized_depth_control, uint32_t normalized_color_mask,
    RenderPassKey render_pass_key) {
  if (!EnsureShadersTranslated(vertex_shader, pixel_shader)) return nullptr;
  // Shaders are handed to the storage ahead of the description, which FindOrCreatePipeline may
  // append and which refers to them by hash.
  StoreShader(vertex_shader->shader());
  if (pixel_shader != nullptr) StoreShader(pixel_shader->shader());

  const std::optional<PipelineDescription> description = GetCurrentStateDescription(
      host_, register_file_,
      {*vertex_shader, pixel_shader, primitives, normalized_depth_control, normalized_color_mask,
       render_pass_key});
  if (!description) {
    LogUndrawable(primitives, render_pass_key);
    return nullptr;
  }
  // Consecutive draws with an equal description skip the map. A last pipeline that has failed
  // since goes through FindOrCreatePipeline again, which retries it.
  if (last_pipeline_ == nullptr || last_pipeline_->first != *description ||
      !HasPipeline(last_pipeline_->second)) {
    last_pipeline_ = FindOrCreatePipeline(*description, normalized_color_mask);
    if (last_pipeline_ == nullptr) return nullptr;
  }
  const Pipeline& pipeline = last_pipeline_->second;
  // The flag may have been switched off since the pipeline was queued.
  if (pipeline.state == Pipeline::State::kPlaceholder && !FLAGS_async_shader_compilation.Get()) {
    // Only CreateInBackground sets kPlaceholder, and it needs the threads, so creation_threads_ is
    // present here. Afterwards the pipeline is ready or failed; a failed one yields null handles
    // in GetPipelineAndLayoutByHandle.
    creation_threads_->Finish();
  }
  return &pipeline;
}

VulkanPipelineCache::PipelineAndLayout VulkanPipelineCache::GetPipelineAndLayoutByHandle(
    const Pipeline* handle) const {
  // One read of the state decides which fields are used. A placeholder handed out here stays alive
  // even if the real pipeline becomes ready, since it is retired only in EndSubmission.
  switch (handle != nullptr ? handle->state.load() : Pipeline::State::kAbsent) {
    case Pipeline::State::kReady:
      return {handle->pipeline.get(), handle->layout, handle->dynamic_states};
    case Pipeline::State::kPlaceholder:
      return {handle->placeholder.get(), handle->placeholder_layout, handle->dynamic_states,
              /*is_placeholder=*/true};
    default:
      return {};
  }
}

PipelineEntry* VulkanPipelineCache::FindOrCreatePipeline(const PipelineDescription& description,
                                                         uint32_t color_mask) {
  // The entry's address is kept in last_pipeline_ and in queued arguments, so the map must not
  // move its entries when it grows.
  const auto [entry, is_new] =
      pipelines_.try_emplace(description, GetDynamicStates(host_, description));
  // One whose creation failed, here or in the background, is tried again.
  if (!is_new) return HasPipeline(entry->second) || CreateNow(*entry) ? &*entry : nullptr;
  // Erasing is possible because a false result means that nothing was queued, so no creation
  // thread holds the entry. The description is not stored either.
  if (!CreateNew(*entry, color_mask)) {
    pipelines_.erase(entry);
    return nullptr;
  }
  // Only a new entry gets here, so repeated draws do not append the description again. A queued
  // one is appended before its creation has finished.
  if (storage_writer_) storage_writer_->Append(description);
  return &*entry;
}

bool VulkanPipelineCache::CreateNow(PipelineEntry& entry) {
  const auto arguments = TryGetPipelineCreationArgumentsForDescription(entry, false);
  return arguments && EnsurePipelineCreated(*arguments);
}

bool VulkanPipelineCache::CreateNew(PipelineEntry& entry, uint32_t color_mask) {
  auto arguments = TryGetPipelineCreationArgumentsForDescription(entry, false);
  if (!arguments) return false;
  arguments->priority = GetCreationPriority(*arguments, color_mask);
  return CreateInBackground(*arguments) || EnsurePipelineCreated(*arguments);
}

// Without a pixel shader, the pipeline costs no more than its placeholder would.
bool VulkanPipelineCache::CreateInBackground(const PipelineCreationArguments& arguments) {
  if (!FLAGS_async_shader_compilation.Get() || !creation_threads_ || !placeholder_shader_ ||
      arguments.pixel_shader == nullptr) {
    return false;
  }
  const auto stand_in = TryGetPipelineCreationArgumentsForDescription(*arguments.entry, true);
  if (!stand_in) return false;
  Pipeline& pipeline = arguments.entry->second;
  pipeline.placeholder = CreateGraphicsPipeline(device_, host_, *stand_in);
  // Up to this point the state is untouched, so on failure the caller can still create the real
  // pipeline at once.
  if (!pipeline.placeholder) return false;
  pipeline.placeholder_layout = stand_in->layout;
  // Set before Enqueue: a thread may finish immediately, and a later store here would overwrite
  // its kReady.
  pipeline.state = Pipeline::State::kPlaceholder;
  with_placeholder_.push_back(&pipeline);
  creation_threads_->Enqueue(arguments);
  return true;
}

bool VulkanPipelineCache::EnsurePipelineCreated(const PipelineCreationArguments& arguments) const {
  Pipeline& pipeline = arguments.entry->second;
  if (pipeline.state == Pipeline::State::kReady) return true;
  pipeline.pipeline = CreateGraphicsPipeline(device_, host_, arguments);
  if (!pipeline.pipeline) return false;
  // The layout and the handle are written before kReady, because a reader that sees kReady uses
  // both without further waiting.
  pipeline.layout = arguments.layout;
  pipeline.state = Pipeline::State::kReady;
  return true;
}

void VulkanPipelineCache::EndSubmission() {
  if (storage_writer_) storage_writer_->RequestFlush();
  // The threads finish before the placeholders are moved out; otherwise an entry still in
  // kPlaceholder would hand out a null handle.
  if (creation_threads_) creation_threads_->Finish();
  RetirePlaceholders();
  ProcessDeferredPipelineDestructions(/*force=*/false);
}

void VulkanPipelineCache::RetirePlaceholders() {
  for (Pipeline* pipeline : with_placeholder_) {
    retired_pipelines_.push_back(
        {services_.submissions.current_submission(), std::move(pipeline->placeholder)});
  }
  with_placeholder_.clear();
}

// Entries are queued with the submission current at the time, so the oldest is in front and the
// loop can stop at the first unfinished one. With 6, 7 and 9 queued and 7 completed, two are
// destroyed and 9 stays.
void VulkanPipelineCache::ProcessDeferredPipelineDestructions(bool force) {
  const uint64_t completed = force ? UINT64_MAX : services_.submissions.completed_submission();
  while (!retired_pipelines_.empty() && retired_pipelines_.front().submission <= completed) {
    retired_pipelines_.pop_front();
  }
}

}  // namespace qor::graphics::vulkan
