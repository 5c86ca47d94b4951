/*
 * Sorts incoming datagrams by prefix: pings and probes are echoed, knocks go to Admission, and the
 * rest goes to the sender's peer, which is made on first contact. The peers work on one Match,
 * where Expect leaves the tickets that their hellos claim. A peer reports by its fate whether it
 * should stay, and the Host alone erases it. Tick has to run regularly, since resending and the
 * dropping of silent peers happen only there.
 */
#include "varnok/online/hosting/host.h"

#include <algorithm>

#include "qor/base/text.h"
#include "varnok/online/hosting/flags.h"
#include "varnok/online/net/server_datagrams.h"

namespace varnok::hosting {
namespace {

using namespace std::chrono_literals;

constexpr auto kLongestSilence = 30s;
constexpr auto kTicketLife = 300s;
constexpr auto kPurgeInterval = 10s;
constexpr uint64_t kOnlineIdMark = uint64_t{0x0009} << 48;
// Anyone on the network can make a peer, so those without a ticket are bounded.
constexpr int kMostStrangers = 256;

bool IsStranger(const Peer& peer) { return !peer.player(); }

}  // namespace

// The pid, xuid and tunnel identifier are not set here. SetIdentity must come before players link,
// since the peers' answers carry them.
Host::Host(std::string match_name, uint32_t announced, const Endpoint& game_server,
           decltype(Match::send) send, Time now)
    : match_{.self = {.name = std::move(match_name), .xnaddr = XnAddr(announced)},
             .game_server = game_server,
             .send = std::move(send)},
      last_purge_(now) {}

void Host::SetIdentity(uint32_t uid, uint32_t pid) {
  match_.self.pid = pid;
  // The uid fills the low 32 bits under the mark: uid 5 gives 0x0009000000000005.
  match_.self.xuid = kOnlineIdMark | uid;
  match_.tunnel_ident = TunnelIdent(uid);
}

void Host::Datagram(Bytes bytes, const Endpoint& sender, Time now) {
  std::string_view text = qor::AsText(bytes);
  // A prefix that matches is taken off `text`, while `bytes` stays whole for the peer.
  if (qor::ConsumePrefix(text, kPing) || qor::ConsumePrefix(text, kProbe)) {
    // The cut bounds how much a sender can have echoed.
    AnswerPing(text.substr(0, kLongestEcho), sender);
  } else if (qor::ConsumePrefix(text, kKnock)) {
    const bool right = admission_.Knock(text, FLAGS_vn_gm_password.Get(), now);
    match_.send(sender, qor::AsBytes(right ? kKnockRight : kKnockWrong));
  } else {
    RouteToPeer(bytes, sender, now);
  }
}

void Host::AnswerPing(std::string_view echo, const Endpoint& sender) {
  match_.scratch.Clear();
  match_.scratch.Text(kPong);
  match_.scratch.Text(echo);
  match_.send(sender, match_.scratch.bytes());
}

void Host::RouteToPeer(Bytes bytes, const Endpoint& sender, Time now) {
  // The address alone tells peers apart, so a client that comes back from another port is a new
  // one.
  PeerPlace peer = std::ranges::find(peers_, sender, &Peer::address);
  if (peer == peers_.end()) {
    peer = Add(sender, now);
    peer->Note("new client");
  }
  Peer::Fate fate = peer->Receive(bytes, now);
  // A linked client has sent an INIT with another identifier. The same datagram goes to a fresh
  // peer, because it holds the INIT that needs an answer.
  if (fate == Peer::Fate::kRelink) {
    peer->Note("linking again with a new connection: its old session is dropped");
    peers_.erase(peer);
    peer = Add(sender, now);
    peer->Note("new client (rejoin)");
    fate = peer->Receive(bytes, now);
  }
  // One datagram with two different INITs asks the fresh peer to relink too; nothing can serve
  // that.
  if (fate != Peer::Fate::kKeep) peers_.erase(peer);
}

Host::PeerPlace Host::Add(const Endpoint& address, Time now) {
  // Peers are kept oldest first, so the stranger that has been here longest makes room. Peers with
  // a player are neither counted nor removed.
  if (std::ranges::count_if(peers_, IsStranger) >= kMostStrangers) {
    peers_.erase(std::ranges::find_if(peers_, IsStranger));
  }
  return peers_.emplace(peers_.end(), match_, address, now);
}

bool Host::LetIn(std::string_view name, Time now) {
  return admission_.LetIn(name, FLAGS_vn_gm_password.Get(), now);
}

// A ticket that is announced again takes the new player and starts its life anew.
void Host::Expect(std::string ticket, Participant player, Time now) {
  // Anyone could show an empty ticket.
  if (!ticket.empty()) match_.expected[std::move(ticket)] = {std::move(player), now};
}

void Host::Tick(Time now) {
  for (Peer& peer : peers_) peer.ResendUnacknowledged(now);
  peers_.remove_if([now](const Peer& peer) {
    const bool silent = now - peer.last_heard() > kLongestSilence;
    if (silent) peer.Note("silent for 30 s, dropped");
    return silent;
  });
  // A ticket stays usable until a purge finds it older than 300 s, so it can last some 10 s longer
  // than its life.
  if (now - last_purge_ <= kPurgeInterval) return;
  last_purge_ = now;
  std::erase_if(match_.expected,
                [now](const auto& entry) { return now - entry.second.expected_at > kTicketLife; });
}

void Host::DropAll() {
  peers_.clear();
  match_.expected.clear();
}

std::vector<std::string> Host::PlayerNames() const {
  std::vector<std::string> names;
  for (const Peer& peer : peers_) {
    // A joined peer has a player, since SendJoin runs only with one.
    if (peer.joined()) names.push_back(peer.player()->name);
  }
  return names;
}

}  // namespace varnok::hosting
