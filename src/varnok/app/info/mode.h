// How this process runs. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "qor/cvar/flag.h"

QOR_DECLARE_BOOL(server);

namespace varnok {

// Whether the variable VN_AB_OFF holds the feature's name, which switches it off for a comparison.
// It reads the environment, so a frequent caller keeps the answer.
bool AbOff(std::string_view feature);
// Whether the environment variable begins with "1".
bool EnvSwitchOn(const std::string& variable);

}  // namespace varnok
