// Text and voice chat through the relay of the joined server. What the rest of the program reads of
// it is in state/chat_state.h.
#pragma once

#include <string>

namespace varnok::comms {

// Tells the chat which server ("ip:port") the player is joining, or with "" none. The first starts
// its thread, which then lasts as long as the process; a dedicated server never starts it.
void NoteJoined(std::string address);

}  // namespace varnok::comms
