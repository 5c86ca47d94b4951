/*
 * Counts the hooked calls of each frame and, on request, logs whole frames call by call. `OnEnter`
 * counts a call and pushes a record on its thread's stack; `OnLeave` pops it and, during a dump,
 * turns it into a line; `OnFrameEnd` logs what has gathered and starts the next dump. Requests
 * wait for a frame end, so a dump begins with a whole frame. Calls may come from several threads:
 * the counters and the dump's state are atomic, and the lines and their numbering are guarded by a
 * mutex.
 */
#include "prismark/diagnostics/trace/trace.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "prismark/diagnostics/trace/call_text.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"
#include "qor/ui/key_binds.h"

QOR_DEFINE_BOOL(prismark_trace, false, "Prismark",
                "Count the game's D3D calls per frame and log a summary; the trace key or "
                "prismark_trace_dump_at dumps whole frames, call by call");
QOR_DEFINE_INT32(prismark_trace_interval, 300, "Prismark",
                 "Trace: log the call counts of one frame every this many frames (0 = never)");
QOR_DEFINE_INT32(prismark_trace_dump_frames, 1, "Prismark",
                 "Trace: how many consecutive frames one dump covers");
QOR_DEFINE_INT32(prismark_trace_dump_at, 0, "Prismark",
                 "Trace: dump the frame with this number without pressing the key (0 = off)");

namespace prismark::trace {
namespace {

constexpr char kBind[] = "bind_prismark_trace";

// The thread's open calls, so that one that a dump meets half done is written and indented too.
// Records outlive their calls and are overwritten in place: entering a call outside a dump then
// costs a few stores, and allocates nothing once the thread has been as deep before.
class OpenCalls {
 public:
  size_t depth() const { return depth_; }
  // Needs an open call, since at depth 0 the index would wrap around.
  const EnteredCall& top() const { return records_[depth_ - 1]; }

  void Push(EnteredCall&& entered) {
    if (depth_ < records_.size()) {
      records_[depth_] = std::move(entered);
    } else {
      records_.push_back(std::move(entered));
    }
    ++depth_;
  }

  // Outside a dump nothing reads a record's guest-memory parts, so they stay as they were.
  void PushPlain(Call call, const PPCContext& ctx, bool other_thread) {
    // There is no record to reuse at this depth, so `Push` has to grow the vector.
    if (depth_ == records_.size()) {
      Push(EnteredCall{.call = call, .context = CallContext(ctx), .other_thread = other_thread});
      return;
    }
    EnteredCall& record = records_[depth_++];
    record.call = call;
    record.context = CallContext(ctx);
    // A position of 0 and an empty state tell `CallText` that these parts were not captured. Left
    // as they were, they would show an earlier call's values if a dump starts before this call
    // returns.
    record.write_position = 0;
    record.device_state.clear();
    record.other_thread = other_thread;
  }

  // Lowers the depth and leaves the record, with its string's storage, for the next call at this
  // depth. A call must be open.
  void Pop() { --depth_; }

 private:
  std::vector<EnteredCall> records_;
  size_t depth_ = 0;
};

// One stack for each thread keeps calls that overlap in time properly nested, and needs no lock.
thread_local OpenCalls t_open;

class CallTrace final : public TraceListener {
 public:
  // The key only sets a flag, which the next `OnFrameEnd` picks up. The profile is kept by
  // reference and must outlive this object.
  explicit CallTrace(const Profile& profile) : profile_(profile) {
    qor::ui::RegisterBind(kBind, "F9", "Prismark: dump the next frame's D3D calls",
                          [this] { dump_requested_ = true; });
  }
  // The callback holds `this`, so the bind must not outlive the object.
  ~CallTrace() override { qor::ui::UnregisterBind(kBind); }

  void OnEnter(Call call, const PPCContext& ctx, const uint8_t* base, bool nested,
               bool other_thread) override {
    Count(call, nested, other_thread);
    // Calls on a device carry it in r3. Comparing first spares the exchange while the device stays
    // the same; the change from 0 is merely the first device seen and raises no warning.
    if (internal::Info(call).on_device && device_ != ctx.r3.u32) {
      if (device_.exchange(ctx.r3.u32) != 0) device_changed_ = true;
    }
    // Also outside dumps, for a call that a dump meets half done; only a dump reads guest memory.
    if (dump_left_ > 0) {
      t_open.Push(DescribeEntry(call, CallContext(ctx), other_thread, {base, profile_}));
    } else {
      t_open.PushPlain(call, ctx, other_thread);
    }
  }

  void OnLeave(Call call, const PPCContext& ctx, const uint8_t* base) override {
    // The thread is leaving a call whose entry was not recorded, so there is nothing to pop.
    if (t_open.depth() == 0) return;
    if (dump_left_ == 0) {
      t_open.Pop();
      return;
    }
    // Formatted before the `Pop`, while the record is still on top, and outside the lock. By now
    // r3 holds the call's result.
    const std::string text = CallText(t_open.top(), /*result=*/ctx.r3.u32, {base, profile_});
    t_open.Pop();
    if (text.empty()) return;
    const std::lock_guard lock(dump_mutex_);
    // The depth now counts the calls still open around this one, so a call inside two others is
    // indented by four spaces. Lines are added as calls leave: a nested call comes before its
    // caller and has the lower number.
    dump_lines_.push_back(
        fmt::format("#{} {:{}}{}", dump_sequence_++, "", 2 * t_open.depth(), text));
  }

