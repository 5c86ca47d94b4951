/*
 * Defines the application shell's flags for folders, log and GPU plug-in, which are settled at
 * start because the shell reads them while it sets itself up.
 */
#include "qor/app/flags.h"

#include "qor/logging/log_output.h"

namespace {

const qor::cvar::FlagOptions kAtStart{.lifecycle = qor::cvar::Lifecycle::kInitOnly};

}  // namespace

QOR_DEFINE_STRING(game_data_root, "", "Paths", "The folder that holds default.xex", kAtStart);
QOR_DEFINE_STRING(user_data_root, "", "Paths", "The folder of the settings and the log", kAtStart);
QOR_DEFINE_STRING(update_data_root, "", "Paths", "The folder of the game's title update", kAtStart);
QOR_DEFINE_STRING(cache_root, "", "Paths", "The folder of extracted art and shaders", kAtStart);
QOR_DEFINE_STRING(metadata_root, "", "Paths", "The folder of the title's metadata", kAtStart);
QOR_DEFINE_STRING(log_file, "", "Log", "The file that the log is written to", kAtStart);
// Spells out its options instead of using kAtStart because it needs a validator too, which accepts
// the names that ParseLogLevel knows.
QOR_DEFINE_STRING(log_level, "info", "Log", "trace, debug, info, warning, error, critical or off",
                  {.lifecycle = qor::cvar::Lifecycle::kInitOnly,
                   .validator = [](auto name) { return qor::ParseLogLevel(name).has_value(); }});
QOR_DEFINE_STRING(gpu_plugin, "", "GPU", "The name of the GPU plug-in to load", kAtStart);
