#include "varnok/guest/frame_rate.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "qor/cvar/registry.h"
#include "varnok/guest/frame_timing.h"

QOR_DEFINE_BOOL(vn_unlock_fps, false, "VARNOK",
                "Draw frames as fast as vn_max_fps allows (false: the game's own 30 a second)");
QOR_DEFINE_DOUBLE(vn_max_fps, 0, "VARNOK", "The most frames a second; 0 for no limit");

namespace varnok {
namespace {

constinit std::mutex g_mutex;
constinit FrameStatistics g_statistics;
constinit std::optional<FrameCapMeter> g_cap_meter;
constinit std::atomic<uint64_t> g_presented_frames = 0;

}  // namespace

void SetFrameRate(double rate) {
  qor::cvar::SetFlagByName("vn_unlock_fps", rate == 30 ? "false" : "true");
  qor::cvar::SetFlagByName("vn_max_fps", fmt::format("{:.6f}", rate));
}

bool FrameRateNow(double& fps, double& milliseconds) {
  std::lock_guard lock(g_mutex);
  fps = g_statistics.fps();
  milliseconds = fps > 0 ? 1000 / fps : 0;
  return fps > 0;
}

int RecentFrameTimes(float* times, int max_count) {
  std::lock_guard lock(g_mutex);
  return g_statistics.CopyRecent({times, static_cast<size_t>(std::max(max_count, 0))});
}

void StartFrameCapRead() {
  std::lock_guard lock(g_mutex);
  if (!g_cap_meter) g_cap_meter.emplace();
}

int SystemFrameCap() {
  std::lock_guard lock(g_mutex);
  return g_cap_meter ? g_cap_meter->cap() : 0;
}

void NotePresent(qor::Clock::duration held) {
  ++g_presented_frames;
  std::lock_guard lock(g_mutex);
  const auto interval = g_statistics.NoteFrame(qor::Clock::now());
  if (interval && g_cap_meter) g_cap_meter->NoteFrame(*interval, held);
}

uint64_t PresentedFrames() { return g_presented_frames; }

}  // namespace varnok
