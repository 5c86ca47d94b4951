#pragma once

#include <cstdint>
#include <string_view>

#include "qor/ppc/context.h"

namespace varnok {

// Hands one of the menu driver's calls to the game, on the calling guest thread. The context is the
// same afterwards.
void RunMenuCall(PPCContext& ctx, uint8_t* base, std::string_view call);

}  // namespace varnok
