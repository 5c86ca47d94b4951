// What the deploy screen's pointer knows and has queued, shared by the pad read, the game's Flash
// commands and the overlay. Every field is under the mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "qor/base/clock.h"

namespace varnok {

using DeployTime = qor::Clock::time_point;

// One timed press of the pad.
struct DeployAction {
  uint16_t buttons = 0;
  float stick_x = 0;
  float stick_y = 0;
  int32_t press_ms = 120;
  int32_t gap_ms = 140;
};

inline constexpr int32_t kNoPoint = -1;
inline constexpr int32_t kNoneSeen = -2;

struct DeployState {
  std::mutex mutex;
  bool pointer_free = false;
  DeployTime last_no_soldier{};
  DeployTime streak_start{};
  std::deque<DeployAction> queue;
  DeployAction current;
  DeployTime press_until{};
  DeployTime gap_until{};
  // As the screen last reported them; -1 for not known and none.
  int32_t screen_kit = -1;
  int32_t screen_point = kNoPoint;
  int32_t icon_lines = 0;
  DeployTime last_deploy_command{};

  // The spawn point that the pointer steps the screen to.
  int32_t target = kNoPoint;
  int32_t steps = 0;
  int32_t toggles = 0;
  int32_t step_limit = 1;
  int32_t seen_before = kNoneSeen;
  bool down = true;
  DeployTime step_time{};

  // Drops the action when 8 wait.
  void Queue(const DeployAction& action);
  void SetTarget(int32_t point);
};

// Lives as long as the process.
DeployState& Deploy();

}  // namespace varnok
