// The game's own aim assist, kept off the mouse and scaled for controllers. Guest threads.
#pragma once

#include <cstdint>

#include "qor/ppc/func.h"

namespace varnok {

// The whole hook of the assist routine: runs `body` once.
void AssistAim(PPCContext& ctx, uint8_t* base, PPCFunc* body);

}  // namespace varnok
