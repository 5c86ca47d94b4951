// When the deploy screen's pointer is free, and what it presses.
#include <gmock/gmock.h>

#include <memory>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/input/deploy/deploy_screen.h"
#include "varnok/input/deploy/deploy_state.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

bool Read(bool in_match, bool no_soldier) {
  qor::kernel::Gamepad pad{};
  SpawnMousePad(pad, in_match, no_soldier);
  return SpawnMouseActive();
}

// The pointer's state lives as long as the process, and a case's manual clock leaves times in it
// that can lie ahead of the next case's clock. Each case begins as in a new process: the pointer is
// given back to the game, and its state is made anew.
class DeployCase : public testing::Test {
 protected:
  DeployCase() {
    Read(/*in_match=*/false, /*no_soldier=*/false);
    DeployState& state = Deploy();
    std::destroy_at(&state);
    std::construct_at(&state);
  }
};
using SpawnMouse = DeployCase;
using DeployScreen = DeployCase;

TEST_F(SpawnMouse, IsFreeAfterALongStreakWithoutSoldierOrAtTheScreensCommands) {
  test::ManualClock clock;
  const test::LogCapture log;
  EXPECT_FALSE(Read(true, true));
  clock.Advance(250ms);
  EXPECT_FALSE(Read(true, true));
  clock.Advance(310ms);
  EXPECT_FALSE(Read(true, true)) << "a gap of 0.31 s starts a new streak";
  clock.Advance(250ms);
  EXPECT_FALSE(Read(true, true));
  clock.Advance(250ms);
  EXPECT_FALSE(Read(true, true));
  clock.Advance(250ms);
  EXPECT_TRUE(Read(true, true));
  EXPECT_FALSE(Read(false, true));

  SpawnMouseCommand("selectKit", "2");
  EXPECT_TRUE(Read(true, false));
  clock.Advance(2499ms);
  EXPECT_TRUE(Read(true, false));
  SpawnMouseCommand("doSpawn", nullptr);
  EXPECT_FALSE(Read(true, false));
  SpawnMouseCommand(nullptr, "1");
  EXPECT_EQ(Deploy().screen_kit, 2);
  EXPECT_EQ(log.Count("VN spawn mouse: the pointer is free (deploy screen)"), 2);
  EXPECT_EQ(log.Count("VN spawn mouse: the pointer is the game's again"), 2);

  const test::ScopedFlag off("vn_spawn_mouse", "false");
  SpawnMouseCommand("selectKit", "1");
  EXPECT_FALSE(Read(true, true));
}

TEST_F(SpawnMouse, PressesQueuedActionsOneAfterAnother) {
  test::ManualClock clock;
  SpawnMouseCommand("selectKit", "0");
  ASSERT_TRUE(Read(true, false));
  {
    DeployState& state = Deploy();
    std::lock_guard lock(state.mutex);
    for (int i = 0; i < 9; ++i) state.Queue({.buttons = uint16_t(1u << i)});
    EXPECT_EQ(state.queue.size(), 8u) << "a ninth waits in vain";
  }
  const auto buttons = [] {
    qor::kernel::Gamepad pad{};
    SpawnMousePad(pad, true, false);
    return int{pad.buttons};
  };
  EXPECT_EQ(buttons(), 1);
  clock.Advance(119ms);
  EXPECT_EQ(buttons(), 1);
  clock.Advance(1ms);
  EXPECT_EQ(buttons(), 0);
  clock.Advance(139ms);
  EXPECT_EQ(buttons(), 0);
  clock.Advance(1ms);
  EXPECT_EQ(buttons(), 2);
}

std::vector<uint16_t> QueuedButtons() {
  DeployState& state = Deploy();
  std::lock_guard lock(state.mutex);
  std::vector<uint16_t> buttons;
  for (const DeployAction& action : state.queue) buttons.push_back(action.buttons);
  state.queue.clear();
  return buttons;
}

