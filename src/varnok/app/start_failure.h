#pragma once

#include "qor/app/self_quit.h"

namespace varnok {

// Tells the player why the game did not start or stopped at once, and offers to open the log's
// folder. Waits for the answer, unless there is no display or the window was to stay hidden.
void ShowStartFailure(const qor::SelfQuit& quit);

}  // namespace varnok
