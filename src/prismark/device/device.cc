/*
 * Builds the Vulkan device, its context, the frame fence and the swap chain, then paces the
 * frames. Create goes in that order because later steps use the earlier objects. In each frame
 * UpdateSize tells whether there is an area to show; the frame then ends with Present or
 * FinishHiddenFrame. Both put the next frame number on the fence and wait on an older one, so the
 * frame counter and the fence must advance together.
 */
#include "prismark/device/device.h"

#include <algorithm>
#include <chrono>

#include "prismark/post/providers/xess.h"
#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/base/thread.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"

QOR_DEFINE_INT32(prismark_compile_threads, 0, "Prismark",
                 "Threads compiling pipelines (D135): 0 = the hardware's threads less two, from 4 "
                 "to 16, below normal priority so the game's own threads come first");
QOR_DEFINE_STRING(
    prismark_present_mode, "", "Prismark",
    "How frames reach the screen (D106, D107): empty = MAILBOX (no tearing, no wait for the "
    "display), else IMMEDIATE (tearing); \"vsync\" = FIFO, each frame shown once, never torn; "
    "\"mailbox\" = MAILBOX, else FIFO; \"immediate\" = IMMEDIATE (tearing, or a variable refresh "
    "rate display following the game), else MAILBOX. FIFO where the driver offers none of them");

