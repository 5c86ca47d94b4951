/*
 * Reads the records of earlier runs and works through their pipelines, a share each frame, until
 * all are compiled. OpenStorage puts usable records in `stored_`, or in `stored_motion_` for
 * motion pipelines; it must run before the first EndFrame, which would otherwise find nothing to
 * do and declare the work finished. Prepare turns an entry into a pipeline in `compiling_`, and
 * PublishProgress removes it from there once the host is done with it. Each queued entry is added
 * to `done_` once, so that `done_` equals `queued_` when both lists are empty.
 */
#include "prismark/draw/pipelines/stored_pipelines.h"

#include "prismark/device/host_formats.h"
#include "prismark/draw/pipelines/pipeline_description.h"
#include "prismark/draw/pipelines/stored_progress.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using qor::graphics::SpirvModification;
using ShaderType = ShaderCache::ShaderType;
using storage::PipelineRecord;

// Keeps the first frames short.
constexpr uint32_t kMostCreatedInAFrame = 64;

bool IsShaderType(uint8_t type) { return type <= static_cast<uint8_t>(ShaderType::kPixel); }

// Whether a draw could ask for this variant. Others need stages or features that are not there.
bool IsKnownVariant(ShaderType type, uint64_t key) {
  using enum qor::graphics::Shader::HostVertexShaderType;
  const SpirvModification modification(key);
  if (type == ShaderType::kPixel) {
    return modification.pixel.depth_stencil_mode <= SpirvModification::DepthStencilMode::kEarlyHint;
  }
  const auto host_type = modification.vertex.host_vertex_shader_type;
  return (host_type == kVertex || host_type == kPointListAsQuads ||
          host_type == kRectangleListAsQuads) &&
         modification.vertex.user_clip_plane_count == 0 && !modification.vertex.vertex_kill_and;
}

// The masks must be equal, not merely overlap: 0x3 and 0x7 do not fit.
bool FitTogether(uint64_t vertex_key, uint64_t pixel_key) {
  return SpirvModification(vertex_key).vertex.interpolator_mask ==
         SpirvModification(pixel_key).pixel.interpolator_mask;
}

}  // namespace

StoredPipelines::StoredPipelines(gfx::RenderDevice* device, ShaderCache& shaders,
                                 PipelineCache& pipelines, const std::filesystem::path& base,
                                 bool texel_centre)
    : device_(device),
      shaders_(shaders),
      pipelines_(pipelines),
      path_(base.string() + ".pipelines"),
      texel_centre_(texel_centre),
      cache_file_(device, base.string() + ".vkcache") {
  // PipelineCache copies this pointer into each description, so it has to be set before the first
  // pipeline is created.
  pipelines_.set_state_cache(cache_file_.cache());
}

bool StoredPipelines::OpenStorage() {
  storage::Records records;
  if (!storage_.Open(path_, records)) return false;
  // Shaders come first because translations and pipelines name them by hash, and a record whose
  // shader is not found is skipped.
  for (const storage::ShaderRecord& record : records.shaders) {
    if (IsShaderType(record.type)) shaders_.Get(ShaderType{record.type}, record.dwords);
  }
  for (const auto& record : records.translations) Replay(record);
  for (const auto& record : records.pipelines) Replay(record);
  // Attached after the replay, so the shader cache handles the records above without this storage.
  // The destructor detaches it, since `storage_` goes away with this object.
  shaders_.set_storage(&storage_);
  // Motion pipelines are not counted yet; TakeMotionPipelines adds them if they are wanted.
  queued_ = stored_.size();
  since_start_ = {};
  QOR_LOG_INFO(
      "[prismark] pipeline storage {}: {} shaders, {} translations and {} pipelines from earlier "
      "runs; pipeline cache {} KB",
      path_.string(), records.shaders.size(), records.translations.size(), records.pipelines.size(),
      cache_file_.loaded_bytes() >> 10);
  return true;
}

// The texel centre choice is part of the variant's key but belongs to the run. With the stored
// value, the replay could prepare a variant that no draw of this run asks for.
uint64_t StoredPipelines::ForThisRun(uint64_t pixel_modification) const {
  SpirvModification modification(pixel_modification);
  if (modification.pixel.param_gen_enable) {
    modification.pixel.param_gen_texel_centre = texel_centre_;
  }
  return modification.value;
}

void StoredPipelines::Replay(const storage::TranslationRecord& record) {
  const ShaderType type{record.type};
  GuestShader* shader = shaders_.Find(type, record.hash);
  if (!shader || !IsKnownVariant(type, record.modification)) return;
  shaders_.GetHostShader(
      *shader, type == ShaderType::kPixel ? ForThisRun(record.modification) : record.modification);
}

void StoredPipelines::Replay(const PipelineRecord& record) {
  Stored stored{.vertex_shader = shaders_.Find(ShaderType::kVertex, record.vertex_hash),
                .vertex_modification = record.vertex_modification,
                .state = record.state,
                .motion = record.pixel_hash == PipelineRecord::kMotionPixelShader};
  // The format is replaced before IsUsable sees it, so that the check applies to the format that
  // will be used.
  if (stored.state.depth_format == gfx::Format::D24_UNORM_S8_UINT &&
      !DepthUnorm24Supported(device_)) {
    stored.state.depth_format = gfx::Format::D32_FLOAT_S8X24_UINT;
  }
  if (!stored.vertex_shader || !IsKnownVariant(ShaderType::kVertex, stored.vertex_modification) ||
      !IsUsable(stored.state, *device_)) {
    return;
  }
  // These return before any shader is requested, so a run that does not want motion pipelines asks
  // for none on their account.
  if (stored.motion) return stored_motion_.push_back(stored);

  // Without a pixel shader the pointer stays null, which Prepare accepts as a complete pipeline
  // and not as a failure.
  if (record.pixel_hash != PipelineRecord::kNoPixelShader) {
    stored.pixel_shader = shaders_.Find(ShaderType::kPixel, record.pixel_hash);
    stored.pixel_modification = ForThisRun(record.pixel_modification);
    if (!stored.pixel_shader || !IsKnownVariant(ShaderType::kPixel, stored.pixel_modification) ||
        !FitTogether(stored.vertex_modification, stored.pixel_modification)) {
      return;
    }
    // The answers are not needed yet. Asking now lets the translations get under way before
    // Prepare asks for the same variants.
    shaders_.GetHostShader(*stored.pixel_shader, stored.pixel_modification);
  }
  shaders_.GetHostShader(*stored.vertex_shader, stored.vertex_modification);
  stored_.push_back(stored);
}

