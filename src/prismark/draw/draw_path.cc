// The draw path's set-up, the course of a draw, and the end of a frame.
#include "prismark/draw/draw_path.h"

#include "prismark/draw/pipelines/stored_progress.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"
#include "qor/logging/log_limit.h"

// Read once, in Initialize, so changing it later has no effect on a draw path that already exists.
QOR_DEFINE_BOOL(prismark_tick_interpolation, false, "Prismark",
                "Objects that move in the game's 30 Hz tick drawn between their last two ticks' "
                "positions, by the time since the last one (D138): in a vehicle, where the camera "
                "moves only in the tick, the vehicle and the world move smoothly above 30 FPS, one "
                "tick behind. Off: a draw that cannot be matched is drawn with the tick's camera "
                "while its neighbours are blended, and gaps show (run vcam5)");

namespace prismark {
namespace {

namespace draw_util = qor::graphics::draw_util;
namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;
using qor::graphics::RegisterFile;

// The log texts in ReleaseBindings spell out these three limits as 16384, 8 and 600, so they must
// be changed together.
constexpr uint32_t kMostBindingSets = 16384;
constexpr uint64_t kSurplusSetFrames = 8;
constexpr uint64_t kIdleFrames = 600;

// Changes a register for as long as it lives.
template <typename Record>
class RegisterOverride {
 public:
  // The guest's value is taken here, before any Set, and is the one put back at the end.
  explicit RegisterOverride(RegisterFile& regs) : regs_(regs), guest_(regs.Get<Record>()) {}
  // A copy would write the register back a second time, possibly after newer values.
  RegisterOverride(const RegisterOverride&) = delete;
  // Restoring in the destructor covers every early return of a draw.
  ~RegisterOverride() { regs_.Set(guest_); }

  Record guest() const { return guest_; }
  void Set(Record value) { regs_.Set(value); }

 private:
  RegisterFile& regs_;
  const Record guest_;
};

// A tiled pass is drawn once, so the window of its one tile must not move or cut it.
class WholeWindow {
 public:
  explicit WholeWindow(RegisterFile& regs) : offset_(regs), top_left_(regs), bottom_right_(regs) {
    // Each register was saved by its member's constructor before these writes. The offset becomes
    // zero and the scissor runs from 0,0 to 8192,8192; only the game's choice to disable the
    // window offset is carried over.
    offset_.Set({});
    top_left_.Set({.window_offset_disable = top_left_.guest().window_offset_disable});
    bottom_right_.Set({.br_x = 8192, .br_y = 8192});
  }

