// The menu's own flags.
#pragma once

#include "qor/cvar/flag.h"

// Declares the flags that flags.cc defines, so that other code reads them as FLAGS_ variables
// instead of by name.
QOR_DECLARE_BOOL(vn_launcher);
QOR_DECLARE_STRING(vn_button_prompts);
QOR_DECLARE_STRING(vn_player_name);
QOR_DECLARE_DOUBLE(vn_render_scale);
QOR_DECLARE_BOOL(vn_wheel_bindable);
QOR_DECLARE_STRING(vn_temporal);
QOR_DECLARE_STRING(vn_temporal_mode);
QOR_DECLARE_STRING(vn_post_aa);
QOR_DECLARE_STRING(vn_upscaler_mode);
QOR_DECLARE_BOOL(vn_dev_no_auto_join);
