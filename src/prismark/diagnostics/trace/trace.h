// Counts the game's Direct3D calls and, on request, logs whole frames call by call. It changes
// nothing. See the `prismark_trace` flags.
#pragma once

#include <memory>

#include "prismark/capture/hooks.h"
#include "prismark/profile/profile.h"

namespace prismark::trace {

// Null unless the flag `prismark_trace` is on.
std::unique_ptr<TraceListener> Initialize(const Profile& profile);

}  // namespace prismark::trace
