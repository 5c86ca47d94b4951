/*
 * Puts one MenuWalk behind one mutex so that any thread can question or steer it. The functions
 * that reach the walk make a LockedWalk for a single expression: it takes the lock, reports a
 * level change, passes the call on and lets go at the end of the statement. What they queue stays
 * in the walk until TakeDriverTurn collects it. Score events share the lock but bypass the walk.
 */
#include "varnok/guest/menu_driver.h"

#include <mutex>
#include <utility>

#include "varnok/guest/menu_walk.h"
#include "varnok/guest/tick_rate.h"

namespace varnok {
namespace {

using qor::Clock;

struct Driver {
  std::mutex mutex;
  // Read when the driver is first used and copied into the walk, so bindings set after that are
  // not seen.
  MenuWalk walk{g_game_bindings ? g_game_bindings->menu : MenuBindings{}};
  uint32_t level_serial = 0;
  std::map<std::string, ScoreTally> score_events;
};

// Never destroyed: the game's threads outlive `main`.
Driver& TheDriver() {
  static Driver& driver = *new Driver;
  return driver;
}

// Holds the driver's lock for the expression in which it is made.
class LockedWalk {
 public:
  LockedWalk() {
    const uint32_t serial = LevelChangeSerial();
    // The exchange stores the new serial at once, so only the first caller after a change reports
    // it.
    if (std::exchange(driver_.level_serial, serial) != serial) {
      driver_.walk.NoteLevelChange(Clock::now());
    }
  }

  MenuWalk* operator->() { return &driver_.walk; }

 private:
  // Must stay above `lock_`: members are made in this order, and the lock needs the driver's
  // mutex.
  Driver& driver_ = TheDriver();
  std::lock_guard<std::mutex> lock_{driver_.mutex};
};

}  // namespace

DriverStage MenuDriverStage() { return LockedWalk()->stage(); }
bool InMatch() { return MenuDriverStage() == kStageMatch; }
bool LevelLoaded() { return LockedWalk()->IsLevelLoaded(Clock::now()); }
bool LoadingScreenShown() { return LockedWalk()->IsLoading(); }

void StartAutoJoin(std::string_view target) { LockedWalk()->Join(target, Clock::now()); }
void StartTutorial() { LockedWalk()->StartTutorial(Clock::now()); }
void LeaveMatch() { LockedWalk()->Leave(); }
void SuicideNow() { GameCommand("suicide"); }

void GameCommand(std::string_view command, std::string_view arguments) {
  LockedWalk()->QueueCommand(command, arguments);
}

void FlashCall(std::string_view call) { LockedWalk()->QueueCall(call); }

void PressStartForPlayer() { LockedWalk()->PressForPlayer(); }
void RunPauseAction(int action) { LockedWalk()->RunPauseAction(action); }
void PressVn(const std::vector<uint16_t>& masks) { LockedWalk()->Press(masks); }

DriverTurn TakeDriverTurn(bool may_sign_in) {
  return LockedWalk()->TakeTurn(may_sign_in, Clock::now());
}

void NoteUserInterfaceCall(std::string_view name) { LockedWalk()->NoteCall(name, Clock::now()); }

void NoteScoreEvent(std::string_view name, double points) {
  std::lock_guard lock(TheDriver().mutex);
  ScoreTally& tally = TheDriver().score_events[std::string(name)];
  ++tally.count;
  tally.total += points;
}

std::map<std::string, ScoreTally> TakeScoreEvents() {
  std::lock_guard lock(TheDriver().mutex);
  // Leaves an empty map behind, so an event is handed out once.
  return std::exchange(TheDriver().score_events, {});
}

}  // namespace varnok
