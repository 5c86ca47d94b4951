/*
 * Holds the chat state that the engine's thread shares with the rest of the program. Texts go out
 * through SendChat and TakeOutbox, and lines to show pass through AddLine and RecentChat. Strings
 * and lists are copied or swapped whole, so no caller keeps a reference into them.
 */
#include "varnok/online/comms/state/chat_state.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "qor/base/clock.h"
#include "qor/logging/log.h"
#include "varnok/online/comms/state/engine_state.h"
#include "varnok/online/comms/state/local_player.h"

namespace varnok::comms {
namespace {

constexpr size_t kMostLines = 60;
constexpr size_t kMostOutgoing = 8;
constexpr double kJustClosedSeconds = 0.4;

const qor::Clock::time_point kStart = qor::Clock::now();

// The mutex guards the fields from the joined address to the broadcast; those from the camera on
// are atomics and are used without it.
struct State {
  // Held only to copy in or out.
  std::mutex mutex;
  std::string joined;
  // Whether a text typed with no server joined was told of, since the joined address was set.
  bool offline_told = false;
  std::deque<ChatLine> lines;
  std::vector<OutgoingText> outbox;
  std::vector<std::string> speaking;
  Broadcast broadcast;

  // A reader may mix two frames' cameras, which nobody can hear.
  std::array<std::array<std::atomic<float>, 3>, 3> camera;
  std::atomic<bool> camera_known = false;
  std::atomic<bool> in_world = false;
  std::atomic<Allegiance> allegiance{};
  std::atomic<bool> push_to_talk = false;
  std::atomic<bool> typing = false;
  std::atomic<double> typing_closed_at = -10;
  std::atomic<bool> connected = false;
  std::atomic<bool> transmitting = false;
};

// Never destroyed: the engine's thread outlives `main`.
State& state() {
  static State& instance = *new State;
  return instance;
}

template <typename T>
T Read(T State::*member) {
  std::lock_guard lock(state().mutex);
  return state().*member;
}

// With no value given, this empties the member. The old value goes to the caller, so each text in
// the outbox is taken just once.
template <typename T>
T Exchange(T State::*member, T value = {}) {
  std::lock_guard lock(state().mutex);
  return std::exchange(state().*member, std::move(value));
}

constexpr std::array kCameraRows{&CameraPose::position, &CameraPose::first_axis,
                                 &CameraPose::third_axis};

}  // namespace

double Now() { return qor::SecondsSince(kStart); }

void NoteCamera(const CameraPose& camera) {
  for (size_t row = 0; row < kCameraRows.size(); ++row) {
    for (size_t i = 0; i < 3; ++i) {
      state().camera[row][i].store((camera.*kCameraRows[row])[i], std::memory_order_relaxed);
    }
  }
  // Stored last, with release, so that whoever sees it true finds a whole first pose and not one
  // half written.
  state().camera_known.store(true, std::memory_order_release);
}

std::optional<CameraPose> Camera() {
  // Nothing here sets this back to false, so the last camera stays known after a level ends;
  // Voice::Capture therefore asks InWorld as well.
  if (!state().camera_known) return std::nullopt;
  CameraPose camera;
  for (size_t row = 0; row < kCameraRows.size(); ++row) {
    std::ranges::copy(state().camera[row], (camera.*kCameraRows[row]).begin());
  }
  return camera;
}

void NoteInWorld(bool in_world) { state().in_world = in_world; }
bool InWorld() { return state().in_world; }

void ReadTeam(uint8_t* base, bool level_loaded) {
  if (!level_loaded && !InWorld()) return;
  const std::optional<Allegiance> read = ReadAllegiance(base);
  // The exchange returns the old value, so only a change is logged. A failed read keeps the last
  // team.
  if (!read || state().allegiance.exchange(*read) == *read) return;
  QOR_LOG_INFO("VN comms: team {}, squad {}", read->team,
               read->squad ? std::to_string(read->squad) : "none");
}

int Team() { return state().allegiance.load().team; }
int Squad() { return state().allegiance.load().squad; }

void SetJoinedAddress(std::string address) {
  {
    std::lock_guard lock(state().mutex);
    state().joined = std::move(address);
    state().offline_told = false;
  }
  state().allegiance = Allegiance{};
}

std::string JoinedAddress() { return Read(&State::joined); }

void SetConnected(bool connected) { state().connected = connected; }
bool Connected() { return state().connected; }

void AddLine(ChatLine line) {
  std::lock_guard lock(state().mutex);
  state().lines.push_back(std::move(line));
  if (state().lines.size() > kMostLines) state().lines.pop_front();
}

std::vector<ChatLine> RecentChat(size_t count) {
  std::lock_guard lock(state().mutex);
  const std::deque<ChatLine>& lines = state().lines;
  // Oldest first; a count above what is there gives all the lines.
  return {lines.end() - std::min(count, lines.size()), lines.end()};
}

void SendChat(Channel channel, std::string text) {
  bool already_told;
  {
    std::lock_guard lock(state().mutex);
    if (!state().joined.empty()) {
      // While eight texts wait for the engine, a further one is dropped.
      if (state().outbox.size() < kMostOutgoing)
        state().outbox.push_back({channel, std::move(text)});
      return;
    }
    // Set under the same lock as the check, so that two callers cannot both tell the player.
    // AddLine takes this mutex itself, so it must wait until the block has ended.
    already_told = std::exchange(state().offline_told, true);
  }
  // As in the training level: no relay would ever take the text. The player is told once, as for
  // a relay that has not welcomed the client.
  QOR_LOG_INFO("VN comms: no server to take a text");
  if (!already_told) AddLine({.time = Now(), .text = kChatOffline, .notice = true});
}

std::vector<OutgoingText> TakeOutbox() { return Exchange(&State::outbox); }

void ShowBroadcast(Broadcast broadcast) { Exchange(&State::broadcast, std::move(broadcast)); }

std::optional<Broadcast> CurrentBroadcast() {
  std::lock_guard lock(state().mutex);
  const Broadcast& broadcast = state().broadcast;
  // A start still to come hides the broadcast: one that starts at 100 and lasts 8 seconds shows
  // from 100 to 108. An empty text means that there is none.
  const double elapsed = Now() - broadcast.start;
  if (broadcast.text.empty() || elapsed < 0 || elapsed > broadcast.seconds) return std::nullopt;
  return broadcast;
}

void SetSpeaking(std::vector<std::string> names) { Exchange(&State::speaking, std::move(names)); }
std::vector<std::string> Speaking() { return Read(&State::speaking); }

void SetTransmitting(bool transmitting) { state().transmitting = transmitting; }
bool Transmitting() { return state().transmitting; }

void SetPushToTalk(bool held) { state().push_to_talk = held; }
bool PushToTalk() { return state().push_to_talk; }

void SetTyping(bool typing) {
  // The time first, or the pad read could find neither typing nor a recent closing.
  if (!typing && Typing()) state().typing_closed_at = Now();
  state().typing = typing;
}

bool Typing() { return state().typing; }

bool TypingOrJustClosed() {
  // Typing is read first, to match the order in SetTyping: once it reads false after a closing,
  // the time of that closing is already there.
  return Typing() || Now() - state().typing_closed_at < kJustClosedSeconds;
}

// The joined address, the lines and the broadcast stay. Texts not yet taken are thrown away, so
// that they do not go to the next relay.
void ForgetConnection() {
  SetConnected(false);
  SetTransmitting(false);
  state().allegiance = Allegiance{};
  SetSpeaking({});
  TakeOutbox();
}

}  // namespace varnok::comms
