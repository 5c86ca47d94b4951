#pragma once

#include "qor/graphics/spirv/builder.h"
#include "qor/graphics/spirv/features.h"

namespace qor::graphics::spirv {

// Makes an entry point's float arithmetic the guest's, as far as the device can.
void AddFloatControls(SpirvBuilder& builder, spv::Function* entry_point,
                      const SpirvFeatures& features);

}  // namespace qor::graphics::spirv
