#pragma once

#include "prismark/post/providers/fsr.h"

namespace prismark {

// The binding of the XeSS upscaler, whose library is not in this build.
class Xess {
 public:
  static bool Runs(gfx::RenderDevice*) { return false; }
  // May add what XeSS needs of the device; tells whether it did.
  static bool PrepareDevice(gfx::DeviceDesc&) { return false; }
  // No device could be made with those additions.
  static void DeviceFailed() {}

  bool Load(gfx::RenderDevice* device);
  bool Dispatch(gfx::Context*, const Fsr::Inputs&, int mode) { return false; }
};

}  // namespace prismark
