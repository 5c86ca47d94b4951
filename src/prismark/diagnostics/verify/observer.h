// Checks, for a few frames, that the state which the tracker rebuilds from the game's calls is the
// state with which the plug-in's command processor meets each draw. Its only output is the log. See
// the `prismark_verify` flags.
#pragma once

#include <memory>

#include "prismark/capture/hooks.h"
#include "prismark/profile/profile.h"
#include "qor/system/graphics_system.h"

namespace prismark::observer {

// Null unless the flag `prismark_verify` is on and it can work. `graphics` may be null; once a
// verification has begun, the result must last as long as the command processor runs.
std::unique_ptr<StateObserver> Initialize(const Profile& profile,
                                          qor::system::IGraphicsSystem* graphics);

}  // namespace prismark::observer
