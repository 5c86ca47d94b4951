// The application shell's flags.
#pragma once

#include "qor/cvar/flag.h"

// Lets other sources read the shell's flags, which flags.cc defines, without defining them a
// second time.
QOR_DECLARE_STRING(game_data_root);
QOR_DECLARE_STRING(user_data_root);
QOR_DECLARE_STRING(update_data_root);
QOR_DECLARE_STRING(cache_root);
QOR_DECLARE_STRING(metadata_root);
QOR_DECLARE_STRING(log_file);
QOR_DECLARE_STRING(log_level);
QOR_DECLARE_STRING(gpu_plugin);
