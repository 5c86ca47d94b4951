// What the game's side leaves for the renderer core. It needs no running renderer. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace prismark {

// In metres and degrees.
struct NightLamp {
  std::array<float, 3> position{};
  std::array<float, 3> direction{};  // Zero for a lamp that shines all round.
  std::array<float, 3> color{};
  float radius = 0;
  float inner_angle = 0, outer_angle = 0;
  float glow_size = 0;  // Of the bulb; 0 for none.
};

// The lamps that a model carries, in its own space.
struct NightModelLamps {
  uint32_t index_count = 0;     // By which its draws are known.
  uint32_t world_register = 0;  // The vertex constant at which its world matrix begins.
  std::array<NightLamp, 4> lamps{};
  uint32_t lamp_count = 0;
};

// A scope view as the camera hook notes it: the camera's axes in the world, the tangent of half its
// vertical field of view, and the zoom amount, which is 1 for none.
struct ScopeViewNote {
  bool active = false;
  std::array<float, 3> right{}, up{}, back{};
  float zoom = 0.5f, amount = 1;
};

// Axes of 3 floats each. The note lasts 250 ms; a running renderer also takes it in order with the
// game's draws, for the frame that follows it.
void NoteScopeView(bool active, const float* right, const float* up, const float* back, float zoom,
                   float amount);
// False, with the outputs untouched, unless an active note still lasts.
bool ScopeView(float* right, float* up, float* back, float& zoom, float& amount);

// The game's own menu is on the screen; the note lasts 1.5 s.
void NoteGameMenu();
bool GameMenuRecently();

// Each replaces its list with a copy; null empties it.
void NightLamps(const NightLamp* lamps, uint32_t count);
void NightModels(const NightModelLamps* models, uint32_t count);

bool AnyNightLamps();
void CopyNightLamps(std::vector<NightLamp>& lamps);
// Copies the models unless `version`, which starts at 0, says that the caller has them already.
bool CopyChangedNightModels(std::vector<NightModelLamps>& models, uint64_t& version);

}  // namespace prismark
