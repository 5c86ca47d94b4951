#pragma once

namespace qor {

// Guest code writes the host's floating-point control word and may unmask its exceptions. From here
// on, a thread that meets one has them all masked and goes on. Integer faults still end the
// process.
void InstallFloatExceptionGuard();

}  // namespace qor
