// The state of text and voice chat, as the rest of the program feeds and reads it. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok::comms {

enum class Channel : uint8_t { kAll, kTeam, kSquad };
inline constexpr int kChannelCount = 3;

// Names and texts have passed the text filter.
struct ChatLine {
  double time = 0;
  Channel channel = Channel::kAll;
  std::string from;
  std::string text;
  bool own = false;
  // From this program, with no sender.
  bool notice = false;
};

struct Broadcast {
  enum class Kind : uint8_t { kMessage, kGameUpdate, kRestart };

  std::string text;
  Kind kind = Kind::kMessage;
  double start = 0;
  double seconds = 0;
};

using Vector3 = std::array<float, 3>;

struct CameraPose {
  Vector3 position{};
  // The first and third rows of the camera's matrix; the first points to the right.
  Vector3 first_axis{};
  Vector3 third_axis{};
};

// Seconds since the program's start; every time here is on this clock.
double Now();

// From the game.
void NoteCamera(const CameraPose& camera);
void NoteInWorld(bool in_world);
// Takes the local player's team and squad from guest memory, when they are there.
void ReadTeam(uint8_t* base, bool level_loaded);

// Empty until the game has drawn with one.
std::optional<CameraPose> Camera();
// 1 or 2; 0 while unknown.
int Team();
// 1 to 24; 0 for none.
int Squad();

// Whether the relay has welcomed this client.
bool Connected();
// The last lines, oldest first.
std::vector<ChatLine> RecentChat(size_t count);
// Empty unless one is showing now.
std::optional<Broadcast> CurrentBroadcast();
std::vector<std::string> Speaking();
bool Transmitting();

// From the overlay. A text is dropped while eight are waiting, and with a notice while no server
// is joined.
void SendChat(Channel channel, std::string text);
void SetPushToTalk(bool held);
void SetTyping(bool typing);

// Whether the chat's input line is open.
bool Typing();
// Also true for a moment after, so that the key which closed the line does not reach the game.
bool TypingOrJustClosed();

}  // namespace varnok::comms
