/*
 * Sets up the client and runs its frame loop, or hands over to the server. Each frame reads the
 * pad, updates the screen, runs the ticks that have come due and then draws the world as it
 * stands. One frame may thus run no tick or several.
 */
#include "sample/title/game/game.h"

#include "sample/title/base/clock.h"
#include "sample/title/base/fixed_address.h"
#include "sample/title/game/account.h"
#include "sample/title/game/deploy.h"
#include "sample/title/game/match.h"
#include "sample/title/game/pad.h"
#include "sample/title/game/screens.h"
#include "sample/title/game/server.h"
#include "sample/title/game/sound.h"
#include "sample/title/game/timing.h"
#include "sample/title/scene/scene.h"

namespace sample {

extern "C" void StartAs(void* reserved, uint32_t is_dedicated_server);
extern "C" void ClientTick();

namespace {

World DescribeFrame() {
  World world;
  world.seconds = Seconds();
  world.present_interval = PresentInterval();
  world.draw_overlay = DrawScreen;
  world.shows_island = ShowsLevel(CurrentScreen());
  if (world.shows_island) DescribeMatch(world);
  // Comes after DescribeMatch, which shows the weapon whenever the player is on foot.
  if (CurrentScreen() != Screen::kMatch) world.hud.is_shown = world.weapon.is_shown = false;
  return world;
}

void RunClient() {
  StartDrawing();
  StartSound();
  RegisterAchievements();
  StartScreens();
  do {
    SendDeployWeapon();
    ReadPad();
    PollNotifications();
    UpdateScreen();
    while (TakeDueTick()) ClientTick();
  } while (DrawFrame(DescribeFrame()));
  StopSound();
}

}  // namespace

ROUTINE_AT(0x82700110, void, ClientTick)() {
  // Taken on each tick, even outside a level, so that taps made in the menus do not pile up for
  // the match. On the pause and deploy screens the match goes on with an idle pad.
  const Pad pad = TakeTickPad();
  if (ShowsLevel(CurrentScreen())) TickMatch(CurrentScreen() == Screen::kMatch ? pad : Pad{});
}

ROUTINE_AT(0x82396C48, void, StartAs)(void*, uint32_t is_dedicated_server) {
  is_dedicated_server == 1 ? RunServer() : RunClient();
}

void RunGame() { StartAs(nullptr, 0); }

}  // namespace sample