  void OnFrameEnd(uint32_t frame) override {
    const int32_t interval = FLAGS_prismark_trace_interval.Get();
    // Read before `StartDump` can raise the countdown: a dump that starts below covers the next
    // frame, and this one must not be logged as part of it.
    const bool dumps = dump_left_ > 0;
    TakeCounts(frame, /*logs=*/dumps || (interval > 0 && frame % interval == 0));
    if (device_changed_.exchange(false)) {
      QOR_LOG_WARN("[prismark] trace: the device pointer changed, now {:#x}", device_.load());
    }
    if (dumps) LogDump(frame);
    // The exchange uses up a key press even while a dump is running, so such a press does not
    // start another one afterwards. A flag value of 100 starts the dump at the end of frame 99.
    const bool is_due = dump_requested_.exchange(false) ||
                        std::cmp_equal(FLAGS_prismark_trace_dump_at.Get(), frame + 1);
    if (is_due && dump_left_ == 0) StartDump(frame + 1);
  }

 private:
  struct Counts {
    std::atomic<uint32_t> engine = 0;
    // Made by the library itself, inside another hooked call.
    std::atomic<uint32_t> internal = 0;
    std::atomic<uint32_t> other_threads = 0;
  };

  // A call from another thread is counted as such even when it is nested. Relaxed order is enough,
  // as the counters guard no other data.
  void Count(Call call, bool nested, bool other_thread) {
    Counts& counts = counts_[static_cast<size_t>(call)];
    std::atomic<uint32_t>& count = other_thread ? counts.other_threads
                                   : nested     ? counts.internal
                                                : counts.engine;
    count.fetch_add(1, std::memory_order_relaxed);
  }

  // Runs at each frame end, logged or not, because the counters must be cleared for a summary to
  // cover one frame only. Each exchange reads and clears in one step, so a call counted meanwhile
  // goes to the next frame instead of being lost. Counts of 12, 3 and 1 are printed as
  // `=12+3i+1t`.
  void TakeCounts(uint32_t frame, bool logs) {
    std::string text;
    for (size_t i = 0; i < counts_.size(); ++i) {
      const uint32_t engine = counts_[i].engine.exchange(0);
      const uint32_t internal = counts_[i].internal.exchange(0);
      const uint32_t other_threads = counts_[i].other_threads.exchange(0);
      if (!logs || (engine == 0 && internal == 0 && other_threads == 0)) continue;
      text += fmt::format(" {}={}", internal::kCalls[i].name, engine);
      if (internal != 0) text += fmt::format("+{}i", internal);
      if (other_threads != 0) text += fmt::format("+{}t", other_threads);
    }
    if (!logs) return;
    QOR_LOG_INFO("[prismark] trace frame {} (engine+internal(i)+other threads(t)):{}", frame, text);
  }

  void StartDump(uint32_t first_frame) {
    const int32_t frames = std::max(FLAGS_prismark_trace_dump_frames.Get(), 1);
    const std::lock_guard lock(dump_mutex_);
    dump_sequence_ = 0;
    QOR_LOG_INFO("[prismark] trace: dumping frames {}..{} (device {:#x}, render thread {})",
                 first_frame, first_frame + frames - 1, device_.load(),
                 internal::CurrentThreadId());
    // Set last, as calls are recorded for the dump from here on and the numbering has to be reset
    // by then.
    dump_left_ = frames;
  }

  // Takes the lines away so that the next frame starts with none, while the numbering runs on
  // through all frames of one dump. At a countdown of 0, `OnEnter` goes back to plain records.
  void LogDump(uint32_t frame) {
    const std::lock_guard lock(dump_mutex_);
    const std::vector<std::string> lines = std::exchange(dump_lines_, {});
    for (const std::string& line : lines) QOR_LOG_INFO("[prismark] {}", line);
    QOR_LOG_INFO("[prismark] trace: end of dumped frame {} ({} calls)", frame, lines.size());
    --dump_left_;
  }

  const Profile& profile_;
  // Indexed by the value of `Call`, in the same order as `internal::kCalls`.
  std::array<Counts, internal::kCalls.size()> counts_;
  std::atomic<uint32_t> device_ = 0;
  std::atomic<bool> device_changed_ = false;

  std::atomic<bool> dump_requested_ = false;
  // In frames.
  std::atomic<int32_t> dump_left_ = 0;
  std::mutex dump_mutex_;
  uint32_t dump_sequence_ = 0;
  std::vector<std::string> dump_lines_;
};

}  // namespace

// `prismark_trace` is read only here, so a later change does not add or remove the listener. The
// other flags are read again when they are used.
std::unique_ptr<TraceListener> Initialize(const Profile& profile) {
  if (!FLAGS_prismark_trace.Get()) return nullptr;
  const int32_t dump_at = FLAGS_prismark_trace_dump_at.Get();
  QOR_LOG_INFO(
      "[prismark] trace on: summary every {} frames, F9 (bind_prismark_trace) dumps {} frame(s){}",
      FLAGS_prismark_trace_interval.Get(), FLAGS_prismark_trace_dump_frames.Get(),
      dump_at > 0 ? fmt::format(", automatic dump at frame {}", dump_at) : "");
  return std::make_unique<CallTrace>(profile);
}

}  // namespace prismark::trace