 private:
  RegisterOverride<reg::PA_SC_WINDOW_OFFSET> offset_;
  RegisterOverride<reg::PA_SC_WINDOW_SCISSOR_TL> top_left_;
  RegisterOverride<reg::PA_SC_WINDOW_SCISSOR_BR> bottom_right_;
};

// False when viewport or scissor leave nothing to draw.
bool FindGuestArea(DrawContext& draw) {
  constexpr uint32_t kLargestViewport = 0x4000;
  draw_util::GetHostViewportInfo(
      draw.regs, 1, 1, /*origin_bottom_left=*/true, kLargestViewport, kLargestViewport,
      /*allow_reverse_z=*/true, draw.depth_control, /*convert_z_to_float24=*/false,
      /*full_float24_in_0_to_1=*/false, draw.pixel_shader && draw.pixel_shader->writes_depth(),
      draw.viewport);
  // Needs no viewport, but both results are stored in the draw, where Place later maps them to the
  // host.
  draw_util::GetScissor(draw.regs, draw.scissor);
  // An empty area is no failure: the draw ends without being counted under any reason.
  return draw.viewport.xy_extent[0] != 0 && draw.viewport.xy_extent[1] != 0 &&
         draw.scissor.width != 0 && draw.scissor.height != 0;
}

}  // namespace

DrawPath::~DrawPath() {
  // The guest memory dies with this object while the resolved textures belong to the set-up, so
  // they must stop referring to it. It is null if Initialize never got that far.
  if (guest_memory_) setup_.resolved->Watch(nullptr);
}

bool DrawPath::Initialize(const Setup& setup) {
  setup_ = setup;
  if (!CreateParts()) return false;
  // Comes after CreateParts because the store is built on the shader and pipeline caches.
  OpenStorage();
  if (FLAGS_prismark_tick_interpolation.Get()) tick_interpolation_.emplace();
  alpha_to_coverage_.emplace();
  return true;
}

// Each part is built from those before it, so the order is fixed: guest memory, then primitives
// and textures that read it, then pipelines that take the finished buffers. A false return leaves
// the parts made so far in place for the destructor.
bool DrawPath::CreateParts() {
  const RegisterFile& regs = *setup_.registers;
  guest_memory_ = std::make_unique<GuestMemory>(*setup_.memory, context());
  if (!guest_memory_->Initialize()) return false;
  setup_.resolved->Watch(guest_memory_.get());

  primitives_ = std::make_unique<Primitives>(regs, *guest_memory_, context());
  if (!primitives_->Initialize()) {
    QOR_LOG_ERROR("[prismark] could not initialize primitive processing");
    return false;
  }
  shaders_ =
      std::make_unique<ShaderCache>(render_device(), setup_.render_scale.x, setup_.render_scale.y);
  guest_textures_ =
      std::make_unique<GuestTextures>(regs, *guest_memory_, *setup_.resolved, context());
  // The call that EndFrame makes for each following frame; no EndFrame precedes the first one, so
  // it is made here.
  guest_textures_->BeginFrame(frame() + 1, setup_.device->completed_frame());
  textures_ = std::make_unique<Textures>(render_device(), regs, *setup_.resolved, *guest_textures_);

  PipelineBuffers buffers{.guest_memory = guest_memory_->buffer()};
  if (!textures_->Initialize() ||
      !SharedConstantsUploader::CreateBuffers(render_device(), buffers)) {
    return false;
  }
  pipelines_ = std::make_unique<PipelineCache>(render_device(), buffers);
  return true;
}

void DrawPath::OpenStorage() {
  if (!setup_.storage_base.empty()) {
    stored_ = std::make_unique<StoredPipelines>(render_device(), *shaders_, *pipelines_,
                                                setup_.storage_base, setup_.texel_centre);
    // Storage that cannot be opened is no error. The path runs on without stored pipelines, and as
    // nothing will be loaded, the progress is marked as finished at once.
    if (!stored_->OpenStorage()) stored_.reset();
  }
  if (!stored_) SetStoredPipelinesFinished();
}

bool DrawPath::Draw(const GuestProgram& vertex_program, const GuestProgram& pixel_program,
                    std::span<const Copy> copies, const SurfaceTargets& targets, bool tiling) {
  RegisterFile& regs = *setup_.registers;
  // For the length of the draw the registers claim one sample per pixel. Everything that reads
  // them sees that, and the guest's value returns when this function ends.
  RegisterOverride<reg::RB_SURFACE_INFO> surface(regs);
  reg::RB_SURFACE_INFO single_sampled = surface.guest();
  single_sampled.msaa_samples = xenos::MsaaSamples::k1X;
  surface.Set(single_sampled);
  // Lives until the function returns, so a tiled draw keeps the whole window throughout and an
  // untiled one leaves those registers alone.
  std::optional<WholeWindow> window;
  if (tiling) window.emplace(regs);

  // The real sample count is passed separately, as the register no longer holds it.
  DrawContext draw{regs, targets, copies, surface.guest().msaa_samples};
  const bool drawn = DrawInternal(draw, vertex_program, pixel_program);
  ++stats_.draws;
  stats_.drawn += drawn;
  if (draw.waited_ms > 0) stats_.waits.Add(draw.waited_ms);
  return drawn;
}

bool DrawPath::DrawInternal(DrawContext& draw, const GuestProgram& vertex_program,
                            const GuestProgram& pixel_program) {
  // Taken before anything can upload, for RequestGuestData to compare with.
  const uint64_t uploads_before = guest_memory_->upload_count();
  if (!SelectShaders(draw, vertex_program, pixel_program)) return false;
  WatchForScopeMask(draw);
  // The chain stops at the first step that refuses, and each builds on the ones before it: the
  // pipeline needs shaders and targets, and guest data is requested only once the draw is known to
  // cover something. The steps that fail are expected to count their own reason.
  if (!ProcessPrimitives(draw) || !AcquireHostShaders(draw) || !SelectTargets(draw) ||
      !AcquirePipeline(draw) || !FindGuestArea(draw) || !RequestGuestData(draw, uploads_before)) {
    return false;
  }
  if (!UploadConstants(draw) || !BindResources(draw)) return Skip(&DrawStats::failed);
  // A hidden crosshair is left out on purpose, so it counts neither as drawn nor as failed. Only
  // draws without a depth test qualify, which spares scene objects with a texture of the same
  // shape.
  if (!draw.state.depth_test && UsesCrosshairTexture(draw) && hud_.crosshair_hidden()) return false;
  if (!Issue(draw)) return Skip(&DrawStats::failed);
  ObserveDrawn(draw);
  return true;
}

bool DrawPath::IsMainSize(const HostTarget* target) const {
  return target && target->guest_width == settings_.output_width &&
         target->guest_height == settings_.output_height;
}

// Takes the counter as a member pointer and always returns false, so that a caller can count and
// give up in one statement.
bool DrawPath::Skip(uint32_t DrawStats::*reason) {
  ++(stats_.*reason);
  return false;
}

DrawStats DrawPath::TakeStats() {
  // Leaves zeroed statistics behind, so each call reports what has happened since the last one.
  DrawStats stats = std::exchange(stats_, {});
  // Index uploads were counted in the very struct that the next line replaces. Saved and added
  // again, 3 of them and 5 of the guest memory's make 8.
  const uint32_t index_uploads = stats.memory.uploads;
  stats.memory = guest_memory_->TakeCounters();
  stats.memory.uploads += index_uploads;
  stats.unwatched_pages = guest_memory_->unwatched_pages();
  stats.committed_copy_bytes = guest_memory_->committed_copy_bytes();
  stats.textures = textures_->TakeCounts();
  stats.matching = object_motion_.TakeStats();

  const ShaderCache::Times times = shaders_->TakeTimes();
  stats.analyses = times.analyses;
  stats.translations = times.jobs;
  const PipelineCache::Counters counters = pipelines_->TakeCounters();
  stats.pipelines = counters.creations;
  stats.bindings_set = counters.variables_set;
  stats.sets_created = counters.sets_created;
  // A current total, unlike the counters taken above, which start again from zero.
  stats.sets_kept = pipelines_->set_count();
  return stats;
}

void DrawPath::EndFrame() {
  moves_.EndFrame();
  if (tick_interpolation_) tick_interpolation_->EndFrame();
  if (stored_) stored_->EndFrame(settings_.object_motion);
  primitives_->EndFrame();
  guest_memory_->EndFrame();
  // The counter still shows the frame that is ending, so the one to begin is the next.
  guest_textures_->BeginFrame(frame() + 1, setup_.device->completed_frame());
  object_motion_.EndFrame();
  motion_pass_.Clear();
  ReleaseBindings();
}

void DrawPath::ReleaseBindings() {
  ForgetBindings();
  if (pipelines_->set_count() > kMostBindingSets) {
    static qor::LogLimit once(1);
    const uint32_t dropped = pipelines_->ReleaseSets(frame(), kSurplusSetFrames);
    // The sets are dropped whenever there are too many; only the message is limited. Testing the
    // count first keeps a release that freed nothing from using up the one message.
    if (dropped != 0 && once.Take()) {
      QOR_LOG_WARN(
          "[prismark] frame {}: over 16384 binding sets kept; {} not used in 8 frames dropped "
          "(D111, logged once)",
          frame(), dropped);
    }
  }
  // The sweep for idle textures runs on every 600th frame only, so something unused may be held
  // for almost 1200 frames before it goes.
  if (frame() % kIdleFrames != 0) return;
  const PipelineCache::Released released = pipelines_->ReleaseTextures(frame(), kIdleFrames);
  if (released.sets == 0 && released.pipelines == 0) return;
  // The shift by 20 gives whole megabytes, rounded down, so less than one is shown as 0.
  QOR_LOG_INFO(
      "[prismark] frame {}: {} pipelines not drawn in 600 frames let go of their textures, {} "
      "binding sets not used in 600 frames dropped (D111); {} textures only they held freed ({} "
      "MB)",
      frame(), released.pipelines, released.sets, released.textures, released.texture_bytes >> 20);
}

}  // namespace prismark
