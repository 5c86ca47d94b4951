/*
 * Runs the drawing from start-up to the presented frame. StartDrawing must come first; it sets up
 * the GPU and the passes and picks a trial if the options name one. DrawFrame then draws that
 * trial or the scripted world, resolves it and presents it. The count of frames serves as the
 * frame's number before it is raised, and as the total for limits and reports afterwards.
 */
#include "sample/title/scene/scene.h"

#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/base/text.h"
#include "sample/title/scene/canvas.h"
#include "sample/title/scene/engine.h"
#include "sample/title/scene/gpu.h"
#include "sample/title/scene/hud.h"
#include "sample/title/scene/passes.h"
#include "sample/title/scene/script.h"
#include "sample/title/trials/trials.h"

namespace sample {
namespace {

uint32_t frames_drawn = 0;
const Trial* trial = nullptr;

// Deepens the shadows and lifts the lights a little, and keeps black, middle grey and white.
uint32_t DisplayLevel(uint32_t entry) {
  const float level = entry / 255.0f;
  // Turns an entry of 0 to 255 into a level of 0 to 1023: 64 gives 238, where a straight line
  // would give 257.
  return Floor(1023 * Mix(level, SmoothStep(0, 1, level), 0.2f) + 0.5f);
}

void DrawWorld(const World& world) {
  const bool shows_island = world.shows_island && gpu.pack;
  if (shows_island) {
    DrawIsland(world);
    WriteStrayState();
  } else {
    BindSurfaces(&gpu.color, nullptr);
    ClearColor(Extend(Rgb(0x14283C), 1));
  }
  BeginCanvas();
  if (shows_island && world.hud.is_shown) DrawHud(world);
  if (world.draw_overlay) world.draw_overlay();
}

// Whether `report_frame` lists this count of frames.
bool IsReported(uint32_t frames) {
  const char* listed = Option("report_frame");
  while (listed && *listed) {
    const char* before = listed;
    if (ReadNumber(listed) == frames) return true;
    // ReadNumber moves the pointer on; if it could not, the loop would never end.
    if (listed == before) break;
  }
  return false;
}

}  // namespace

void StartDrawing() {
  StartGpu();
  CreatePasses();
  if (const char* name = Option("scene")) trial = FindTrial(name);
  // A trial's colours go out without this curve.
  if (!trial) SetGammaRamp(gpu.device, DisplayLevel);
}

bool DrawFrame(const World& world) {
  BeginEngineFrame();
  if (trial) {
    DrawTrial(*trial, frames_drawn);
  } else {
    DrawWorld(ApplyScript(world, frames_drawn));
  }
  ResolveInto(gpu.front_buffer);
  gpu.device->present_interval = world.present_interval;
  Present(gpu.device, &gpu.front_buffer);

  ++frames_drawn;
  // The count is at least 1 here, so the default of 0 sets no limit.
  const bool is_last = frames_drawn == NumberOption("frames", 0);
  const auto every = static_cast<uint32_t>(NumberOption("report_every", 0));
  if (is_last || IsReported(frames_drawn) || (every != 0 && frames_drawn % every == 0)) {
    // Waits for the GPU, so that the report counts frames finished and not merely queued.
    BlockUntilIdle(gpu.device);
    Report("drew ", frames_drawn, " frames");
  }
  return !is_last;
}

}  // namespace sample
