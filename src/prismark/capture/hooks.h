// What runs around each of the game's Direct3D routines, and who is told of it.
#pragma once

#include <cstdint>

#include "prismark/capture/tracker/state_tracker.h"
#include "prismark/profile/call.h"
#include "prismark/profile/profile.h"
#include "qor/ppc/context.h"
#include "qor/ppc/func.h"

namespace prismark {

class CommandCapture;

namespace internal {

// How the diagnostics name the thread that calls them. The hooks run alike on every guest thread
// and tell none apart, so each is the renderer's own.
constexpr uint32_t CurrentThreadId() { return 0; }

}  // namespace internal

// Sees every hooked call, on the thread that makes it.
class TraceListener {
 public:
  virtual ~TraceListener() = default;

  // `other_thread` marks a call that its caller knows to come from another thread than the
  // renderer's; the hooks cannot tell and pass false.
  virtual void OnEnter(Call call, const PPCContext& ctx, const uint8_t* base, bool nested,
                       bool other_thread) = 0;
  virtual void OnLeave(Call call, const PPCContext& ctx, const uint8_t* base) = 0;
  virtual void OnFrameEnd(uint32_t frame) = 0;
};

// Sees the state that each tracked call leaves, on the game's rendering thread.
class StateObserver {
 public:
  virtual ~StateObserver() = default;

  virtual void OnLeave(const TrackedCall& call, const StateTracker& tracker) = 0;
  // The guest addresses of what a call wrote into a command buffer that is being recorded.
  virtual void OnRecorded(uint32_t start, uint32_t end) = 0;
  virtual void OnFrameEnd(uint32_t frame) = 0;
};

// Each may be null.
struct Listeners {
  TraceListener* trace = nullptr;
  StateObserver* observer = nullptr;
  CommandCapture* renderer = nullptr;
};

// Called while the game does not run, and takes the place of any earlier call. The profile and the
// listeners must last as long as the game does. Gives the state tracker, which lasts until the next
// call; null without an observer and a renderer.
StateTracker* StartHooks(const Profile& profile, const Listeners& listeners);

// The whole of a hook: runs the guest routine's `body` and, if there are any, tells the listeners.
void RunHooked(Call call, PPCFunc* body, PPCContext& ctx, uint8_t* base);

}  // namespace prismark
