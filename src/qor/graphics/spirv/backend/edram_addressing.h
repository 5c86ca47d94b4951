#pragma once

// Which guest samples a fragment covers, and where they lie in the EDRAM buffer. A pixel's samples
// form a block of EDRAM samples: 1 lies below 0, and 2 and 3 to the right of those.

#include <cstdint>

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Bits of Interlock::sample_mask.
inline constexpr uint32_t kCoverageBits = (1u << kMaxSamples) - 1;
constexpr uint32_t CoverageBit(uint32_t sample) { return 1u << sample; }
constexpr uint32_t DeferredWriteBit(uint32_t sample) { return 1u << (kMaxSamples + sample); }

// Sets the sample mask from the host's coverage.
void FSI_LoadSampleMask(Context& ctx, Value msaa_samples);
// Sets the depth address and, for a shader that writes colour, the colour offsets.
void FSI_LoadEdramOffsets(Context& ctx, Value msaa_samples);

Value WrapEdramAddress(const Context& ctx, Value address);
// From the address of sample 0 to that of another. They share a tile, so it needs no wrapping.
Value FSI_AddSampleOffset(const Context& ctx, Value address, uint32_t sample, Value is_64bpp = {});

inline Pointer EdramWord(const Context& ctx, Value address) {
  return ctx.resources.edram[0][address];
}

}  // namespace qor::graphics::spirv
