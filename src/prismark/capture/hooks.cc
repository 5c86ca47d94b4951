/*
 * RunHooked puts Enter and Leave around a guest routine's body; they count the nesting on each
 * thread and pass the call to the tracker and the listeners. The outermost call settles whether
 * all those nested in it are tracked or only write into a command buffer being recorded, whose
 * packet range is then noted on leaving. The trace hears of both kinds, the renderer of tracked
 * calls alone. StartHooks replaces the one shared Hooks object, so no hooked call may be in
 * progress then.
 */
#include "prismark/capture/hooks.h"

#include <atomic>
#include <optional>
#include <utility>

#include "prismark/capture/command_capture.h"
#include "prismark/capture/tracker/guest_address.h"
#include "prismark/device/guest_surface.h"

namespace prismark {
namespace {

using internal::CallInfo;
using internal::Info;

// What a thread's outermost hooked call decides for those nested in it.
struct OpenCalls {
  int depth = 0;
  bool tracked = false;
  // The device, if that records a command buffer, and where the call's first packet goes.
  uint32_t recording_device = 0;
  uint32_t recording_start = 0;
};

// Being per thread, this keeps a call on one thread from counting as nested in another's.
thread_local constinit OpenCalls t_calls;

class Hooks {
 public:
  Hooks(const Profile& profile, const Listeners& listeners) : profile_(profile), to_(listeners) {
    // Without a tracker no call is marked as tracked, and only the trace is served.
    if (!to_.observer && !to_.renderer) return;
    tracker_.emplace(
        profile, StateTracker::Options{.feed_observer = to_.observer != nullptr,
                                       .feed_renderer = to_.renderer != nullptr,
                                       .on_replayed_draw = std::bind_front(&Hooks::Report, this)});
  }

  StateTracker* tracker() { return tracker_ ? &*tracker_ : nullptr; }

  void Enter(Call call, PPCContext& ctx, const uint8_t* base) {
    const bool nested = t_calls.depth++ > 0;
    // This precedes the trace because it may first report an inline draw that the game finished
    // earlier, and listeners must hear of that draw before the new call.
    if (!nested) EnterOutermost(Info(call), ctx, base);
    if (to_.trace) to_.trace->OnEnter(call, ctx, base, nested, /*other_thread=*/false);
    if (!t_calls.tracked) return;
    tracker_->Enter(call, ctx.r3.u32, base);
    if (to_.renderer) to_.renderer->OnEnter(call, ctx, base, nested);
  }

  void Leave(Call call, const PPCContext& ctx, const uint8_t* base) {
    const bool outermost = --t_calls.depth == 0;
    if (to_.trace) to_.trace->OnLeave(call, ctx, base);
    if (outermost && t_calls.recording_device) NoteRecorded(Info(call), base);
    if (t_calls.tracked) {
      if (const TrackedCall* finished = tracker_->Leave(base)) Report(*finished, base);
    }
    // The frame ends only after the present has been reported, so the present belongs to the frame
    // that it closes.
    if (outermost && Info(call).Has(CallInfo::kPresents)) EndFrame();
  }

 private:
  void EnterOutermost(const CallInfo& info, PPCContext& ctx, const uint8_t* base) {
    // Clears what the thread's last outermost call decided. The depth is 1 because Enter has
    // already counted this call.
    t_calls = {.depth = 1};
    if (!tracker_ || !(info.on_device || info.Has(CallInfo::kQuery))) return;
    if (const TrackedCall* draw = tracker_->TakeCommittedInlineDraw(base)) {
      ReportInlineDraw(*draw, ctx, base);
    }
    const uint32_t device = ctx.r3.u32;
    // A query call that is not on a device is tracked at once, since its r3 is not to be read as a
    // device.
    t_calls.tracked = !(info.on_device && IsRecording(device, base));
    if (t_calls.tracked) return;
    // Its packets count only when the game runs the buffer.
    t_calls.recording_device = device;
    t_calls.recording_start = NextPacket(profile_, device, base);
  }

  bool IsRecording(uint32_t device, const uint8_t* base) const {
    return device != 0 && profile_.recording_flags_offset != kUnknownOffset &&
           (base[device + profile_.recording_flags_offset] & profile_.recording_mask) != 0;
  }

  // As though the game had called EndVertices just now.
  void ReportInlineDraw(const TrackedCall& draw, PPCContext& ctx, const uint8_t* base) {
    // Listeners expect the draw's device in r3, which now holds the new call's first argument. It
    // is put back at the end because the routine's body has yet to run with it.
    const uint64_t own_argument = std::exchange(ctx.r3.u64, draw.device);
    if (to_.trace) {
      to_.trace->OnEnter(draw.call, ctx, base, /*nested=*/false, /*other_thread=*/false);
      to_.trace->OnLeave(draw.call, ctx, base);
    }
    // The renderer captures a draw only if it has kept a call of the same kind, so this must come
    // before the report.
    if (to_.renderer) to_.renderer->OnEnter(draw.call, ctx, base, /*nested=*/false);
    Report(draw, base);
    ctx.r3.u64 = own_argument;
  }

  void Report(const TrackedCall& call, const uint8_t* base) {
    // The observer goes first, before the renderer takes the register record out of the tracker.
    if (to_.observer) to_.observer->OnLeave(call, *tracker_);
    if (to_.renderer) to_.renderer->OnLeave(call, *tracker_, base);
  }

  void NoteRecorded(const CallInfo& info, const uint8_t* base) {
    constexpr uint32_t kMostDrawBytes = 0xFFFF;
    const uint32_t device = t_calls.recording_device;
    const AddressRange packets{t_calls.recording_start, NextPacket(profile_, device, base)};
    if (to_.observer) to_.observer->OnRecorded(packets.start, packets.end);
    const uint32_t size = packets.end - packets.start;
    // The size is unsigned, so an end below the start wraps round and is refused as too large:
    // from 0x2000 to 0x1000 gives 0xFFFFF000.
    if (!info.Has(CallInfo::kDraws) || size == 0 || size > kMostDrawBytes) return;
    tracker_->recorded_draws().Note(ToPhysical(packets), ReadBoundSurfaces(base, device, profile_));
  }

  void EndFrame() {
    const uint32_t frame = ++frames_;
    if (to_.trace) to_.trace->OnFrameEnd(frame);
    if (to_.observer) to_.observer->OnFrameEnd(frame);
    if (to_.renderer) to_.renderer->OnFrameEnd(frame);
  }

  const Profile& profile_;
  const Listeners to_;
  std::optional<StateTracker> tracker_;
  std::atomic<uint32_t> frames_ = 0;
};

// Not destroyed at exit, when the renderer's thread may still hold the tracker's programs.
Hooks* g_hooks = nullptr;

}  // namespace

StateTracker* StartHooks(const Profile& profile, const Listeners& listeners) {
  // The pointer becomes null before the old object goes, so if there are no listeners RunHooked
  // just runs the body.
  delete std::exchange(g_hooks, nullptr);
  if (!listeners.trace && !listeners.observer && !listeners.renderer) return nullptr;
  g_hooks = new Hooks(profile, listeners);
  return g_hooks->tracker();
}

void RunHooked(Call call, PPCFunc* body, PPCContext& ctx, uint8_t* base) {
  if (!g_hooks) return body(ctx, base);
  g_hooks->Enter(call, ctx, base);
  body(ctx, base);
  g_hooks->Leave(call, ctx, base);
}

}  // namespace prismark
