#include "prismark/draw/notes/hud_notes.h"

#include <atomic>

#include "qor/base/clock.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

constexpr auto kCrosshairHiddenFor = 250ms;

std::atomic<Clock::time_point> g_hide_crosshair_until;

}  // namespace

void RecordHideCrosshair() { g_hide_crosshair_until = Clock::now() + kCrosshairHiddenFor; }

bool CrosshairHidden() { return Clock::now() < g_hide_crosshair_until.load(); }

}  // namespace prismark
