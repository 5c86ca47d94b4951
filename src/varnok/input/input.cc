#include "varnok/input/input.h"

namespace varnok {

uint16_t PulsedButtons() { return 0; }
void ApplyControllerSettings(qor::kernel::Gamepad&, bool, bool) {}
void HudGlyphsTick(bool) {}
void LookPad(qor::kernel::Gamepad&, bool) {}
void SpawnMousePad(qor::kernel::Gamepad&, bool, bool) {}
void LookFrame() {}
void SpawnMouseCommand(const char*, const char*) {}
bool LocalSeated(const uint8_t*) { return false; }
bool LocalOnFoot() { return false; }
bool VehicleFreeLook(double&, double&) { return false; }
int FirstPersonView() { return -1; }

}  // namespace varnok
