// The game's rumble, at the player's strength.
#include "varnok/input/pad/rumble.h"

#include <dlfcn.h>

#include "qor/kernel/guest_access.h"
#include "qor/ppc/hook.h"

namespace varnok {

QOR_DEFINE_IMPORT(XamInputSetState) {
  if (const qor::kernel::Ptr<qor::kernel::Vibration> record(ctx.r5.u32); record) {
    if (std::optional<qor::kernel::Vibration> vibration = Load(record)) {
      ScaleRumble(*vibration);
      Store(record, *vibration);
    }
  }
  static PPCFunc* const next =
      reinterpret_cast<PPCFunc*>(dlsym(RTLD_NEXT, "__imp__XamInputSetState"));
  if (next) next(ctx, base);
}

}  // namespace varnok
