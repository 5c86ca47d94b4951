/*
 * Defines the settings for sticks, mouse, camera, sights and deploy screen, with their defaults,
 * groups and descriptions. Each macro makes a flag that other code reads through its FLAGS_ name,
 * as spawn_mouse.cc does with FLAGS_vn_spawn_mouse.Get(). The ranges stand only in the
 * descriptions and are not passed to the macros, so code that needs a value within its range has
 * to see to that itself.
 */
#include "varnok/input/flags/flags.h"

// The stick's sensitivities are percentages, while most of the mouse's are factors: 100 here is
// written as 1.0 there.
QOR_DEFINE_DOUBLE(vn_camera_sensitivity, 100.0, "VARNOK/Controls",
                  "Right stick sensitivity, 25 to 300 (%)");
QOR_DEFINE_DOUBLE(vn_vehicle_camera_sensitivity, 100.0, "VARNOK/Controls",
                  "Right stick sensitivity in vehicles, 25 to 300 (%)");
QOR_DEFINE_BOOL(vn_camera_modern, false, "VARNOK/Controls",
                "Camera response: true Modern, false Original");
QOR_DEFINE_DOUBLE(vn_deadzone, 0.0, "VARNOK/Controls", "Stick dead zone, 0 to 40 (%)");
// The sticks' inversions stand apart from the mouse's, which has settings of its own for walking,
// vehicles and planes.
QOR_DEFINE_BOOL(vn_invert_rs_x, false, "VARNOK/Controls", "Camera horizontal inverted");
QOR_DEFINE_BOOL(vn_invert_rs_y, false, "VARNOK/Controls", "Camera vertical inverted");
QOR_DEFINE_BOOL(vn_invert_ls_x, false, "VARNOK/Controls", "Left stick X inverted");
QOR_DEFINE_BOOL(vn_invert_ls_y, false, "VARNOK/Controls", "Left stick Y inverted");
// The mouse and keys have their own switch, vn_mouse_toggle_aim, so a player who uses both can
// hold on one and toggle on the other.
QOR_DEFINE_BOOL(vn_toggle_aim, false, "VARNOK/Controls", "Aim: false Hold, true Toggle");
QOR_DEFINE_BOOL(vn_vibration, true, "VARNOK/Controls", "Controller rumble");
// The range begins at 10, so vn_vibration is what turns rumble off.
QOR_DEFINE_DOUBLE(vn_vibration_strength, 100.0, "VARNOK/Controls",
                  "Rumble strength, 10 to 200 (%)");
QOR_DEFINE_BOOL(vn_aim_assist, true, "VARNOK/Controls",
                "Aim assist with a controller (the game's own)");
// Here the range does reach 0. The default of 75 stands for three quarters of the console's pull.
QOR_DEFINE_DOUBLE(vn_aim_assist_strength, 75.0, "VARNOK/Controls",
                  "A controller's aim assist, 0 to 100 (% of the console's pull on the aim)");

// Each remap flag is named after one button and holds the short name of another as text. By
// default the two are the same, so nothing is moved. Nothing here keeps two flags from holding the
// same name, so code that reads them must expect duplicates.
QOR_DEFINE_STRING(vn_remap_a, "a", "VARNOK/Controls/Remap", "A");
QOR_DEFINE_STRING(vn_remap_b, "b", "VARNOK/Controls/Remap", "B");
QOR_DEFINE_STRING(vn_remap_x, "x", "VARNOK/Controls/Remap", "X");
QOR_DEFINE_STRING(vn_remap_y, "y", "VARNOK/Controls/Remap", "Y");
QOR_DEFINE_STRING(vn_remap_lb, "lb", "VARNOK/Controls/Remap", "Left bumper");
QOR_DEFINE_STRING(vn_remap_rb, "rb", "VARNOK/Controls/Remap", "Right bumper");
QOR_DEFINE_STRING(vn_remap_lt, "lt", "VARNOK/Controls/Remap", "Left trigger");
QOR_DEFINE_STRING(vn_remap_rt, "rt", "VARNOK/Controls/Remap", "Right trigger");
QOR_DEFINE_STRING(vn_remap_ls, "ls", "VARNOK/Controls/Remap", "Left stick press");
QOR_DEFINE_STRING(vn_remap_rs, "rs", "VARNOK/Controls/Remap", "Right stick press");
QOR_DEFINE_STRING(vn_remap_back, "back", "VARNOK/Controls/Remap", "Back");
QOR_DEFINE_STRING(vn_remap_start, "start", "VARNOK/Controls/Remap", "Start");
QOR_DEFINE_STRING(vn_remap_up, "up", "VARNOK/Controls/Remap", "D-pad up");
QOR_DEFINE_STRING(vn_remap_down, "down", "VARNOK/Controls/Remap", "D-pad down");
QOR_DEFINE_STRING(vn_remap_left, "left", "VARNOK/Controls/Remap", "D-pad left");
QOR_DEFINE_STRING(vn_remap_right, "right", "VARNOK/Controls/Remap", "D-pad right");

