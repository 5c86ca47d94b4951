// A developer's aid: asks the grass's shaders for the ground's height at one point. Any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace prismark {

// The answer comes a few frames of grass later, and never for the id 0.
void GrassProbe(float x, float z, uint32_t id);
// False, with nothing written, until the latest question has been answered.
bool GrassProbeResult(uint32_t* id, float* height);

// The grass's side.
struct GrassQuestion {
  float x = 0, z = 0;
  uint32_t id = 0;
};
std::optional<GrassQuestion> PendingGrassProbe();
void AnswerGrassProbe(uint32_t id, float height);

}  // namespace prismark
