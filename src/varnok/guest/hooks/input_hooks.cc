// The game's camera, aim, input mapping and turning routines, through which the mouse and the
// player's settings reach the soldier and his seat.
#include "qor/ppc/hook.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/input/look/aim_assist.h"
#include "varnok/input/look/camera_hooks.h"
#include "varnok/input/map/icon_lookup.h"
#include "varnok/input/seat/input_concepts.h"
#include "varnok/input/seat/vehicle_mouse.h"

namespace varnok {

QOR_DECLARE_GUEST_FUNC(sub_822047F8);

// Turns the camera in r3 by the stick in the settings in r4.
QOR_HOOK(sub_822B0B18) { TurnCamera(ctx, base, __imp__sub_822B0B18); }

// Moves the soldier whose camera it turns.
QOR_HOOK(sub_82210C10) { MoveWithCamera(ctx, base, __imp__sub_82210C10); }

// The aim's yaw and pitch, in f1.
QOR_HOOK(sub_82200FC8) { ReadAimYaw(ctx, base, __imp__sub_82200FC8); }
QOR_HOOK(sub_82201068) { ReadAimPitch(ctx, base, __imp__sub_82201068); }

// Aim the soldier in r3.
QOR_HOOK(sub_821F99B0) {
  PrepareAim(ctx, base, __imp__sub_822047F8);
  __imp__sub_821F99B0(ctx, base);
}
QOR_HOOK(sub_82201188) {
  PrepareAim(ctx, base, __imp__sub_822047F8);
  NoteAimOnFoot(ctx);
  __imp__sub_82201188(ctx, base);
}

// Computes the soldier's aim; PrepareAim runs it once more.
QOR_HOOK(sub_822047F8) { __imp__sub_822047F8(ctx, base); }

// The game's aim assist on the camera in r3.
QOR_HOOK(sub_822B0F40) { AssistAim(ctx, base, __imp__sub_822B0F40); }

// Maps a player's pad into the input concepts in r4.
QOR_HOOK(sub_822BDB90) { MapInput(ctx, base, __imp__sub_822BDB90); }

// Updates the turning part of a vehicle in r3.
QOR_HOOK(sub_822ADE38) { UpdateTurningPart(ctx, base, __imp__sub_822ADE38); }

// Looks up the rectangle of an icon of the HUD's atlas, into the four floats at r6.
QOR_HOOK(sub_826A4E48) { LookUpIcon(ctx, base, __imp__sub_826A4E48); }

// Handles one icon of the deploy screen's map.
QOR_HOOK(sub_8241FA58) { LogMapIcon(ctx, base, __imp__sub_8241FA58); }

}  // namespace varnok