QOR_DEFINE_BOOL(vn_look, true, "VARNOK/Controls",
                "Camera turning: true every frame (our look system), false 30 times a second as on "
                "the Xbox 360");
// The counterpart of vn_look: that one covers turning the camera, this one its movement with the
// soldier. They are separate switches.
QOR_DEFINE_BOOL(
    vn_look_motion, true, "VARNOK/Controls",
    "Walking on every frame: the first person view and gun move on between the game's 30 Hz ticks "
    "along the soldier's own movement (false: they step 30 times a second, as on the Xbox 360)");
QOR_DEFINE_DOUBLE(vn_mouse_sensitivity, 1.0, "VARNOK/Controls",
                  "Mouse sensitivity, 0.1 to 5 (times)");
// A percentage, unlike vn_mouse_sensitivity just above, which is a factor. A reader that combines
// them has to divide this one by 100.
QOR_DEFINE_DOUBLE(vn_mouse_zoom_sensitivity, 100.0, "VARNOK/Controls",
                  "Mouse speed while aiming down sights or through a scope, 25 to 200 (%): at 100 "
                  "a mouse movement moves the view the same distance on screen as without zoom");
QOR_DEFINE_BOOL(vn_mouse_invert_y, false, "VARNOK/Controls",
                "Mouse vertical inverted (Keyboard & mouse)");
QOR_DEFINE_BOOL(vn_mouse_toggle_aim, false, "VARNOK/Controls",
                "Aim with the mouse or keys: false Hold, true Toggle");
QOR_DEFINE_BOOL(
    vn_aim_assist_mouse, false, "VARNOK/Controls",
    "Not used: the mouse has no aim assist (it was the game's own, made for controllers)");

// Chooses only the way by which the mouse's aim reaches the game; vn_mouse_vehicle_aim decides
// whether the mouse aims there at all.
QOR_DEFINE_BOOL(vn_native_input, true, "VARNOK/Controls",
                "Mouse aim in vehicles is written into the game's own input for the tick (what the "
                "server gets), not given as a controller's stick (false: the stick, as in 0.3)");
QOR_DEFINE_BOOL(
    vn_mouse_vehicle_aim, true, "VARNOK/Controls",
    "The mouse turns vehicle guns and turrets (false: only the keys and a controller do)");
QOR_DEFINE_DOUBLE(vn_mouse_vehicle_sensitivity, 1.0, "VARNOK/Controls",
                  "Mouse speed in vehicles and their guns, 0.1 to 5 (times): the mouse's own, "
                  "apart from on foot");
QOR_DEFINE_BOOL(vn_mouse_invert_y_vehicle, false, "VARNOK/Controls",
                "Mouse vertical inverted in vehicles' guns and turrets (Keyboard & mouse)");
// Text and not a bool, because there are three choices: "same" follows the setting for walking,
// and the other two fix the direction whatever that setting is.
QOR_DEFINE_STRING(
    vn_mouse_vehicle_vertical, "same", "VARNOK/Controls",
    "Mouse vertical in vehicles' guns, turrets and views: same (as on foot), normal or inverted");
QOR_DEFINE_BOOL(vn_vehicle_free_look, true, "VARNOK/Controls",
                "In seats without a gun or turret (drivers, passengers) the mouse turns the view "
                "like on foot, one to one, and it stays where it is left (false: the mouse pushes "
                "the game's free look stick)");
