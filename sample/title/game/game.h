#pragma once

namespace sample {

// The title's main loop. The title ends when it returns.
void RunGame();

}  // namespace sample
