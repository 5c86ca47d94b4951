#pragma once

#include "qor/kernel/abi/devices.h"

namespace qor::kernel {

// The display that the guest believes it has, for host code.
void VdQueryVideoMode(X_VIDEO_MODE* mode);

}  // namespace qor::kernel
