// The settings that the command processor works out for its backend and for the renderer.

#include <utility>

#include "qor/cvar/registry.h"
#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/flags/flags.h"

namespace qor::graphics {
namespace {

PictureAdjust ConfiguredPictureAdjust() {
  return PictureAdjust::FromSettings(FLAGS_vn_brightness.Get(), FLAGS_vn_gamma.Get());
}

}  // namespace

// Equal flags give the same answer whichever one wins. When they differ, a backend flag of true
// beats a common false only if that backend flag is off its default; otherwise false stands.
bool CommandProcessor::IsReadbackMemexportEnabled(bool backend_flag_value) const {
  const bool common_value = FLAGS_readback_memexport.Get();
  // Asked for every draw, so the registry is consulted only when its answer matters.
  if (backend_flag_value == common_value || backend_readback_memexport_flag_.empty()) {
    return common_value;
  }
  return cvar::HasNonDefaultValue(backend_readback_memexport_flag_) ? backend_flag_value
                                                                    : common_value;
}

// A spelling that matches none of the modes disables readback, even with `legacy`, because only
// the exact word "none" is turned into the fast mode.
CommandProcessor::ReadbackResolveMode CommandProcessor::GetReadbackResolveMode(bool legacy) const {
  using enum ReadbackResolveMode;
  const std::string mode = FLAGS_readback_resolve.Get();
  if (mode == "fast") return kFast;
  if (mode == "some") return kSome;
  if (mode == "full") return kFull;
  return legacy && mode == "none" ? kFast : kDisabled;
}

bool CommandProcessor::UpdatePictureAdjust() {
  const PictureAdjust adjust = ConfiguredPictureAdjust();
  // The exchange hands back the old settings, so the new ones are stored and compared in one step.
  return std::exchange(picture_adjust_, adjust) != adjust;
}

// Uses the settings taken over by UpdatePictureAdjust, so a changed flag has no effect here until
// that is called; GetGammaRamp reads the flags afresh.
const uint32_t* CommandProcessor::adjusted_gamma_ramp(bool pwl) {
  gamma_ramps_.Read(picture_adjust_, backend_gamma_ramp_);
  return pwl ? backend_gamma_ramp_.pwl.front().data() : backend_gamma_ramp_.table.data();
}

void CommandProcessor::GetGammaRamp(system::GammaRamp& ramp) {
  gamma_ramps_.Read(ConfiguredPictureAdjust(), ramp);
}

}  // namespace qor::graphics
