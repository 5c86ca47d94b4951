/*
 * Gives a constant rate of 30 ticks a second and keeps an atomic count of level changes.
 */
#include "varnok/guest/timing/tick_rate.h"

#include <atomic>

namespace varnok {
namespace {

constinit std::atomic<uint32_t> g_level_changes = 0;

}  // namespace

int TickRate() { return 30; }

void NoteLevelChange() { ++g_level_changes; }

uint32_t LevelChangeSerial() { return g_level_changes; }

}  // namespace varnok
