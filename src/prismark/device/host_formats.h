// How the guest's formats and sizes appear on the renderer's device. Any thread.
#pragma once

#include <algorithm>
#include <cstdint>

#include "prismark/gfx/render_device.h"

namespace prismark {

// Host pixels for each guest pixel.
struct RenderScale {
  float x = 1, y = 1;

  uint32_t HostWidth(uint32_t guest) const { return Scaled(guest, x); }
  uint32_t HostHeight(uint32_t guest) const { return Scaled(guest, y); }
  bool operator==(const RenderScale&) const = default;

 private:
  static uint32_t Scaled(uint32_t guest, float factor) {
    return static_cast<uint32_t>(std::max(1.0f, factor * static_cast<float>(guest) + 0.5f));
  }
};

// Frames from one sweep for unused textures to the next.
constexpr uint64_t kSweepInterval = 600;

// What an end-of-frame sweep has released.
struct Freed {
  uint32_t count = 0;
  uint64_t bytes = 0;
};

// `kUnknown` for a colour format that has no target, and for a texture format that no resolve
// can produce.
gfx::Format HostColorFormat(uint32_t guest_format);
gfx::Format HostDepthFormat(uint32_t guest_format, bool unorm24_supported);
gfx::Format HostTextureFormat(uint32_t guest_format);

bool DepthUnorm24Supported(gfx::RenderDevice* device);
// Whether a fetch of this guest texture format may read a resolved texture.
bool ResolvableFormat(uint32_t guest_format);

// Whether values in half-float targets are held to the guest format's range; PMX_D139=0 says no.
bool Fixed16Range();
// Writes colour minimum, alpha minimum, colour maximum and alpha maximum. False when the guest
// colour format needs no clamping.
bool GuestColorRange(uint32_t guest_format, float* range);

inline uint64_t TextureBytes(const gfx::TextureDesc& desc) { return gfx::GetTextureBytes(desc); }

}  // namespace prismark
