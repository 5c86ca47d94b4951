#include "varnok/input/input.h"

QOR_DEFINE_BOOL(
    vn_debug_vehicle_mouse, false, "VARNOK/Controls",
    "Log vehicle mouse aim to varnok.log (the seat's turning parts, the mouse's stick)");

namespace varnok {

uint16_t PulsedButtons() { return 0; }
void CapturePointsTick(const uint8_t*, bool) {}
void MapPlayersTick(const uint8_t*, bool) {}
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