TEST_F(DeployScreen, TurnsClicksOnCardsAndButtonsIntoPresses) {
  SpawnMouseCommand("selectKit", "2");
  ClickKitCard(0);
  ClickKitCard(1);
  ClickKitCard(2);
  EXPECT_THAT(QueuedButtons(), testing::ElementsAre(0x0008, 0x0004)) << "kit 1 right, kit 0 left";
  EXPECT_EQ(KitCardAt({102, 217}), 0);
  EXPECT_EQ(KitCardAt({251, 300}), std::nullopt);
  EXPECT_EQ(KitCardAt({561, 300}), std::nullopt);

  const std::span<const DeployButton> buttons = DeployButtons();
  EXPECT_TRUE(InPolygon(buttons[0].corners, {200, 545}));
  EXPECT_TRUE(InPolygon(buttons[1].corners, {200, 585}));
  EXPECT_TRUE(InPolygon(buttons[2].corners, {140, 628}));
  EXPECT_FALSE(InPolygon(buttons[2].corners, {200, 628}));
  ClickButton(buttons[1]);
  EXPECT_THAT(QueuedButtons(), testing::ElementsAre(0x1000));
}

// The screen's prompt reads "Enter" beside A, which a keyboard player takes for the key. Not so the
// Enter that sends a chat line, nor one while the screen is not up.
TEST_F(DeployScreen, TheEnterKeyEntersTheBattle) {
  test::DialogHarness ui;
  CreateSpawnMouseOverlay(&ui.drawer());
  const test::LogCapture log;
  ui.Press(qor::ui::VirtualKey::kReturn);
  SpawnMouseCommand("selectKit", "0");
  ASSERT_TRUE(Read(true, false));
  comms::SetTyping(true);
  ui.Press(qor::ui::VirtualKey::kReturn);
  comms::SetTyping(false);
  EXPECT_THAT(QueuedButtons(), testing::IsEmpty());
  ui.RunFor(std::chrono::milliseconds(500));
  ui.Press(qor::ui::VirtualKey::kReturn);
  EXPECT_THAT(QueuedButtons(), testing::ElementsAre(0x1000));
  EXPECT_TRUE(log.Has("VN spawn mouse: Enter pressed: enter battle"));
}

CapturePoint PointAt(StagePoint stage, uint32_t read_index, int32_t owner, int32_t hud) {
  // The map's transform turned back by hand: its matrix is a rotation times 0.33197.
  const float dx = stage.x - 920.03f, dy = stage.y - 358.16f;
  const float k = 0.31191f * 0.31191f + 0.113804f * 0.113804f;
  CapturePoint point;
  point.x = (0.31191f * dx - 0.113804f * dy) / k;
  point.z = (0.113804f * dx + 0.31191f * dy) / k;
  point.read_index = read_index;
  point.owner_team = owner;
  point.hud_team = hud;
  point.name = "point " + std::to_string(read_index);
  return point;
}

TEST_F(DeployScreen, StepsToAClickedPointOfTheTeamAndRefusesAnEnemys) {
  test::ManualClock clock;
  const test::LogCapture log;
  SpawnMouseCommand("selectSpawnPoint", "0");
  ASSERT_TRUE(Read(true, false));
  const std::vector<CapturePoint> points{PointAt({700, 200}, 0, 1, 1), PointAt({900, 300}, 1, 2, 2),
                                         PointAt({1000, 400}, 2, 1, 1)};
  EXPECT_NEAR(MapPlace(points[1]).x, 900, 0.01);

  ClickMap({905, 305}, points);
  EXPECT_TRUE(log.Has("VN spawn mouse: point 1 is not the team's: no spawn there"));
  EXPECT_EQ(Deploy().target, kNoPoint);

  ClickMap({660, 420}, points);
  EXPECT_TRUE(log.Has("no point there (number -1)"));

  // The screen's list never moves: at most twice the limit in steps and one toggle.
  ClickMap({702, 198}, points);
  ASSERT_EQ(Deploy().target, 2);
  for (int i = 0; i < 40 && Deploy().target != kNoPoint; ++i) {
    clock.Advance(std::chrono::milliseconds(300));
    Read(true, false);
    SpawnMouseCommand("selectKit", "0");
  }
  EXPECT_EQ(Deploy().target, kNoPoint);
  EXPECT_TRUE(log.Has("VN spawn mouse: the choice does not move: the screen's spawn mode changed"));
  EXPECT_TRUE(log.Has("VN spawn mouse: spawn point 2 not reached (the screen stays on 0)"));
}

}  // namespace
}  // namespace varnok
