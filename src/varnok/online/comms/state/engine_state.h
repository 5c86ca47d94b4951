// The chat engine's side of the chat state.
#pragma once

#include <string>
#include <vector>

#include "varnok/online/comms/state/chat_state.h"

namespace varnok::comms {

// The notices for a text that is not shown since nothing carries it: with no welcome from the
// server's relay, with no server at all, and when a welcomed relay has not sent it back.
inline constexpr char kChatNotAvailable[] = "Chat is not available on this server yet.";
inline constexpr char kChatOffline[] =
    "Your message was not sent: chat works only in online matches.";
inline constexpr char kTextNotEchoed[] =
    "The server's chat did not answer: your message may not have reached anyone.";

struct OutgoingText {
  Channel channel;
  std::string text;
};

// The joined server's "host:port", or empty. Setting it forgets team and squad, and gives the
// notice for a text with no server joined again.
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
