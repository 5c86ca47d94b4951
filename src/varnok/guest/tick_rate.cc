#include "varnok/guest/tick_rate.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "qor/base/clock.h"
#include "qor/logging/log.h"

QOR_DEFINE_DOUBLE(
    vn_tick_rate, 30, "VARNOK",
    "Simulation ticks a second: 30, 60, 75 or 100. A joined server's rate comes first",
    {.lifecycle = qor::cvar::Lifecycle::kRequiresRestart});

namespace varnok {
namespace {

// The rate, 0 until it is settled, and a bit that says that the timers exist. They share a word so
// that no rate can be adopted just as the timers are made.
constinit std::atomic<int> g_rate = 0;
constexpr int kFixed = 1 << 16;

constinit std::atomic<uint64_t> g_client_ticks = 0;
constinit std::atomic<qor::Clock::time_point> g_last_tick_at = qor::Clock::time_point();
constinit std::atomic<uint32_t> g_level_changes = 0;

int SupportedRate(double rate) {
  const double whole = std::round(rate);
  return whole == 60 || whole == 75 || whole == 100 ? static_cast<int>(whole) : 30;
}

}  // namespace

int TickRate() {
  int unsettled = 0;
  if (g_rate == 0)
    g_rate.compare_exchange_strong(unsettled, SupportedRate(FLAGS_vn_tick_rate.Get()));
  return g_rate & ~kFixed;
}

std::pair<double, double> TickSeconds() {
  const double rate = TickRate();
  return {1 / rate, rate};
}

bool SetTickRate(int rate) {
  rate = SupportedRate(rate);
  int before = TickRate();
  while (!(before & kFixed) && !g_rate.compare_exchange_weak(before, rate)) {
  }
  if (before & kFixed) return (before & ~kFixed) == rate;
  if (before != rate) {
    QOR_LOG_INFO("VN tick rate: {} ticks a second for this run (the server's)", rate);
  }
  return true;
}

int FixTickRate() {
  TickRate();
  return g_rate.fetch_or(kFixed) & ~kFixed;
}

void NoteClientTick() {
  // The game runs a tick in the first frame after it is due. Keeping the ticks evenly spaced keeps
  // that lateness, which varies, out of the picture.
  const auto length = qor::Clock::duration(std::chrono::seconds(1)) / TickRate();
  const auto now = qor::Clock::now();
  g_last_tick_at =
      ++g_client_ticks == 1 ? now : std::clamp(g_last_tick_at.load() + length, now - length, now);
}

uint64_t ClientTicks() { return g_client_ticks; }

float TickShare() { return std::clamp(qor::SecondsSince(g_last_tick_at) * TickRate(), 0.0, 1.0); }

void NoteLevelChange() { ++g_level_changes; }

uint32_t LevelChangeSerial() { return g_level_changes; }

}  // namespace varnok
