#pragma once

#include <cstdint>

#include "prismark/gfx/pass.h"
#include "prismark/post/mat4d.h"
#include "prismark/post/motion_vectors.h"

namespace prismark {

// Blurs the finished 3D view along each pixel's motion, as an exposure of up to a sixtieth of a
// second would. Owned by the renderer core; renderer thread only.
class MotionBlur {
 public:
  struct Inputs {
    gfx::Texture* color = nullptr;  // Blurred in place.
    gfx::Texture* depth = nullptr;
    gfx::TextureView* depth_view = nullptr;  // For shaders.
    // The top-left parts of the two textures that hold the view.
    uint32_t color_width = 0, color_height = 0;
    uint32_t depth_width = 0, depth_height = 0;
    const Mat4d* camera_vote = nullptr;  // This frame's; without one only objects blur.
    DepthRange depth_range{};
    ObjectMotionCallback object_motion{};  // Optional.
    float strength = 0;                    // 0 to 1.
    int32_t taps = 0;                      // Taken as 4 to 32.
    float frame_seconds = 0;
  };

  bool Load(gfx::RenderDevice* device);
  // False leaves the picture sharp; after a failure that it has logged, for good.
  bool Apply(gfx::Context* context, const Inputs& inputs);

 private:
  bool EnsureResources(const Inputs& inputs);

  gfx::RenderDevice* device_ = nullptr;
  bool usable_ = false;
  gfx::Ref<gfx::Buffer> constants_;
  gfx::FullScreenPass velocity_pass_, blur_pass_;
  gfx::Ref<gfx::Texture> motion_, source_;
};

}  // namespace prismark
