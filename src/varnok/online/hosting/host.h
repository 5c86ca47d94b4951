#pragma once

#include <list>
#include <string>
#include <vector>

#include "varnok/online/hosting/admission.h"
#include "varnok/online/hosting/peer.h"

namespace varnok::hosting {

// The match and its players: it answers pings and knocks, decides who is let in, and keeps one peer
// for each address that sends anything else. The hosting service's thread only.
class Host {
 public:
  // `announced` is the address that the players reach, on which `send` sends.
  Host(std::string match_name, uint32_t announced, const Endpoint& game_server,
       decltype(Match::send) send, Time now);
  Host(const Host&) = delete;

  // Takes the identity that a registration gave the server.
  void SetIdentity(uint32_t uid, uint32_t pid);

  void Datagram(Bytes bytes, const Endpoint& sender, Time now);
  bool LetIn(std::string_view name, Time now);
  // The hello that shows this ticket will be this player's.
  void Expect(std::string ticket, Participant player, Time now);
  // Resends, and forgets silent peers and tickets that nobody showed.
  void Tick(Time now);
  // Forgets all peers and tickets. Who has shown the password stays known.
  void DropAll();

  // Oldest first.
  std::list<Peer>& peers() { return peers_; }
  // Of the players who have joined.
  std::vector<std::string> PlayerNames() const;

 private:
  using PeerPlace = std::list<Peer>::iterator;

  void AnswerPing(std::string_view echo, const Endpoint& sender);
  void RouteToPeer(Bytes bytes, const Endpoint& sender, Time now);
  PeerPlace Add(const Endpoint& address, Time now);

  Match match_;
  Admission admission_;
  std::list<Peer> peers_;
  // Tickets that nobody shows are looked for now and then, not at every tick.
  Time last_purge_;
};

}  // namespace varnok::hosting
