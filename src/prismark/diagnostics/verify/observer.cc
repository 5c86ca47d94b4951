/*
 * Runs one verification at a time, on a key press or from a set frame. The game's thread feeds it
 * finished calls through OnLeave and recorded command buffers through OnRecorded, while the
 * command processor's thread delivers draws through OnGpuDraw; one mutex serialises what they
 * share. OnFrameEnd drives the run: Start hooks the GPU draws and opens the window, and Finish
 * unhooks them, reports and drops the result some frames after the last captured one.
 */
#include "prismark/diagnostics/verify/observer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "prismark/diagnostics/verify/report.h"
#include "prismark/diagnostics/verify/verification.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"
#include "qor/ui/key_binds.h"

QOR_DEFINE_BOOL(prismark_verify, false, "Prismark",
                "Observer: the verify key (or prismark_verify_at) compares the GPU state of every "
                "draw with the D3D device's, through the SDK's draw observer");
QOR_DEFINE_INT32(prismark_verify_frames, 1, "Prismark",
                 "Observer: how many frames one verification covers");
QOR_DEFINE_INT32(
    prismark_verify_at, 0, "Prismark",
    "Observer: verify from the frame with this number without pressing the key (0 = off)");

namespace prismark::observer {
namespace {

constexpr char kBind[] = "bind_prismark_verify";
// How far the command processor may run behind the game.
constexpr uint32_t kDrainFrames = 8;

class DrawObserver final : public StateObserver {
 public:
  DrawObserver(const Profile& profile, qor::system::IGraphicsSystem& graphics)
      : profile_(profile), graphics_(graphics) {
    // The handler holds `this`, hence the destructor's unregistering. It only sets a flag, so that
    // a run starts at a frame's end and captures whole frames.
    qor::ui::RegisterBind(kBind, "F10", "Prismark: verify the next frames' draws",
                          [this] { requested_ = true; });
  }
  ~DrawObserver() override { qor::ui::UnregisterBind(kBind); }

  void OnLeave(const TrackedCall& call, const StateTracker& tracker) override {
    // Checked before the lock, so that calls outside a window cost one comparison.
    if (frame_ > last_frame_) return;
    const std::lock_guard lock(mutex_);
    if (verification_) verification_->Capture(call, tracker, frame_);
  }

  void OnRecorded(uint32_t start, uint32_t end) override {
    constexpr uint32_t kMostCallBytes = 0x10000;
    if (start >= end || end - start > kMostCallBytes) return;
    // Kept up to date without a verification too: a buffer recorded long before the window may
    // still run inside it.
    const std::lock_guard lock(mutex_);
    recorded_.Add(ToPhysical(AddressRange{start, end}));
  }

  void OnFrameEnd(uint32_t frame) override {
    frame_ = frame + 1;
    if (verification_) {
      // With frame 10 as the last one captured, the report waits for the end of frame 18, which
      // lets the command processor catch up. A key press during a run stays pending and starts
      // another one after it.
      if (frame >= last_frame_ + kDrainFrames) Finish();
    } else if (requested_.exchange(false) ||
               std::cmp_equal(FLAGS_prismark_verify_at.Get(), frame_)) {
      Start();
    }
  }

 private:
  void Start() {
    if (!graphics_.SetDrawObserver(&OnGpuDraw, this)) {
      QOR_LOG_WARN(
          "[prismark] verify: the graphics system has no draw observer (SDK patch missing?)");
      return;
    }
    // A flag of zero or less still covers one frame; 3 from frame 10 gives 10..12.
    last_frame_ = frame_ + std::max(FLAGS_prismark_verify_frames.Get(), 1) - 1;
    QOR_LOG_INFO("[prismark] verify: capturing frames {}..{}", frame_, last_frame_);
    const std::lock_guard lock(mutex_);
    verification_.emplace(profile_, recorded_, frame_, last_frame_);
  }

  void Finish() {
    // Not under the lock, for which the command processor may be waiting.
    graphics_.SetDrawObserver(nullptr, nullptr);
    const std::lock_guard lock(mutex_);
    Report(verification_->findings());
    verification_.reset();
  }

  static void OnGpuDraw(void* user, const qor::system::GpuDrawInfo& draw) {
    DrawObserver& self = *static_cast<DrawObserver*>(user);
    const std::lock_guard lock(self.mutex_);
    // Draws can arrive between the hooking in Start and the making of the verification; they are
    // dropped.
    if (self.verification_) self.verification_->OnGpuDraw(draw);
  }

  const Profile& profile_;
  qor::system::IGraphicsSystem& graphics_;
  std::atomic<bool> requested_ = false;
  // The game's rendering thread only: the frame that it draws, and the last one to capture.
  uint32_t frame_ = 1;
  // Starts below `frame_`, so OnLeave captures nothing until Start moves it.
  uint32_t last_frame_ = 0;

  // Guards the two members below.
  std::mutex mutex_;
  RecordedStretches recorded_;
  // Only the game's rendering thread makes and ends it.
  std::optional<Verification> verification_;
};

}  // namespace

std::unique_ptr<StateObserver> Initialize(const Profile& profile,
                                          qor::system::IGraphicsSystem* graphics) {
  if (!FLAGS_prismark_verify.Get()) return nullptr;
  if (!graphics) {
    QOR_LOG_WARN("[prismark] verify: needs the graphics system; off");
    return nullptr;
  }
  if (!DeviceLayoutComplete(profile.device_layout, "verify")) return nullptr;
  const int32_t at = FLAGS_prismark_verify_at.Get();
  QOR_LOG_INFO("[prismark] verify on: F10 (bind_prismark_verify) verifies {} frame(s){}",
               FLAGS_prismark_verify_frames.Get(),
               at > 0 ? fmt::format(", automatically from frame {}", at) : "");
  return std::make_unique<DrawObserver>(profile, *graphics);
}

}  // namespace prismark::observer
