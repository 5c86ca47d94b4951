#include "qor/kernel/abi/exports.h"

namespace qor::kernel::exports {

Result XamInputGetState(uint32_t, uint32_t, Ptr<InputState>) { return Result::kDeviceNotConnected; }

Result XamInputSetState(uint32_t, uint32_t, Ptr<const Vibration>) {
  return Result::kDeviceNotConnected;
}

}  // namespace qor::kernel::exports
