// Brings a settings file up to this version. Each saves what it changes.
#pragma once

#include "varnok/settings/settings.h"

namespace varnok {

// Climbs from the file's "install_defaults" to the present one.
void MigrateOldSettings(Settings& settings);
// Only for a file that no setup and no earlier start has marked.
void WriteNewInstallDefaults(Settings& settings);
// Once for each file. It also sets the flags that it stores.
void MigrateInvert041(Settings& settings);
// The file's own antialiasing stays only when it is "off" or "fxaa"; anything else, or none, is
// "fxaa". In the store only: the next save writes it.
void SettleAntialiasingDefault(Settings& settings);

}  // namespace varnok
