// The menu driver's rules: what the game reports and the time go in, calls and presses come out.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "qor/base/clock.h"
#include "varnok/guest/bindings.h"
#include "varnok/guest/menu_driver.h"

namespace varnok {

// Holds each mask for 0.2 s and then nothing for as long. Both are timed from the read that begins
// them, so that a game which reads seldom misses neither.
class TimedPresses {
 public:
  void Add(uint16_t mask) { waiting_.push_back(mask); }
  void DropWaiting() { waiting_.clear(); }
  bool IsIdle() const { return waiting_.empty() && held_ == 0; }
  uint16_t Read(qor::Clock::time_point now);

 private:
  std::deque<uint16_t> waiting_;
  uint16_t held_ = 0;
  qor::Clock::time_point next_change_;
};

class MenuWalk {
 public:
  using Time = qor::Clock::time_point;

  explicit MenuWalk(const MenuBindings& game) : game_(game) {}

  DriverStage stage() const { return stage_; }
  bool IsLoading() const { return stage_ == kStageMatch && !level_.is_ready; }
  bool IsLevelLoaded(Time now) const;

  void Join(std::string_view target, Time now);
  void StartTutorial(Time now);
  void Leave();
  void QueueCommand(std::string_view command, std::string_view arguments);
  void QueueCall(std::string_view call) { turn_.calls.emplace_back(call); }
  void Press(std::span<const uint16_t> masks);
  void PressForPlayer();
  void RunPauseAction(int action);

  // A call that the game makes into its user interface.
  void NoteCall(std::string_view name, Time now);
  void NoteLevelChange(Time now) { level_.ready_at = level_.progress_at = now; }

  DriverTurn TakeTurn(bool may_sign_in, Time now);

 private:
  struct Level {
    bool is_ready = false;
    bool exit_chosen = false;
    Time ready_at;
    Time progress_at;
  };

  void Enter(DriverStage stage, Time now);
  void OnMenuScreen(Time now);
  void OnConnectionLost(Time now);
  void ReenterMainMenu();
  void PressPastScreen();
  void Advance(bool may_sign_in, Time now);
  void GiveUp(std::string_view reason, Time now);

  const MenuBindings game_;
  DriverStage stage_ = kStageTitle;
  Time entered_at_;
  // The presses or retries of this stage.
  int attempts_ = 0;
  std::string target_;
  Level level_;
  TimedPresses presses_;
  // Gathers what the next pad read is to do.
  DriverTurn turn_;
};

}  // namespace varnok
