// From a draw command to the draw path.

#include <algorithm>

#include "prismark/core/executor.h"
#include "prismark/core/flags/flags.h"
#include "prismark/draw/pipelines/stored_progress.h"
#include "qor/logging/log.h"
#include "qor/system/kernel_state.h"

namespace prismark {
namespace {

const GuestProgram& OrEmpty(const GuestProgram* program) {
  // Allocated and never destroyed, so the reference stays valid even while other statics are torn
  // down at exit.
  static const GuestProgram& none = *new GuestProgram;
  return program ? *program : none;
}

// The first that is there, of the colour targets and then the depth target.
const HostTarget* LeadTarget(const SurfaceTargets& targets) {
  const auto lead = std::ranges::find_if(targets, std::identity());
  return lead != targets.end() ? *lead : nullptr;
}

// An empty path, from an empty root or a cleared flag, means no storage. Otherwise each title has
// its own folder: id 0x1F under "cache" gives cache/prismark/0000001F.
std::filesystem::path StorageBase(const std::filesystem::path& cache_root, uint32_t title_id) {
  if (cache_root.empty() || !FLAGS_prismark_pipeline_storage.Get()) return {};
  return cache_root / "prismark" / fmt::format("{:08X}", title_id);
}

}  // namespace

// The targets are bound first because the pipeline wait and the HUD settings depend on them.
// Without a draw path the command is dropped before any target is touched.
void Executor::ExecuteDraw(const DrawCommand& command, std::span<const uint8_t> copied_bytes) {
  const RendererTime time(render_.times, &FrameTimes::draws);
  if (!EnsureDrawPath()) return;
  const SurfaceTargets targets = BindTargets(command.surfaces);

  DrawSettings& settings = render_.draw->settings();
  SetPipelineWait(settings, targets);
  settings.hud = hud_.SettingsForDraw(targets.front());
  effects_.PrepareDraw(settings);

  // Sized for the most copies a command can carry, which avoids an allocation per draw; copy_count
  // must not exceed that.
  std::array<GuestCopy, std::tuple_size_v<decltype(command.copies)>> storage;
  const std::span copies = std::span(storage).first(command.copy_count);
  for (size_t i = 0; i < copies.size(); ++i) {
    const DrawCommand::Copy& copy = command.copies[i];
    // offset and size select a range of copied_bytes: offset 64 with size 32 means bytes 64 to 95.
    copies[i] = {copy.guest_address & qor::graphics::xenos::kPhysicalAddressMask,
                 copied_bytes.subspan(copy.offset, copy.size)};
  }
  // What textures bound since the last draw have read is not this draw's.
  render_.draw->TakePackedRead();
  render_.draw->Draw(OrEmpty(command.vertex_program), OrEmpty(command.pixel_program), copies,
                     targets, targets_.tiling());
  RecordPackedRead(targets);
  effects_.AfterDraw(command, copies, targets);
}

// Creation is tried at the first draw and not repeated after a failure: draw_failed_ then makes
// each later draw return false here without another attempt or log line.
bool Executor::EnsureDrawPath() {
  if (render_.draw || draw_failed_) return !draw_failed_;
  render_.draw = CreateDrawPath();
  if (render_.draw) return true;
  QOR_LOG_ERROR("[prismark] could not set up the draw path; draws are skipped");
  draw_failed_ = true;
  // The menu may be waiting for them.
  SetStoredPipelinesFinished();
  return false;
}

std::unique_ptr<DrawPath> Executor::CreateDrawPath() {
  const qor::system::KernelState* kernel = qor::system::kernel_state();
  if (!kernel || !kernel->memory()) return nullptr;
  const Profile& profile = render_.profile;
  auto path = std::make_unique<DrawPath>();
  path->settings().output_width = profile.output_width;
  path->settings().output_height = profile.output_height;
  // The draw path receives pointers into render_ and a callback that captures this executor, so
  // both must outlive its use of them. It belongs to render_, not to the executor.
  const bool ready = path->Initialize({
      .device = &render_.device,
      .registers = &render_.registers,
      .memory = kernel->memory(),
      .resolved = &render_.resolved,
      .blitter = &render_.blitter,
      .render_scale = render_.targets.scale(),
      .storage_base = StorageBase(cache_root_, kernel->title_id()),
      .texel_centre =
          profile.pixel_centre_correction && FLAGS_prismark_param_gen_texel_centre.Get(),
      .texture_size_constants = profile.texture_size_constants,
      .upload_ahead = [this] { upload_ahead_.OpenWindow(); },
  });
  return ready ? std::move(path) : nullptr;
}

SurfaceTargets Executor::BindTargets(const BoundSurfaces& surfaces) {
  // An address of 0 means no surface. One non-zero colour address switches the lookups below, the
  // depth target's included, to kWithColor, so this must be settled first.
  const bool has_color = std::ranges::any_of(surfaces.color, &GuestSurface::address);
  const auto binding =
      has_color ? HostTargets::Binding::kWithColor : HostTargets::Binding::kNoColor;
  SurfaceTargets targets{};
  for (size_t i = 0; i < surfaces.color.size(); ++i) {
    targets[i] = targets_.TargetFor(surfaces.color[i], binding);
  }
  targets.back() = targets_.TargetFor(surfaces.depth, binding);
  // Runs after the colour lookups, so the colour targets of this draw already exist when their
  // contents may be carried over.
  if (targets.back()) targets_.CarryColorIntoDepth(surfaces.depth, *targets.back());
  for (HostTarget* target : targets) {
    if (target) render_.Stamp(*target);
  }
  return targets;
}

// A skipped draw leaves an older target as the last frame drew it, but a new one empty.
void Executor::SetPipelineWait(DrawSettings& settings, const SurfaceTargets& targets) const {
  constexpr uint64_t kNewForFrames = 2;
  const HostTarget* lead = LeadTarget(targets);
  settings.offscreen_wait =
      FLAGS_prismark_wait_offscreen_pipelines.Get() && lead && !render_.IsOutputSized(lead);
  // A target made in frame 100 is new through frame 102 and counts as older from frame 103.
  const bool is_new = lead && render_.targets.frame() - lead->made <= kNewForFrames;
  settings.wait_budget_ms =
      is_new ? 0 : std::max(0.0, FLAGS_prismark_pipeline_wait_budget_ms.Get());
}

// Lets a later depth target over the same memory go back to the resolve that the words came from.
void Executor::RecordPackedRead(const SurfaceTargets& targets) {
  const uint32_t address = render_.draw->TakePackedRead();
  // When nothing was read, or the texture is gone, the loop writes zeros, so that an origin
  // recorded by an earlier draw does not stay on the target. The span leaves out the depth target,
  // which is the last entry.
  const ResolvedTexture* read = address != 0 ? render_.resolved.FindNewest(address) : nullptr;
  for (HostTarget* target : std::span(targets).first<gfx::kMaxRenderTargets>()) {
    if (!target) continue;
    target->packed_read_address = read ? address : 0;
    target->packed_read_serial = read ? read->touch_serial : 0;
  }
}

}  // namespace prismark
