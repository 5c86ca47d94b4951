#pragma once

// The depth and stencil test on EDRAM words, which hold the stencil in bits 0-7 and the depth, as
// unorm or 20e4, in bits 8-31. Only correct inside the interlock.

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Whether the test can run before the guest program.
bool IsDepthStencilTestEarly(const Context& ctx);

struct PixelDepth {
  // At the pixel's centre.
  Value z;
  // Per pixel; they do not exist for a depth that the shader writes.
  Value slope_x;
  Value slope_y;
};

// Takes derivatives, so it belongs in uniform control flow.
PixelDepth LoadPixelDepth(const Context& ctx);

// Removes the samples that fail from the sample mask and updates their words. An early test defers
// the writes that the rest of the shader could still cancel. Takes no derivatives, so the caller
// may skip it for a fragment without samples.
void FSI_DepthStencilTest(Context& ctx, Value msaa_samples, const PixelDepth& depth);
void WriteDeferredDepthStencil(const Context& ctx);

}  // namespace qor::graphics::spirv