void StoredPipelines::Add(const PipelineRecord& record) {
  storage_.AddPipeline(record);
  cache_file_.NoteNewPipeline(/*by_draw=*/true);
}

// Motion pipelines join before the progress is published, or the work could be declared finished
// without them. The cache file comes after PublishProgress, which brings `compiling_` up to date
// for `all_compiled`.
void StoredPipelines::EndFrame(bool motion_wanted) {
  TakeMotionPipelines(motion_wanted);
  PrepareStored();
  PublishProgress();
  storage_.Flush();
  cache_file_.EndFrame(/*may_save=*/all_compiled());
}

void StoredPipelines::TakeMotionPipelines(bool wanted) {
  // The list is emptied whatever the answer, so the first call decides: unwanted entries are
  // dropped and never counted.
  const std::vector<Stored> motion = std::exchange(stored_motion_, {});
  if (motion.empty() || !wanted || shaders_.motion_pixel_shaders_failed()) return;
  queued_ += motion.size();
  stored_.insert(stored_.end(), motion.begin(), motion.end());
}

void StoredPipelines::PrepareStored() {
  if (stored_.empty()) return;
  uint32_t created = 0;
  for (size_t i = 0; i < stored_.size() && created < kMostCreatedInAFrame;) {
    const Outcome outcome = Prepare(stored_[i]);
    // A pending entry costs nothing from the frame's share and is tried again next frame.
    if (outcome == Outcome::kPending) {
      ++i;
      continue;
    }
    // Refused entries count as done here, as dropped ones do, because they never reach
    // `compiling_`; created ones are counted in PublishProgress.
    created += outcome == Outcome::kCreated || outcome == Outcome::kRefused;
    done_ += outcome == Outcome::kDropped || outcome == Outcome::kRefused;
    // The last entry fills the gap and `i` stays, so that it is looked at next: once A of [A, B,
    // C] is finished, the list is [C, B] and C follows.
    stored_[i] = stored_.back();
    stored_.pop_back();
  }
  if (!stored_.empty()) return;
  QOR_LOG_INFO(
      "[prismark] pipeline storage: the {} stored pipelines created in {:.0f} ms after the first "
      "draw (their compilation continues on gfx's threads)",
      queued_, since_start_.milliseconds());
}

StoredPipelines::Outcome StoredPipelines::Prepare(Stored& stored) {
  GuestShader& vertex_shader = *stored.vertex_shader;
  ShaderCache::Answer vertex = shaders_.GetHostShader(vertex_shader, stored.vertex_modification);
  ShaderCache::Answer pixel;
  if (stored.pixel_shader) {
    pixel = shaders_.GetHostShader(*stored.pixel_shader, stored.pixel_modification);
  } else if (stored.motion && vertex.shader) {
    // The motion shaders derive from the vertex variant, so they are requested once that exists.
    // Their pending state is carried by `vertex` alone.
    const ShaderCache::MotionAnswer motion =
        shaders_.GetMotionShaders(vertex_shader, stored.vertex_modification);
    vertex = {motion.vertex, motion.pending};
    pixel.shader = motion.pixel;
  }
  // This comes before the null checks, since a shader that is still pending is not a failed one.
  if (vertex.pending || pixel.pending) return Outcome::kPending;
  if (!vertex.shader || (stored.pixel_shader && !pixel.shader)) return Outcome::kDropped;

  // The host shaders are part of the state by which PipelineCache finds a pipeline, so they are
  // filled in before Get.
  stored.state.vertex_shader = vertex.shader;
  stored.state.pixel_shader = pixel.shader;
  bool is_new = false;
  const Pipeline* pipeline =
      pipelines_.Get(stored.state, vertex_shader, stored.pixel_shader, stored.motion, is_new);
  if (!pipeline) return Outcome::kRefused;
  // An entry whose pipeline a draw made first is added too, so that it still counts as done.
  compiling_.push_back(pipeline);
  // Otherwise the driver's cache most likely has it already.
  if (is_new && cache_file_.loaded_bytes() == 0) cache_file_.NoteNewPipeline(/*by_draw=*/false);
  return Outcome::kCreated;
}

void StoredPipelines::PublishProgress() {
  // A failed compilation counts as done as well; otherwise the progress would never reach its end.
  done_ += std::erase_if(compiling_, [](const Pipeline* pipeline) {
    return pipeline->host->GetStatus() != gfx::PipelineStatus::kCompiling;
  });
  PublishStoredProgress(queued_, done_);
  // The exchange runs only once everything is compiled, and lets the lines below run a single
  // time.
  if (!all_compiled() || std::exchange(finished_, true)) return;
  QOR_LOG_INFO(
      "[prismark] pipeline storage: all {} stored pipelines compiled {:.0f} ms after the first "
      "draw",
      queued_, since_start_.milliseconds());
  SetStoredPipelinesFinished();
}

}  // namespace prismark
