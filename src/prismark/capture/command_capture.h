#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "prismark/capture/call_context.h"
#include "prismark/capture/cpu_read_resolves.h"
#include "prismark/capture/tracker/state_tracker.h"
#include "prismark/core/queue/command_queue.h"
#include "qor/ppc/context.h"

namespace qor::system {
class IGraphicsSystem;
}

namespace prismark {

// The one producer of the renderer's commands.
class CommandCapture {
 public:
  struct Options {
    bool queries = false;
    // With one, each present is numbered with the swap that it waits for.
    const qor::system::IGraphicsSystem* swap_source = nullptr;
    // What it had counted when the renderer started; the first present waits for a later one.
    uint64_t swaps_issued = 0;
    // The host's own view, which no write watch guards. May be null.
    uint8_t* physical_memory = nullptr;
  };

  // The queue has been started by the time of the first call.
  CommandCapture(const Profile& profile, CommandQueue& queue, const Options& options);

  // From the hooks, on the game's rendering thread.
  void OnEnter(Call call, const PPCContext& ctx, const uint8_t* base, bool nested);
  void OnLeave(const TrackedCall& call, StateTracker& tracker, const uint8_t* base);
  void OnFrameEnd(uint32_t frame);

  // Any thread: for the commands that no Direct3D call makes.
  template <typename Payload>
  void Queue(const Payload& payload) {
    Capture(*this).command.payload = payload;
  }
  uint32_t frames_captured() const { return frames_captured_; }

 private:
  // Holds the lock and the queue's next slot, and publishes that when it goes.
  struct Capture {
    explicit Capture(CommandCapture& owner);
    ~Capture() { queue.Publish(); }

    const std::lock_guard<std::mutex> lock;
    CommandQueue& queue;
    Command& command;
  };

  struct KeptCall : CallContext {
    Call call;
  };

  void CaptureClear(const PPCContext& ctx, const uint8_t* base);
  void CaptureDraw(const TrackedCall& call, StateTracker& tracker, const uint8_t* base);
  void CaptureResolve(const TrackedCall& call, const uint8_t* base);
  void CaptureBeginTiling(const uint8_t* base);
  void CaptureQuery(const PacketScan& scan);
  void CapturePresent(StateTracker& tracker, const uint8_t* base);

  const Profile& profile_;
  CommandQueue& queue_;
  const Options options_;
  CpuReadResolves cpu_reads_;
  const bool needs_second_caller_;
  std::optional<KeptCall> kept_;
  uint64_t last_swap_number_ = 0;

  std::mutex mutex_;
  // In this frame.
  uint32_t captured_ = 0;
  std::atomic<uint32_t> frames_captured_ = 0;
};

}  // namespace prismark
