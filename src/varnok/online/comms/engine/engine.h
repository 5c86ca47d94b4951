#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "varnok/online/comms/engine/datagrams.h"
#include "varnok/online/comms/engine/voice.h"
#include "varnok/online/comms/state/engine_state.h"
#include "varnok/online/net/socket.h"

namespace varnok::comms {

// What the engine asks of the rest of the program.
struct Surroundings {
  std::function<bool()> in_match;
  std::function<std::string()> player_name;
  // In percent.
  std::function<double()> master_volume;
  std::function<bool(std::string_view name)> name_allowed;
  std::function<std::string(std::string_view text)> censor;
};

// The client of the joined server's chat relay. It follows the chat state's joined address, and
// shares all that it learns through that state. One thread steps it, every 5 ms.
class Engine {
 public:
  explicit Engine(Surroundings surroundings);
  Engine(const Engine&) = delete;

  void Step();

 private:
  static constexpr double kLongAgo = -1000;

  // All that ends when the client leaves a relay.
  struct Connection {
    std::string address;
    Endpoint relay;
    UdpSocket socket;
    // Empty until the relay's welcome.
    std::optional<PlayerId> own_id;
    int hellos = 0;
    double last_hello = kLongAgo;
    double last_state = kLongAgo;
    // Whether the player was told that a text was dropped for want of a welcome: once a
    // connection, however often the relay has forgotten the client since.
    bool not_available_told = false;
    // The chat sequence and sending time of each text that the relay has not sent back yet,
    // oldest first.
    std::deque<std::pair<uint16_t, double>> unechoed_texts;
    // Whether the player has been told of a text that did not come back, since the relay last
    // sent anything.
    bool silence_told = false;
    std::map<PlayerId, std::string> roster;
    // Sender and sequence of the last lines, since each comes twice.
    std::deque<uint32_t> seen_lines;
    uint16_t last_broadcast = 0;
    double last_broadcast_at = kLongAgo;
  };

  bool Connect(const std::string& address);
  void Leave(const char* reason);
  void Send(const Datagram& datagram) const;
  void SayHello();
  void ReportState();
  void Receive();
  void NoteHeard();
  void WatchEcho();
  void NoteEchoed(uint16_t sequence);
  void SendText(const OutgoingText& outgoing);
  void NoteTextNotSent();
  std::string ShownName(std::string_view name) const;

  void On(const Welcome& welcome);
  void On(const RelayedLine& line);
  void On(const Roster& roster);
  void On(const RelayedVoice& voice);
  void On(const Refusal& refusal);
  void On(const RelayedBroadcast& broadcast);

  const Surroundings surroundings_;
  // Of the step that is under way.
  double now_ = 0;
  std::optional<Connection> connection_;
  double last_resolve_warning_ = kLongAgo;
  uint16_t chat_sequence_ = 1;
  Voice voice_;
};

}  // namespace varnok::comms