QOR_DEFINE_BOOL(
    vn_plane_mouse_aim, true, "VARNOK/Controls",
    "In planes the mouse flies the plane (pitch and roll, springing back to the centre)");
// As a factor on those 50 counts, 2 would need about 25 counts for full stick and 0.5 about 100.
QOR_DEFINE_DOUBLE(
    vn_plane_mouse_sensitivity, 1.0, "VARNOK/Controls",
    "Mouse sensitivity in planes, 0.1 to 5 (times): 1 is full stick for about 50 counts");
QOR_DEFINE_BOOL(vn_mouse_invert_y_flight, false, "VARNOK/Controls",
                "Mouse vertical inverted in planes (false: mouse back climbs, as a flight stick)");

// 0 lies outside the range on purpose, as the mark for no override. The angle is across the
// picture: 90 degrees at 16:9 is about 58.7 from top to bottom, which is what a reader needs for
// another display shape.
QOR_DEFINE_DOUBLE(vn_fov, 0.0, "VARNOK",
                  "The camera's horizontal field of view at 16:9 in degrees (60 to 120); 0: the "
                  "game's own, 85.6");
// Here 0 means the game's own view in vehicles, not the value of vn_fov.
QOR_DEFINE_DOUBLE(vn_fov_vehicle, 0.0, "VARNOK",
                  "The camera's horizontal field of view in vehicles, at 16:9 in degrees (60 to "
                  "120); 0: the game's own");
QOR_DEFINE_BOOL(vn_scope_pip, false, "VARNOK",
                "Sniper scope (Settings > Enhancements, experimental): picture in picture, only "
                "the scope's lens zooms in and the world around it stays in view (Prismark D168)");
QOR_DEFINE_BOOL(
    vn_smg_sights, false, "VARNOK",
    "SMG zoom: the gun's own sights brought to the eye (Iron Sight) instead of the game's zoom in");
// Six numbers in one text, split by commas: three for the shift, then three for the turn. The
// default shifts x by -0.0725 and y by 0.0135 and turns nothing.
QOR_DEFINE_STRING(vn_smg_sight_us, "-0.0725,0.0135,0.0,0,0,0", "VARNOK",
                  "Iron Sight: the Thompson's move, x,y,z,yaw,pitch,roll");
// The same default as the Thompson's, but a flag of its own, so that either gun can be adjusted
// alone.
QOR_DEFINE_STRING(vn_smg_sight_jp, "-0.0725,0.0135,0.0,0,0,0", "VARNOK",
                  "Iron Sight: the Type 100's move, x,y,z,yaw,pitch,roll");
// On by default, but it concerns only aiming with vn_smg_sights, which is off by default.
QOR_DEFINE_BOOL(
    vn_smg_sights_no_crosshair, true, "VARNOK",
    "Iron Sight: no crosshair while aiming down an SMG's sights, as with the rifles and pistols");
QOR_DEFINE_BOOL(
    vn_flag_letters, true, "VARNOK",
    "Letters in the capture point flags (A, B, C... the same point has the same letter in every "
    "match): the row under the ticket bars, the markers in the world and the maps");
// DecideFree reads it at each pad read, so turning it off during a deploy screen hands the mouse
// back at the next read and drops queued presses and the target.
QOR_DEFINE_BOOL(vn_spawn_mouse, true, "VARNOK/Controls",
                "On the deploy screen the mouse is a free pointer: click a kit, the map and the "
                "buttons (false: the mouse pushes the right stick there, as before)");

QOR_DEFINE_BOOL(
    vn_debug_native_input, false, "VARNOK/Controls",
    "Log the local player's input concepts after each mapping where they changed (varnok.log)");
QOR_DEFINE_BOOL(
    vn_debug_vehicle_mouse, false, "VARNOK/Controls",
    "Log vehicle mouse aim to varnok.log (the seat's turning parts, the mouse's stick)");
// Gates three logs in spawn_mouse.cc: the capture points each time the pointer becomes free, each
// deploy command, and the map's icons, which stop after 60 lines until the pointer next changes
// hands.
QOR_DEFINE_BOOL(
    vn_debug_spawn_mouse, false, "VARNOK/Controls",
    "Log the deploy screen's commands, the capture points and the map's icons (varnok.log)");
