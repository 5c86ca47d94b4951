/*
 * Declares the 32-bit float execution modes that the device features permit, walking a table that
 * ties each feature flag to its capability and mode. A feature that is off adds nothing.
 */
#include "qor/graphics/spirv/float_controls.h"

namespace qor::graphics::spirv {
namespace {

struct FloatControl {
  bool SpirvFeatures::*feature;
  spv::Capability capability;
  spv::ExecutionMode mode;
};

constexpr FloatControl kFloatControls[] = {
    {&SpirvFeatures::denorm_flush_to_zero_float32, spv::CapabilityDenormFlushToZero,
     spv::ExecutionModeDenormFlushToZero},
    {&SpirvFeatures::signed_zero_inf_nan_preserve_float32, spv::CapabilitySignedZeroInfNanPreserve,
     spv::ExecutionModeSignedZeroInfNanPreserve},
    {&SpirvFeatures::rounding_mode_rte_float32, spv::CapabilityRoundingModeRTE,
     spv::ExecutionModeRoundingModeRTE},
};

}  // namespace

void AddFloatControls(SpirvBuilder& builder, spv::Function* entry_point,
                      const SpirvFeatures& features) {
  for (const FloatControl& control : kFloatControls) {
    if (!(features.*control.feature)) continue;
    // The builder leaves the extension out from SPIR-V 1.4 on, where these modes are core.
    builder.addIncorporatedExtension("SPV_KHR_float_controls", spv::Spv_1_4);
    builder.addCapability(control.capability);
    // 32 is the float width that the mode governs, so the table may hold only float32 features.
    builder.addExecutionMode(entry_point, control.mode, 32);
  }
}

}  // namespace qor::graphics::spirv
