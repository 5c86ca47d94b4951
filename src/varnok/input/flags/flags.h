// The settings of input, camera and HUD. None is limited when it is set: its readers clamp it.
#pragma once

#include "qor/cvar/flag.h"

// The controller.
QOR_DECLARE_DOUBLE(vn_camera_sensitivity);
QOR_DECLARE_DOUBLE(vn_vehicle_camera_sensitivity);
QOR_DECLARE_BOOL(vn_camera_modern);
QOR_DECLARE_DOUBLE(vn_deadzone);
QOR_DECLARE_BOOL(vn_invert_rs_x);
QOR_DECLARE_BOOL(vn_invert_rs_y);
QOR_DECLARE_BOOL(vn_invert_ls_x);
QOR_DECLARE_BOOL(vn_invert_ls_y);
QOR_DECLARE_BOOL(vn_toggle_aim);
QOR_DECLARE_BOOL(vn_vibration);
QOR_DECLARE_DOUBLE(vn_vibration_strength);
QOR_DECLARE_BOOL(vn_aim_assist);
QOR_DECLARE_DOUBLE(vn_aim_assist_strength);

// The button that each of its inputs presses.
QOR_DECLARE_STRING(vn_remap_a);
QOR_DECLARE_STRING(vn_remap_b);
QOR_DECLARE_STRING(vn_remap_x);
QOR_DECLARE_STRING(vn_remap_y);
QOR_DECLARE_STRING(vn_remap_lb);
QOR_DECLARE_STRING(vn_remap_rb);
QOR_DECLARE_STRING(vn_remap_lt);
QOR_DECLARE_STRING(vn_remap_rt);
QOR_DECLARE_STRING(vn_remap_ls);
QOR_DECLARE_STRING(vn_remap_rs);
QOR_DECLARE_STRING(vn_remap_back);
QOR_DECLARE_STRING(vn_remap_start);
QOR_DECLARE_STRING(vn_remap_up);
QOR_DECLARE_STRING(vn_remap_down);
QOR_DECLARE_STRING(vn_remap_left);
QOR_DECLARE_STRING(vn_remap_right);

// The mouse on foot.
QOR_DECLARE_BOOL(vn_look);
QOR_DECLARE_BOOL(vn_look_motion);
QOR_DECLARE_DOUBLE(vn_mouse_sensitivity);
QOR_DECLARE_DOUBLE(vn_mouse_zoom_sensitivity);
QOR_DECLARE_BOOL(vn_mouse_invert_y);
QOR_DECLARE_BOOL(vn_mouse_toggle_aim);
QOR_DECLARE_BOOL(vn_aim_assist_mouse);

// The mouse in a seat.
QOR_DECLARE_BOOL(vn_native_input);
QOR_DECLARE_BOOL(vn_mouse_vehicle_aim);
QOR_DECLARE_DOUBLE(vn_mouse_vehicle_sensitivity);
QOR_DECLARE_BOOL(vn_mouse_invert_y_vehicle);
QOR_DECLARE_STRING(vn_mouse_vehicle_vertical);
QOR_DECLARE_BOOL(vn_vehicle_free_look);
QOR_DECLARE_BOOL(vn_plane_mouse_aim);
QOR_DECLARE_DOUBLE(vn_plane_mouse_sensitivity);
QOR_DECLARE_BOOL(vn_mouse_invert_y_flight);

// The view and the HUD.
QOR_DECLARE_DOUBLE(vn_fov);
QOR_DECLARE_DOUBLE(vn_fov_vehicle);
QOR_DECLARE_BOOL(vn_scope_pip);
QOR_DECLARE_BOOL(vn_smg_sights);
QOR_DECLARE_STRING(vn_smg_sight_us);
QOR_DECLARE_STRING(vn_smg_sight_jp);
QOR_DECLARE_BOOL(vn_smg_sights_no_crosshair);
QOR_DECLARE_BOOL(vn_flag_letters);
QOR_DECLARE_BOOL(vn_spawn_mouse);

// Diagnostics.
QOR_DECLARE_BOOL(vn_debug_native_input);
QOR_DECLARE_BOOL(vn_debug_vehicle_mouse);
QOR_DECLARE_BOOL(vn_debug_spawn_mouse);
