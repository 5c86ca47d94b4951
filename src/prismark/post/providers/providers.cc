/*
 * Works out render sizes and jitter phase counts for upscaling, and has every provider's Load log
 * that it is absent and fail.
 */
#include <algorithm>

#include "prismark/post/providers/frame_generation.h"
#include "prismark/post/providers/fsr.h"
#include "prismark/post/providers/xess.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

uint32_t AtLeastOne(float value) { return std::max(1u, static_cast<uint32_t>(value)); }

}  // namespace

void Fsr::RenderSize(uint32_t output_width, uint32_t output_height, int mode,
                     uint32_t& render_width, uint32_t& render_height) {
  // A mode outside 0 to 4 takes the nearest one, so 7 gives the ratio 3.
  const float ratio = kRatios[std::clamp<int>(mode, 0, kRatios.size() - 1)];
  // Fractions are cut off: 3840 at ratio 1.7 is 2258.8 and gives 2258.
  render_width = AtLeastOne(static_cast<float>(output_width) / ratio);
  render_height = AtLeastOne(static_cast<float>(output_height) / ratio);
}

uint32_t Fsr::JitterPhases(uint32_t render_width, uint32_t output_width) {
  const float ratio =
      static_cast<float>(output_width) / static_cast<float>(std::max(render_width, 1u));
  // Grows with the area: from 1280 to 1920 the ratio is 1.5, which gives 8 * 2.25 = 18 phases.
  return AtLeastOne(8 * ratio * ratio);
}

bool Fsr::Load(gfx::RenderDevice*) {
  QOR_LOG_INFO("[prismark] FSR: not in this build");
  return false;
}

bool Xess::Load(gfx::RenderDevice*) {
  QOR_LOG_INFO("[prismark] XeSS: not in this build");
  return false;
}

bool FrameGeneration::Load(gfx::RenderDevice*) {
  QOR_LOG_INFO("[prismark] frame generation: not in this build");
  return false;
}

}  // namespace prismark
