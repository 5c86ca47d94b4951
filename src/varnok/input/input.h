// What the pad read, the present and the view hooks ask of input, camera and HUD. Guest threads.
#pragma once

#include "qor/kernel/abi/devices.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/input/hud/hud_glyphs.h"
#include "varnok/input/look/camera_hooks.h"
#include "varnok/input/look/fov.h"
#include "varnok/input/look/mouse_look.h"
#include "varnok/input/map/capture_points.h"
#include "varnok/input/map/map_players.h"
#include "varnok/input/pad/button_pulses.h"
#include "varnok/input/pad/controller_settings.h"

// At each pad read, in this order: PulsedButtons, CapturePointsTick, MapPlayersTick,
// ApplyControllerSettings, HudGlyphsTick, LookPad, SpawnMousePad.
