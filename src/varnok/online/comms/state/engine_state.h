// The chat engine's side of the chat state.
#pragma once

#include <string>
#include <vector>

#include "varnok/online/comms/state/chat_state.h"

namespace varnok::comms {

// The notice for a text that no relay takes.
inline constexpr char kChatNotAvailable[] = "Chat is not available on this server yet.";

struct OutgoingText {
  Channel channel;
  std::string text;
};

// The joined server's "host:port", or empty. Setting it forgets team and squad.
void SetJoinedAddress(std::string address);
std::string JoinedAddress();

bool InWorld();
bool PushToTalk();
std::vector<OutgoingText> TakeOutbox();

void AddLine(ChatLine line);
void ShowBroadcast(Broadcast broadcast);
void SetConnected(bool connected);
void SetTransmitting(bool transmitting);
void SetSpeaking(std::vector<std::string> names);
// Forgets all that belongs to a connection. The lines and the broadcast stay.
void ForgetConnection();

}  // namespace varnok::comms
