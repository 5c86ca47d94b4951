// A draw's way from the guest's programs to a pipeline that is ready.
#include <algorithm>
#include <thread>

#include "prismark/draw/draw_path.h"
#include "prismark/draw/state/modifications.h"
#include "prismark/draw/state/pipeline_key.h"
#include "qor/logging/log.h"
#include "qor/logging/log_limit.h"

// Turns a draw's guest programs into host shaders, a choice of targets and at last a pipeline,
// with each step leaving its result in the `DrawContext` for the next. The guest shaders come
// first: the choice of targets asks the pixel shader which colours it writes, and the pipeline
// record needs the hashes and modifications. A step that returns false gives the draw up, and
// where it does so through `Skip`, the reason is counted. Host shaders and pipelines may not be
// finished yet, so both are polled through `WaitFor`, on one waiting time per draw.
#define WARN_ONCE(...)                          \
  do {                                          \
    static qor::LogLimit once(1);               \
    if (once.Take()) QOR_LOG_WARN(__VA_ARGS__); \
  } while (false)

namespace prismark {
namespace {

namespace draw_util = qor::graphics::draw_util;
namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;

// For one draw, over its shader and pipeline waits together: both add to `waited_ms`.
constexpr double kLongestWaitMs = 3000;
constexpr std::chrono::microseconds kPollInterval(200);

}  // namespace

// Asks `settled` at least once, even with waiting turned off, so what is already finished is never
// reported as pending. False means that no more waiting was allowed.
template <typename Predicate>
bool DrawPath::WaitFor(DrawContext& draw, Predicate settled) {
  const double budget = settings_.wait_budget_ms;
  while (!settled()) {
    // The limits are tested before each sleep, so the last one can overrun them a little. With a
    // budget of 8, a total of 6 and 2 waited by this draw end the wait; a budget of 0 leaves only
    // the 3000 ms.
    if (!settings_.offscreen_wait || draw.waited_ms >= kLongestWaitMs ||
        (budget > 0 && stats_.waits.total_ms + draw.waited_ms >= budget)) {
      return false;
    }
    // A sleep may last longer than asked, so the measured time is counted and not the interval.
    const Stopwatch stopwatch;
    std::this_thread::sleep_for(kPollInterval);
    draw.waited_ms += stopwatch.milliseconds();
  }
  return true;
}

// Tries a table slot first and the shader cache second. A slot keeps a plain pointer, so a guest
// shader has to stay alive and in place for as long as a slot names it.
DrawPath::GuestShader* DrawPath::FindShader(ShaderType type, const GuestProgram& program) {
  // The type keeps two programs of equal hash but different type apart: hash 255 goes to slot 255
  // with type value 0, and to 256 % 256 = 0 with type value 1.
  ShaderSlot& slot =
      shader_slots_[(program.hash + static_cast<uint32_t>(type)) % shader_slots_.size()];
  if (slot.shader && slot.hash == program.hash && slot.type == type) return slot.shader;
  bool newly_failed = false;
  GuestShader* shader = shaders_->Get(type, program.words, program.hash, &newly_failed);
  if (newly_failed) LogProgramOrigin(type, program);
  // A newcomer replaces whatever held the slot. A failure is not stored, so the next draw with
  // that program asks the shader cache again.
  if (shader) slot = {program.hash, type, shader};
  return shader;
}

// An answer without a shader is either pending or failed. Neither goes into the table, so that a
// later poll reaches the shader cache and sees a shader that has been finished since.
ShaderCache::Answer DrawPath::FindHostShader(GuestShader& shader, uint64_t modification) {
  // The multiplier is odd, so different modifications stay different, and their bits spread
  // upwards. With 1024 slots, the index below is made of bits 29 to 38 mixed with bits 4 to 13.
  const uint64_t mixed = (modification * 0x9E3779B97F4A7C15) ^ reinterpret_cast<uintptr_t>(&shader);
  // The low bits of an address tell little.
  HostShaderSlot& slot =
      host_shader_slots_[((mixed >> 29) ^ (mixed >> 4)) % host_shader_slots_.size()];
  // Different pairs can share a slot, so both halves of the key are compared.
  if (slot.shader == &shader && slot.modification == modification) return {slot.host};
  const ShaderCache::Answer answer = shaders_->GetHostShader(shader, modification);
  if (answer.shader) slot = {&shader, modification, answer.shader};
  return answer;
}

bool DrawPath::SelectShaders(DrawContext& draw, const GuestProgram& vertex_program,
                             const GuestProgram& pixel_program) {
  const xenos::EdramMode mode = draw.regs.Get<reg::RB_MODECONTROL>().edram_mode;
  const bool with_color = mode == xenos::EdramMode::kColorDepth;
  // Not a failure, so it isn't counted as one: in other modes, or without a vertex program, there
  // is nothing to rasterize here.
  if ((!with_color && mode != xenos::EdramMode::kDepthOnly) || vertex_program.words.empty()) {
    return false;
  }
  draw.vertex_shader = FindShader(ShaderType::kVertex, vertex_program);
  if (!draw.vertex_shader) return Skip(&DrawStats::failed);
  if (draw.vertex_shader->memexport_data_written()) {
    WARN_ONCE("[prismark] a vertex shader uses memory export: not supported yet");
    return false;
  }
  draw.polygonal = draw_util::IsPrimitivePolygonal(draw.regs);
  if (!draw_util::IsRasterizationPotentiallyDone(draw.regs, draw.polygonal)) return false;
  draw.depth_control = draw_util::GetNormalizedDepthControl(draw.regs);
  // With depth alone or an empty pixel program, the draw goes on with `pixel_shader` unset, and
  // the later steps test for that.
  return !with_color || pixel_program.words.empty() || SelectPixelShader(draw, pixel_program);
}

bool DrawPath::SelectPixelShader(DrawContext& draw, const GuestProgram& program) {
  GuestShader* shader = FindShader(ShaderType::kPixel, program);
  if (!shader) return Skip(&DrawStats::failed);
  if (shader->memexport_data_written()) {
    WARN_ONCE("[prismark] a pixel shader uses memory export: not supported yet");
    return false;
  }
  // This drops the shader, not the draw: success with `pixel_shader` unset leads to a draw without
  // a pixel stage.
  if (!draw_util::IsPixelShaderNeededWithRasterization(*shader, draw.regs,
                                                       /*include_memory_export=*/true)) {
    return true;
  }
  draw.pixel_shader = shader;
  // Keeps what the vertex shader writes and the pixel shader also reads: 0b0111 written and 0b0101
  // read give 0b0101.
  draw.interpolator_mask = draw.vertex_shader->writes_interpolators() &
                           shader->GetInterpolatorInputMask(draw.regs.Get<reg::SQ_PROGRAM_CNTL>(),
                                                            draw.regs.Get<reg::SQ_CONTEXT_MISC>(),
                                                            draw.param_gen_interpolator);
  return true;
}

bool DrawPath::ProcessPrimitives(DrawContext& draw) {
  if (!primitives_->Process(draw.primitives)) {
    WARN_ONCE("[prismark] primitive processing failed (primitive type {})",
              static_cast<uint32_t>(draw.regs.Get<reg::VGT_DRAW_INITIATOR>().prim_type));
    return Skip(&DrawStats::failed);
  }
  // Has to follow `Process`, which works out the host vertex count. A draw left with no vertices
  // is dropped without being counted as failed.
  if (!diagnostics_.Inspect(draw, frame()) || draw.primitives.host_draw_vertex_count == 0) {
    return false;
  }
  const std::optional<gfx::Topology> topology = GetTopology(draw.primitives.host_primitive_type);
  // There are no tessellation stages.
  if (!topology || draw.primitives.IsTessellated()) {
    WARN_ONCE("[prismark] host primitive type {} not supported",
              static_cast<uint32_t>(draw.primitives.host_primitive_type));
    return Skip(&DrawStats::failed);
  }
  draw.state.topology = *topology;
  return true;
}

bool DrawPath::AcquireHostShaders(DrawContext& draw) {
  draw.vertex_modification = GetVertexModification(shaders_->translator(), draw);
  if (draw.pixel_shader) {
    draw.pixel_modification =
        GetPixelModification(shaders_->translator(), draw, setup_.texel_centre);
  }
  // Neither a shader nor pending means failed. One failure settles the wait at once, as the other
  // shader can no longer save the draw.
  bool failed = false;
  const auto find = [&](GuestShader* shader, uint64_t modification, gfx::Shader*& host) {
    if (!shader) return true;
    const ShaderCache::Answer answer = FindHostShader(*shader, modification);
    host = answer.shader;
    failed |= !answer.shader && !answer.pending;
    return !answer.pending;
  };
  const bool settled = WaitFor(draw, [&] {
    // Both are asked for before either result is tested, so a pending vertex shader doesn't delay
    // the request for the pixel shader.
    const bool vertex =
        find(draw.vertex_shader, draw.vertex_modification, draw.state.vertex_shader);
    const bool pixel = find(draw.pixel_shader, draw.pixel_modification, draw.state.pixel_shader);
    return failed || (vertex && pixel);
  });
  if (!settled) return Skip(&DrawStats::shaders_pending);
  return !failed || Skip(&DrawStats::failed);
}

bool DrawPath::SelectTargets(DrawContext& draw) {
  if (draw.pixel_shader) {
    draw.color_mask =
        draw_util::GetNormalizedColorMask(draw.regs, draw.pixel_shader->writes_color_targets());
  }
  // The reference is the first written colour target that exists. If the mask covers only targets
  // 1 and 2, `colors[0]` stays null and surface 1 becomes the reference; depth, the last surface,
  // steps in only when no colour does.
  for (uint32_t i = 0; i < draw.colors.size(); ++i) {
    if (draw_util::GetTargetColorMask(draw.color_mask, i) != 0) draw.colors[i] = draw.surfaces[i];
    if (!draw.reference) draw.reference = draw.colors[i];
  }
  if (draw.depth_control.z_enable || draw.depth_control.stencil_enable) {
    draw.depth = draw.surfaces.back();
  }
  if (!draw.reference) draw.reference = draw.depth;
  if (!draw.reference) return Skip(&DrawStats::without_targets);
  draw.main_size = IsMainSize(draw.reference);
  return CheckTargets(draw) || Skip(&DrawStats::failed);
}

bool DrawPath::CheckTargets(const DrawContext& draw) {
  const HostTarget& reference = *draw.reference;
  // Without a depth target the reference is compared with itself, so the checks on samples and
  // scale pass.
  const HostTarget& depth = draw.depth ? *draw.depth : reference;
  if (depth.samples != reference.samples) {
    WARN_ONCE("[prismark] color and depth targets with different sample counts");
    return false;
  }
  if (depth.reduced != reference.reduced || depth.shadow != reference.shadow) {
    WARN_ONCE(
        "[prismark] color and depth targets at different scales (one reduced, D49, or a shadow "
        "map, D92)");
    return false;
  }
  // Unlike the mismatches above, this only warns; the draw goes ahead.
  if (draw.uses_param_gen() && reference.reduced) {
    WARN_ONCE(
        "[prismark] a pixel shader reads its pixel position in a view drawn at the reduced scale: "
        "the position is off by the ratio of the scales");
  }
  return true;
}

bool DrawPath::AcquirePipeline(DrawContext& draw) {
  draw.coverage_as_blend = alpha_to_coverage_->DrawsAsBlend(draw);
  FillPipelineState(draw, render_device()->features());
  for (size_t i = 0; i < draw.colors.size(); ++i) {
    // Tells of the last draw that got this far with the target, even if that draw is skipped
    // below.
    if (draw.colors[i]) draw.colors[i]->blended = draw.state.blend[i].enable;
  }
  const ShaderPair hashes = draw.hashes();
  draw.pipeline = GetPipeline(
      {hashes.vertex, draw.vertex_modification, hashes.pixel, draw.pixel_modification, draw.state},
      *draw.vertex_shader, draw.pixel_shader);
  if (!draw.pipeline) {
    WARN_ONCE("[prismark] pipeline creation failed (more failures are not logged)");
    return Skip(&DrawStats::failed);
  }
  Pipeline& pipeline = *draw.pipeline;
  // Failure ends the wait too, or the draw would use up its time on a pipeline that can't become
  // ready. The return below tells the two apart.
  if (!WaitFor(draw, [&] { return pipelines_->Ready(pipeline) || pipeline.failed; })) {
    return Skip(&DrawStats::pipelines_pending);
  }
  return pipeline.ready || Skip(&DrawStats::failed);
}

// Serves ordinary draws and `KeepMotionDraw`. The pipeline may be null or still unfinished, so
// callers check both before they use it.
Pipeline* DrawPath::GetPipeline(const storage::PipelineRecord& record,
                                const GuestShader& vertex_shader, const GuestShader* pixel_shader) {
  const bool motion = record.pixel_hash == storage::PipelineRecord::kMotionPixelShader;
  bool created = false;
  Pipeline* pipeline = pipelines_->Get(record.state, vertex_shader, pixel_shader, motion, created);
  if (!created) return pipeline;
  // A warm start finds every pipeline made from the storage, so this tells what it missed.
  QOR_LOG_DEBUG("[prismark] {} made for a draw", pipeline->host->name());
  // Reached only for a new pipeline, so a record isn't added again with each draw that uses it.
  if (stored_) stored_->Add(record);
  return pipeline;
}

}  // namespace prismark
