// What the renderer core tells the draw path.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "prismark/draw/hud/hud_settings.h"
#include "prismark/draw/hud/scope.h"
#include "prismark/draw/scene/model_lamps.h"
#include "prismark/draw/scene/terrain_frame.h"

namespace prismark {

// It holds until the core changes it, usually before each draw.
struct DrawSettings {
  // The game's output size: targets of that guest size are the main ones.
  uint32_t output_width = 0;
  uint32_t output_height = 0;

  // A draw waits for its shaders and pipeline instead of being skipped: for 3 s at most and, with
  // a positive budget, only until the frame's draws have waited that long.
  bool offscreen_wait = false;
  double wait_budget_ms = 0;

  HudSettings hud;
  ScopeWatch scope;

  // The main 3D view is being drawn. Its draws move by the offset, in host pixels, and are those
  // that object motion and the camera vote look at.
  bool main_view = false;
  std::array<float, 2> main_view_offset{};
  // Asks for the main view's start: the first draw that writes depth with a perspective matrix.
  // That draw clears the request and gives `main_view` the second value.
  bool watch_view_start = false;
  bool main_view_from_start = false;

  bool object_motion = false;
  bool camera_vote = false;
  // For `DrawPath::TakeProjection`.
  bool collect_projections = false;
  // Where terrain draws are captured; null for nowhere.
  TerrainFrame* terrain = nullptr;
  ModelLampWatch night_models;
};

}  // namespace prismark
