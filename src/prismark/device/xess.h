#pragma once

#include "prismark/gfx/render_device.h"

namespace prismark {

// The binding of the XeSS upscaler, whose library is not in this build.
class Xess {
 public:
  // May add what XeSS needs of the device; tells whether it did.
  static bool PrepareDevice(gfx::DeviceDesc&) { return false; }
  // No device could be made with those additions.
  static void DeviceFailed() {}
};

}  // namespace prismark
