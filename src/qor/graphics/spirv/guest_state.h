#pragma once

// The variables that stand for the guest shader core's registers.

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// All start at zero, except the temporary registers, which the stage's prologue fills.
void DeclareGuestState(Context& ctx);
// Returns the same variables to zero, for another run of the guest program.
void ResetGuestState(Context& ctx);

}  // namespace qor::graphics::spirv
