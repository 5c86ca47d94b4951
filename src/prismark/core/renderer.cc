/*
 * Starts and ends the renderer and joins it to the graphics system. Start checks the profile and
 * the window, takes the window from the SDK's presenter, makes the host device and turns the SDK's
 * own drawing off; up to that point a failure hands the window back. After that the passes are set
 * up and the queue is started between the capture, which fills it, and the executor, which runs
 * its commands. The command processor calls back through static functions that get the renderer as
 * a plain pointer, so they are installed after the queue runs and removed before it stops.
 */
#include "prismark/core/renderer.h"

#include <utility>

#include "prismark/core/flags/flags.h"
#include "prismark/core/start/host_window.h"
#include "prismark/core/start/render_scale.h"
#include "prismark/draw/pipelines/stored_progress.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "qor/system/graphics_system.h"
#include "qor/system/kernel_state.h"
#include "qor/ui/window.h"

namespace prismark {
namespace {

// An offset is missing when it equals kUnknownOffset, and a bit width when it is zero. One missing
// value is enough to refuse the layout, and with it the start of the renderer.
bool ObjectLayoutComplete(const ObjectLayout& layout) {
  const std::array offsets{layout.fetch_constant, layout.surface_info, layout.color_depth_info,
                           layout.size};
  if (std::ranges::count(offsets, kUnknownOffset) == 0 && layout.width_bits != 0 &&
      layout.height_bits != 0) {
    return true;
  }
  QOR_LOG_WARN(
      "[prismark] renderer: the profile's object layout lacks the texture or surface fields; off");
  return false;
}

// The line is logged only if the flag was on and could be changed. Start calls this after the
// takeover has succeeded, so a fallback to the Xenos path keeps its shader storage as it was set.
void TurnOffPluginShaderStorage() {
  if (qor::cvar::Query<bool>("store_shaders") &&
      qor::cvar::SetFlagByName("store_shaders", "false")) {
    QOR_LOG_INFO(
        "[prismark] store_shaders set to false: the SDK's shader storage is for the Xenos path");
  }
}

// Null while there is no kernel state or it has no memory yet; the capture is then given the null
// pointer.
uint8_t* PhysicalMemory() {
  const qor::system::KernelState* kernel = qor::system::kernel_state();
  return kernel && kernel->memory() ? kernel->memory()->physical_membase() : nullptr;
}

}  // namespace

// Members are built in the order of their declaration, not of this list. The executor is handed
// render_, queue_ and handshake_, so these must stay declared before it.
Renderer::Renderer(const Profile& profile, qor::system::IGraphicsSystem& graphics,
                   const std::filesystem::path& cache_root)
    : graphics_(graphics), render_(profile), executor_(render_, queue_, handshake_, cache_root) {}

std::unique_ptr<Renderer> Renderer::Start(const Profile& profile,
                                          qor::system::IGraphicsSystem* graphics,
                                          qor::ui::Window* window,
                                          const std::filesystem::path& cache_root) {
  // A flag that is off ends the start without a word in the log, because it is tested first and
  // the layout checks that would warn are then not run.
  if (!FLAGS_prismark.Get() || !DeviceLayoutComplete(profile.device_layout, "renderer") ||
      !ObjectLayoutComplete(profile.object_layout)) {
    return nullptr;
  }
  const std::optional<HostWindow> host_window = LinuxHostWindow(window);
  if (!host_window || !graphics) {
    QOR_LOG_ERROR("[prismark] renderer: needs the graphics system and the game's window; off");
    return nullptr;
  }

  // A window takes one swap chain at a time.
  window->SetPresenter(nullptr);
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<Renderer> renderer(new Renderer(profile, *graphics, cache_root));
  if (const char* failure = renderer->TakeOverDrawing(*host_window)) {
    // The renderer goes first, and its device with it, because the window must be free of one swap
    // chain before the SDK's presenter is given back.
    renderer.reset();
    window->SetPresenter(graphics->presenter());
    QOR_LOG_ERROR("[prismark] renderer: {}; the Xenos path draws", failure);
    return nullptr;
  }
  TurnOffPluginShaderStorage();
  renderer->InitializePasses(window);
  renderer->StartQueue();
  return renderer;
}

// The hooks into the graphics system hold a bare pointer to this object or to its queries, so each
// one that was installed is taken out while those still exist. Stop returns false while the thread
// is stuck in a command, and the loop asks again until it has ended; destruction can therefore
// block for as long as that command does.
Renderer::~Renderer() {
  if (queue_.threaded()) graphics_.SetSignalGate(nullptr, nullptr);
  if (handshake_.presents_with_swaps) graphics_.SetSwapObserver(nullptr, nullptr);
  if (handshake_.queries) graphics_.SetOcclusionQueryResolver(nullptr, nullptr);
  while (!queue_.Stop()) continue;
  // Comes after the queue has stopped, so that no command or idle call is using the presenter
  // while its overlay is detached.
  executor_.presenter().DetachOverlay();
}

// Host rendering is turned off as the last step. If the device or the blitter fails, the graphics
// system has not been changed and can go on drawing at once.
const char* Renderer::TakeOverDrawing(const HostWindow& window) {
  const bool for_fsr = FLAGS_prismark_antialiasing.Get().starts_with("fsr");
  if (!render_.device.Create(window, for_fsr) ||
      !render_.blitter.Initialize(render_.render_device())) {
    return "no host device";
  }
  if (!graphics_.SetHostRendering(false)) {
    return "the graphics system cannot turn host rendering off (SDK patch missing?)";
  }
  return nullptr;
}

// The targets come first since they settle the render scale, from which the aspect factor is
// computed: a scale of 3 by 2 gives 1.5. All of this runs before StartQueue, while no command can
// be executing yet.
void Renderer::InitializePasses(qor::ui::Window* window) {
  FramePresenter& presenter = executor_.presenter();
  InitializeTargets();
  InitializeQueries();
  facts_.aspect_factor = render_.aspect_factor();
  facts_.gpu_name = render_.render_device()->info().adapter_name;
  facts_.nis_runs = presenter.InitializePasses(&graphics_);
  FindTemporalSupport();
  presenter.InitializeOverlay(window);
  executor_.effects().Initialize();
  presenter.timer().Begin(render_.context());
}

// Targets and resolved textures are given the same scale, and below the same shadow scale if one
// is chosen, so that a resolve and the target it is taken from agree in size. The adapter's
// largest texture size goes into both choices.
void Renderer::InitializeTargets() {
  gfx::RenderDevice* device = render_.render_device();
  const uint32_t max_texture_size = device->info().max_texture_2d_size;
  const RenderScale scale = ChooseRenderScale({
      .game_width = render_.profile.output_width,
      .game_height = render_.profile.output_height,
      .window_width = render_.device.swap_chain()->width(),
      .window_height = render_.device.swap_chain()->height(),
      .max_texture_size = max_texture_size,
      .may_widen = render_.profile.camera_widening && FLAGS_prismark_fill_screen.Get(),
      .aspect = FLAGS_prismark_aspect.Get(),
      .resolution_scale = FLAGS_prismark_resolution_scale.Get(),
      .upscale_ratio = FLAGS_prismark_upscale_ratio.Get(),
  });
  render_.targets.Initialize(device, scale);
  render_.resolved.Initialize(device, scale);
  if (const auto shadow =
          ChooseShadowScale(FLAGS_prismark_shadow_scale.Get(), scale, max_texture_size)) {
    render_.targets.set_scale(RenderTargets::Kind::kShadow, *shadow);
    render_.resolved.set_shadow_scale(*shadow);
  }
}

void Renderer::InitializeQueries() {
  constexpr char kFlag[] = "occlusion_query_enable";
  // The flag is looked up before it is read, so an SDK that does not have it counts as one with
  // queries enabled.
  if (qor::cvar::GetFlagInfo(kFlag) && !qor::cvar::Query<bool>(kFlag)) {
    QOR_LOG_INFO(
        "[prismark] occlusion queries not measured (occlusion_query_enable = false): the command "
        "processor's fake sample count, as on the Xenos path");
    return;
  }
  // The resolver is registered only if the query objects could be made. The result is true when
  // both steps succeeded, and it later decides whether the capture handles queries, whether they
  // are reported and whether the destructor removes the resolver.
  handshake_.queries =
      render_.queries.Initialize(render_.render_device()) &&
      graphics_.SetOcclusionQueryResolver(OcclusionQueries::Resolve, &render_.queries);
  if (!handshake_.queries) {
    QOR_LOG_WARN(
        "[prismark] occlusion queries not measured (SDK patch 0003 missing, or no device support)");
  }
}

// DLSS is never offered: its library is not in this build, whatever the adapter could do.
void Renderer::FindTemporalSupport() {
  RendererFacts::TemporalUpscalers& offered = facts_.temporal;
  // Fills both FSR fields through its reference parameters.
  Fsr::Generations(render_.render_device(), offered.fsr4, offered.fsr31);
  offered.xess = Xess::Runs(render_.render_device());
  const auto word = [](bool yes) { return yes ? "yes" : "no"; };
  QOR_LOG_INFO("[prismark] temporal upscalers on {}: FSR 4 {}, FSR 3.1 {}, XeSS {}, DLSS {}",
               facts_.gpu_name, word(offered.fsr4), word(offered.fsr31), word(offered.xess),
               word(offered.dlss));
}

// Without a gate the game would reuse memory that queued draws have yet to read.
bool Renderer::ChooseThread() {
  if (!FLAGS_prismark_thread.Get()) return false;
  // Setting an empty gate serves as a test for support. The real gate follows in StartQueue, once
  // there is a running queue for it to wait on.
  if (graphics_.SetSignalGate(nullptr, nullptr)) return true;
  QOR_LOG_WARN(
      "[prismark] the command processor has no signal gate (SDK patch 0006 missing): the renderer "
      "runs on the game's render thread");
  return false;
}

std::optional<uint64_t> Renderer::ChooseSwaps(bool threaded) {
  if (!FLAGS_prismark_present_with_swaps.Get()) return std::nullopt;
  if (!threaded) {
    QOR_LOG_WARN(
        "[prismark] prismark_present_with_swaps needs the renderer's own thread: frames are shown "
        "when the game calls Present");
    return std::nullopt;
  }
  // Both counts are left unset here and may be read only after GetSwapCounts has returned true.
  uint64_t issued, executed;
  if (!graphics_.GetSwapCounts(issued, executed)) {
    QOR_LOG_WARN(
        "[prismark] the command processor does not count the guest's swaps (SDK patch 0008 "
        "missing): frames are shown when the game calls Present");
    return std::nullopt;
  }
  // The waiting frames start from the swaps already executed, and the capture numbers on from
  // those already issued, so both sides count from the command processor's own totals rather than
  // from zero.
  executor_.presenter().waiting_frames().NoteSwapsExecuted(executed);
  return issued;
}

// The order matters. The handshake and the capture are complete before the queue can run a
// command, and the gate and the swap observer are installed last because either may be called from
// another thread at once and both use the queue.
void Renderer::StartQueue() {
  const bool threaded = ChooseThread();
  const std::optional<uint64_t> swaps_issued = ChooseSwaps(threaded);
  const bool with_swaps = handshake_.presents_with_swaps = swaps_issued.has_value();
  capture_.emplace(render_.profile, queue_,
                   CommandCapture::Options{.queries = handshake_.queries,
                                           .swap_source = with_swaps ? &graphics_ : nullptr,
                                           .swaps_issued = swaps_issued.value_or(0),
                                           .physical_memory = PhysicalMemory()});
  // Stays empty unless frames wait for their swaps, since otherwise no frame can fall due while
  // the queue has nothing to do.
  std::function<void()> idle;
  if (with_swaps) idle = [this] { executor_.presenter().ShowDueFrame(); };
  queue_.Start(
      threaded, [this](Command& command) { executor_.Execute(command); }, idle);
  // Must be set before the gate is installed, as SignalGate reads it from the threads that call
  // it.
  raise_priority_ = FLAGS_prismark_raise_priority.Get();
  if (threaded) graphics_.SetSignalGate(SignalGate, this);
  if (with_swaps) graphics_.SetSwapObserver(ObserveSwap, this);
  QOR_LOG_INFO(
      "[prismark] renderer on: the SDK runs the command buffer for synchronization only; the "
      "renderer runs {}; frames are shown {}",
      threaded ? "on a thread of its own (D71)" : "on the game's render thread",
      with_swaps ? "when the command processor executes their swaps (D86)"
                 : "when the game calls Present");
}

// Called at the command processor's signals. It holds the caller until the queue is idle, so the
// game is not told that memory is free while queued draws still have to read it.
void Renderer::SignalGate(void* renderer) {
  Renderer& self = *static_cast<Renderer*>(renderer);
  // Kept per thread, so each calling thread raises its priority once at most. The flag is tested
  // first, which leaves the marker untouched while raising is off.
  thread_local bool raised = false;
  if (self.raise_priority_ && !std::exchange(raised, true)) RaiseCurrentThreadPriority();
  self.queue_.WaitIdle();
}

// Does not show the frame itself. It notes the count and, if that calls for it, wakes the queue,
// whose idle function then shows the due frame on the renderer's side.
void Renderer::ObserveSwap(void* renderer, uint64_t executed) {
  Renderer& self = *static_cast<Renderer*>(renderer);
  if (self.executor_.presenter().waiting_frames().NoteSwapsExecuted(executed)) self.queue_.Wake();
}

void Renderer::StorageProgress(uint32_t* queued, uint32_t* done, uint32_t* loading,
                               uint32_t* finished) const {
  StoredPipelineProgress(queued, done, loading, finished);
}

// A null pointer queues a command without a matrix. Otherwise the caller must provide as many
// floats as the matrix holds; they are copied here because the command may run after the caller's
// array is gone.
void Renderer::QueueView(const float* view_projection) {
  ViewCommand command;
  if (view_projection) {
    auto& matrix = command.view_projection.emplace();
    std::copy_n(view_projection, matrix.size(), matrix.begin());
  }
  capture_->Queue(command);
}

}  // namespace prismark
