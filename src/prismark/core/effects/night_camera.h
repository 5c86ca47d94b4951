// The night look's geometry: from the game's camera and lamps to what its pass is given.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "prismark/core/notes/game_notes.h"
#include "prismark/draw/scene/model_lamps.h"
#include "prismark/draw/scene/terrain_frame.h"
#include "prismark/scene/night/night.h"

namespace prismark {

// The terrain's camera, which is the world's.
struct NightCamera {
  TerrainFrame::View view;
  // Of the picture, in host pixels.
  float width = 0, height = 0;
};

// Fills the frame's camera fields; false when the camera cannot be inverted or has no viewport.
// `ratio` is the colour target's size over that of the picture in it.
bool BuildNightCamera(const NightCamera& camera, const std::array<float, 2>& ratio,
                      NightFrame& frame);

// Chooses the lamps that matter to one camera. Keeps its lists' storage from frame to frame.
class NightLampChoice {
 public:
  // The frame has been through `BuildNightCamera`. It gets lights and sprites that last until the
  // next call.
  void Choose(std::span<const NightLamp> lamps, const NightCamera& camera, float ratio_x,
              float haze, NightFrame& frame);
  void Log(const NightCamera& camera, const NightFrame& frame) const;

 private:
  struct Candidate {
    float distance;
    const NightLamp* lamp;
  };

  static void KeepNearest(std::vector<Candidate>& candidates, size_t most);

  std::vector<Candidate> lit_, glowing_;
  std::vector<NightLight> lights_;
  std::vector<NightSprite> sprites_;
};

// The models that carry lamps, and where this frame has drawn them.
class NightModelDraws {
 public:
  struct Draw {
    uint32_t index_count;
    Mat4d world;
  };

  // Forgets the draws, and takes over the game's list of models if that has changed.
  void NextFrame();
  std::span<const NightModelKey> keys() const { return keys_; }

  void ReportNightModelDraw(uint32_t index_count, const Mat4d& world);
  // Appends the drawn models' lamps in world space; returns the draws that had some.
  std::span<const Draw> Place(std::vector<NightLamp>& lamps);

 private:
  std::vector<NightModelLamps> models_;
  uint64_t version_ = 0;
  std::vector<NightModelKey> keys_;
  std::vector<Draw> draws_, placed_;
};

}  // namespace prismark