namespace prismark {
namespace {

using gfx::PresentMode;

constexpr uint64_t kFramesInFlight = 2;
constexpr int32_t kMaxSizeWarnings = 5;

// An empty `modes` leaves the choice to the swap chain.
struct PresentModeChoice {
  std::string_view value;
  std::span<const PresentMode> modes;
  std::string_view description;
};

// The settings take tails of this list: the last one is FIFO alone, the last two are MAILBOX then
// FIFO, and the whole begins with IMMEDIATE. Reordering it changes what they mean.
constexpr std::array kFastestFirst{PresentMode::kImmediate, PresentMode::kMailbox,
                                   PresentMode::kFifo};
// The default must stay first, since ApplyPresentMode falls back to the first entry for an unknown
// value.
constexpr std::array kPresentModes{
    PresentModeChoice{"", {}, "default (MAILBOX, else IMMEDIATE)"},
    PresentModeChoice{"vsync", std::span(kFastestFirst).last(1), "vsync (FIFO)"},
    PresentModeChoice{"mailbox", std::span(kFastestFirst).last(2), "mailbox (MAILBOX, else FIFO)"},
    PresentModeChoice{"immediate", kFastestFirst, "immediate (IMMEDIATE, else MAILBOX)"},
};

// Any value that begins with 1 counts as on; an unset variable is off.
bool SwitchedOn(const std::string& variable) {
  return qor::GetEnv(variable).value_or("").starts_with('1');
}

// The steady clock never runs backwards, so the result is not negative when the system time is
// changed.
template <typename Work>
double MillisecondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void OnGfxMessage(gfx::Severity severity, std::string_view message, std::string_view function) {
  if (severity == gfx::Severity::kInfo) {
    QOR_LOG_INFO("[prismark] gfx: {}", message);
  } else if (severity == gfx::Severity::kWarning) {
    QOR_LOG_WARN("[prismark] gfx: {} ({})", message, function);
  } else {
    QOR_LOG_ERROR("[prismark] gfx: {} ({})", message, function);
  }
}

gfx::DeviceDesc DescribeDevice(bool want_float16) {
  // A thread setting of 1 or more is taken as it is. Otherwise the processor count is held between
  // 6 and 18 and two are taken off: 12 processors give 10 threads, 4 give 4. Each thread registers
  // itself at its start, so that its priority can be changed later.
  gfx::DeviceDesc desc{
      .shader_float16 = want_float16,
      .compile_threads = CompileThreadCount(FLAGS_prismark_compile_threads.Get(),
                                            qor::thread::logical_processor_count()),
      .on_compile_thread_start = RegisterCompileThread,
      .debug_names = SwitchedOn("PMX_DEBUG_NAMES"),
      .on_message = OnGfxMessage,
  };
  // Text that is not a number becomes -1, which is treated as no choice and not logged.
  desc.adapter = qor::ParseInteger<int32_t>(qor::cvar::GetFlagByName("vulkan_device")).value_or(-1);
  if (desc.adapter >= 0) {
    QOR_LOG_INFO("[prismark] Vulkan device {} (vulkan_device, D161)", desc.adapter);
  }
  QOR_LOG_INFO("[prismark] pipelines compile on {} threads (D135)", desc.compile_threads);
  return desc;
}

// Null when XeSS is not wanted, needs nothing or cannot be served.
gfx::Ref<gfx::RenderDevice> CreateDeviceForXess(gfx::DeviceDesc desc) {
  // `desc` is a copy, so what is prepared for XeSS does not reach the caller's description, from
  // which the plain device is made if this returns null.
  if (!qor::cvar::GetFlagByName("prismark_antialiasing").starts_with("xess") ||
      !Xess::PrepareDevice(desc)) {
    return nullptr;
  }
  gfx::Ref<gfx::RenderDevice> device = gfx::RenderDevice::Create(desc);
  if (!device) {
    QOR_LOG_WARN(
        "[prismark] XeSS: no Vulkan device with its extensions; made without them (no XeSS)");
    Xess::DeviceFailed();
  }
  return device;
}

}  // namespace

bool Device::Create(const HostWindow& window, bool want_float16,
                    const std::function<void(gfx::DeviceDesc&)>& amend) {
  window_ = window;
  present_split_ = SwitchedOn("PMX_PRESENT_SPLIT");
  gfx::DeviceDesc desc = DescribeDevice(want_float16);
  // Runs after the defaults are filled in and before a device exists, so a caller can replace any
  // of them.
  if (amend) amend(desc);
  if (!CreateRenderDevice(desc)) return false;
  fence_ = render_device_->CreateFence("Prismark frames");
  if (!fence_) {
    QOR_LOG_ERROR("[prismark] could not create the frame fence");
    return false;
  }
  return CreateSwapChain();
}

bool Device::CreateRenderDevice(const gfx::DeviceDesc& desc) {
  render_device_ = CreateDeviceForXess(desc);
  if (!render_device_) render_device_ = gfx::RenderDevice::Create(desc);
  context_ = gfx::Context::Create(render_device_);
  if (!context_) {
    QOR_LOG_ERROR("[prismark] could not create the Vulkan device");
    return false;
  }
  if (desc.debug_names && render_device_->features().debug_names) {
    QOR_LOG_INFO("[prismark] Vulkan objects are named (PMX_DEBUG_NAMES)");
  }
  return true;
}

bool Device::CreateSwapChain() {
  // The variable being set, even to nothing, is enough to make the back buffers readable as a copy
  // source.
  const std::optional<std::string> dump_setting = qor::GetEnv("PMX_FRAME_DUMP");
  frame_dump_ = FrameDump(dump_setting.value_or(""));
  const Size size = WindowSize();
  swap_chain_ = gfx::SwapChain::Create(context_, {.window = window_.native,
                                                  .width = size.width,
                                                  .height = size.height,
                                                  .copy_source = dump_setting.has_value()});
  if (!swap_chain_) {
    QOR_LOG_ERROR("[prismark] could not create the swap chain on the game window");
    return false;
  }
  QOR_LOG_INFO("[prismark] Vulkan device on {}; swap chain {}x{}",
               render_device_->info().adapter_name, swap_chain_->width(), swap_chain_->height());
  return true;
}

Device::FenceState Device::GetFenceState() const {
  // Two separate counts: the first pair is in frames, the second in queue submissions.
  return {frame_, completed_frame(), render_device_->GetNextSubmission(),
          render_device_->GetCompletedSubmission()};
}

Device::Size Device::WindowSize() const {
  if (!window_.pixel_size) return {};
  return {window_.pixel_size(/*height=*/false), window_.pixel_size(/*height=*/true)};
}

bool Device::UpdateSize() {
  const Size current = SwapChainSize();
  const Size window = WindowSize();
  // When the window reports no size, the chain's present size is asked for again.
  const Size wanted = window.empty() ? current : window;
  // A chain without area asks its surface again every frame, to notice the window coming back.
  if (!current.empty() && (wanted == current || wanted == kept_size_)) return true;

  swap_chain_->Resize(wanted.width, wanted.height);
  // The surface still has no area, so there is nothing to present to.
  if (SwapChainSize().empty()) return false;
  // Suppose the window reports 1280x720 but the surface stays 2560x1440. The resize does not give
  // the wanted size, so 1280x720 is remembered and the next frame returns early. A report of
  // 1920x1080 matches neither size and is tried. Success clears the memory.
  if (wanted.empty() || SwapChainSize() == wanted) {
    kept_size_ = {};
  } else {
    KeepSurfaceSize(wanted);
  }
  return true;
}

void Device::KeepSurfaceSize(Size wanted) {
  kept_size_ = wanted;
  const Size real = SwapChainSize();
  // Only the log line is limited; the true size is passed on each time.
  if (size_warnings_ < kMaxSizeWarnings) {
    ++size_warnings_;
    QOR_LOG_WARN(
        "[prismark] the window's size as the SDK has it, {}x{}, is not its surface's, {}x{}: the "
        "surface's size is kept and given to the SDK (D159)",
        wanted.width, wanted.height, real.width, real.height);
  }
  if (window_.real_pixel_size) window_.real_pixel_size(real.width, real.height);
}

void Device::ApplyPresentMode() {
  // Runs at each Present, but goes on only when the value in force differs from the one last
  // applied, including when forced vsync is switched.
  if (applied_present_mode_ &&
      (vsync_forced_ ? *applied_present_mode_ == "vsync"
                     : FLAGS_prismark_present_mode.Is(*applied_present_mode_))) {
    return;
  }
  // The requested text is stored even if it is unknown, so the warning comes once and not at every
  // frame.
  const std::string& wanted =
      applied_present_mode_.emplace(vsync_forced_ ? "vsync" : FLAGS_prismark_present_mode.Get());
  auto choice = std::ranges::find(kPresentModes, wanted, &PresentModeChoice::value);
  if (choice == kPresentModes.end()) {
    QOR_LOG_WARN("[prismark] prismark_present_mode \"{}\" is not one: the default", wanted);
    choice = kPresentModes.begin();
  }
  swap_chain_->SetPresentModes(choice->modes);
  QOR_LOG_INFO("[prismark] present mode: {}", choice->description);
}

double Device::Present(double* flush_ms) {
  ApplyPresentMode();
  // The number is raised and its signal queued before the flush and the present, so that the wait
  // below has a value to reach.
  context_->EnqueueSignal(fence_, ++frame_);
  // Flushing separately lets the submission be timed apart from the present.
  if (present_split_) {
    const double elapsed = MillisecondsOf([this] { context_->Flush(); });
    if (flush_ms) *flush_ms = elapsed;
  }
  // The dump must come before Present, after which the current back buffer is no longer this
  // frame's.
  if (frame_dump_.Due()) {
    frame_dump_.Dump(context_, swap_chain_->GetCurrentBackBuffer(), frame_ + 1);
  }
  swap_chain_->Present();
  return WaitForFramesInFlight();
}

// Counts and signals as Present does, so frame numbers and the wait carry on while nothing is
// shown.
double Device::FinishHiddenFrame() {
  context_->EnqueueSignal(fence_, ++frame_);
  context_->FinishFrame();
  return WaitForFramesInFlight();
}

double Device::WaitForFramesInFlight() {
  // After frame 5 it waits for frame 3, leaving 4 and 5 in flight. The early return also keeps the
  // unsigned subtraction from wrapping in the first frames.
  if (frame_ <= kFramesInFlight) return 0;
  return MillisecondsOf([this] { fence_->Wait(frame_ - kFramesInFlight); });
}

}  // namespace prismark
