#include "sample/title/game/game.h"

#include "sample/title/base/clock.h"
#include "sample/title/scene/scene.h"

namespace sample {

void RunGame() {
  constexpr float kEyeHeight = 1.7f;
  StartDrawing();
  World world;
  world.camera.pose = Standing(kSpawnSite) * Pose({0, kEyeHeight, 0});
  do {
    world.seconds = Seconds();
  } while (DrawFrame(world));
}

}  // namespace sample
