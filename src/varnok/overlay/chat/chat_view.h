#pragma once

#include "varnok/overlay/chat/chat_input.h"

namespace varnok {

// At the window's top left: the recent lines, the input line while it is open, and who is speaking.
void DrawChat(const ChatInput& input);

}  // namespace varnok
