#pragma once

#include <cstdint>
#include <optional>

#include "prismark/device/blitter.h"
#include "qor/system/graphics_system.h"

namespace prismark {

// Puts the front buffer through the guest's display ramp, which the graphics system keeps.
// Owned by the renderer core; renderer thread only.
class DisplayGamma {
 public:
  // False leaves the pass off for good.
  bool Initialize(gfx::RenderDevice* device, qor::system::IGraphicsSystem* graphics);

  // The picture after the swizzle and the ramp that belongs to the front buffer's guest texture
  // format, good until the next call. Null when the pass cannot run.
  gfx::TextureView* Apply(gfx::Context* context, Blitter& blitter, gfx::TextureView* front_buffer,
                          uint32_t width, uint32_t height, uint32_t guest_format, int32_t swizzle);

 private:
  void Update(gfx::Context* context);

  gfx::RenderDevice* device_ = nullptr;
  qor::system::IGraphicsSystem* graphics_ = nullptr;  // Null while the pass is off.
  std::optional<qor::system::GammaRamp> uploaded_;
  std::optional<uint32_t> logged_format_;
  // Row 0 is the table; rows 1 to 3 begin with the segments of red, green and blue.
  gfx::Ref<gfx::Texture> ramp_texture_;
  gfx::Ref<gfx::Texture> output_;
};

}  // namespace prismark
