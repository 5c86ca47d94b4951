#pragma once

#include <array>
#include <cstdint>

#include "prismark/gfx/context.h"

namespace prismark {

// The binding of the FSR 3.1 and FSR 4 upscalers, whose library is not in this build. Its sizing
// rules and its inputs serve every provider.
class Fsr {
 public:
  // One temporal upscale. All textures but the output have the render size.
  struct Inputs {
    gfx::Texture* color = nullptr;
    gfx::Texture* depth = nullptr;   // 0 at the near plane, 1 at the far one.
    gfx::Texture* motion = nullptr;  // In render pixels, to where the surface was a frame ago.
    gfx::Texture* output = nullptr;
    float jitter_x = 0, jitter_y = 0;  // In render pixels, right and down.
    bool reset = false;                // The history must not be used.
    float sharpness = 0;
    float near_plane = 0.1f, far_plane = 1000;
    float fov_y = 1;  // In radians.
  };

  // Output size over render size, for each quality mode.
  static constexpr std::array kRatios{1.0f, 1.5f, 1.7f, 2.0f, 3.0f};

  static void RenderSize(uint32_t output_width, uint32_t output_height, int mode,
                         uint32_t& render_width, uint32_t& render_height);
  static uint32_t JitterPhases(uint32_t render_width, uint32_t output_width);
  static void Generations(gfx::RenderDevice*, bool& fsr4, bool& fsr31) { fsr4 = fsr31 = false; }

  // 4 means FSR 4, and anything below FSR 3.1.
  explicit Fsr(int32_t generation) : generation_(generation) {}
  int32_t generation() const { return generation_; }

  bool Load(gfx::RenderDevice* device);
  bool CreateContext(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
  void DestroyContext() {}
  bool Dispatch(gfx::Context*, const Inputs&) { return false; }

 private:
  int32_t generation_;
};

}  // namespace prismark
