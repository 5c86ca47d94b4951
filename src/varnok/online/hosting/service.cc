/*
 * Keeps one match registered and passes traffic between its players and the game server, all in a
 * single loop. Run repeats Attempt, which connects to the registry, binds the players' port,
 * registers and then calls Pass until the link is lost or a stop is requested. Each Pass waits in
 * one poll, then handles the game servers' datagrams, registry lines and players' datagrams in
 * that order, and last the timed work. WaitForTraffic and RelayFromServer share waits_ and depend
 * on its order. What happens on the way is collected in status_, which goes to the status file.
 */
#include "varnok/online/hosting/service.h"

#include <poll.h>

#include <algorithm>
#include <thread>

#include "qor/base/text.h"
#include "varnok/app/info/version.h"
#include "varnok/online/hosting/flags.h"
#include "varnok/online/hosting/host.h"
#include "varnok/online/hosting/registry_link.h"
#include "varnok/online/hosting/status_file.h"

namespace varnok::hosting {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kGameServerPort = 1003;
constexpr auto kRetryPause = 5s;
constexpr auto kRefusedPause = 30s;
constexpr auto kReconnectPause = 2s;
constexpr auto kAnswerLimit = 15s;
// Bounds both the poll and each slice of a pause, so a stop request is noticed soon. It is shorter
// than kTickInterval, so ticks stay close to their time without traffic.
constexpr auto kLongestWait = 50ms;
constexpr auto kTickInterval = 100ms;
constexpr auto kStatusInterval = 5s;
// So that one busy socket cannot starve the others.
constexpr int kMostReceivesAtOnce = 256;
constexpr size_t kLongestRegion = 16;
constexpr size_t kLongestDescription = 180;
constexpr size_t kMostNames = 64;

template <typename T>
T NumberField(std::string_view line, std::string_view name) {
  // Reads 64 bits whatever T is, so that one parse serves both the 32-bit pid and the 64-bit xuid.
  return static_cast<T>(qor::LeadingInteger<uint64_t>(JsonField(line, name)));
}

std::string FirstMap(const GameInfo& game) {
  if (!game.map.empty()) return game.map;
  return game.rotation.empty() ? "Wake Island" : game.rotation.front();
}

std::string Description() {
  const std::string text = FLAGS_vn_gm_description.Get();
  // The limit holds for the flag's text alone; the "[locked] " in front comes on top of it.
  return fmt::format("{}{}", FLAGS_vn_gm_password.Is("") ? "" : "[locked] ",
                     qor::CutUtf8(text, kLongestDescription));
}

class Service {
 public:
  Service(const Endpoint& listen, const std::function<GameInfo()>& describe_game,
          std::stop_token stop)
      : listen_(listen), describe_game_(describe_game), stop_(std::move(stop)) {}

  void Run() {
    while (!stop_.stop_requested()) {
      const std::chrono::seconds pause = Attempt();
      // Both go before the pause, so that the port is not held while no match is served.
      socket_.reset();
      link_.reset();
      const Time until = qor::Clock::now() + pause;
      while (qor::Clock::now() < until && !stop_.stop_requested())
        std::this_thread::sleep_for(kLongestWait);
    }
  }

 private:
  // One connection to the registry, from beginning to end. Gives the pause before the next.
  std::chrono::seconds Attempt() {
    link_ = Link::Connect(backend_, stop_);
    if (!link_) {
      Publish("no backend", backend_);
      QOR_LOG_WARN("VN GM host: backend {} not reachable, retrying", backend_);
      return kRetryPause;
    }
    socket_ = UdpSocket::Bind(listen_);
    if (!socket_) {
      Publish("port in use", FormatAddress(listen_));
      QOR_LOG_ERROR("VN GM host: cannot listen on {} (another server there?)", status_.why);
      return kRetryPause;
    }

    const GameInfo game = describe_game_();
    // A failed send and a missing answer need no branches of their own: neither yields "refused"
    // or "registered", so both end in the retry below.
    const std::string answer = link_->Send(Registration(game))
                                   ? link_->ReadLine(DeadlineIn(kAnswerLimit)).value_or("")
                                   : "";
    const std::string op = JsonField(answer, "op");
    if (op == "refused") {
      Publish("refused", JsonField(answer, "why"));
      QOR_LOG_WARN("VN GM host: the backend refused the server: {}", status_.why);
      return kRefusedPause;
    }
    if (op != "registered") {
      QOR_LOG_WARN("VN GM host: the backend did not answer the registration, retrying");
      return kRetryPause;
    }

    OnRegistered(answer, FirstMap(game));
    while (!stop_.stop_requested() && Pass()) continue;
    // The host outlives the attempt, so its peers must be dropped by hand. This runs while socket_
    // still exists, because the host's send callback dereferences it; Run resets it only
    // afterwards.
    host_.DropAll();
    Publish("reconnecting", status_.why);
    return kReconnectPause;
  }

  void Publish(const char* state, std::string why) {
    status_.state = state;
    status_.why = std::move(why);
    WriteStatus(status_);
  }

  JsonLine Registration(const GameInfo& game) const {
    JsonLine line;
    line.Text("op", "register")
        .Text("name", name_)
        .Number("port", listen_.port)
        .Text("map", FirstMap(game))
        .Number("max_players", FLAGS_vn_gm_max_players.Get())
        .Text("mode", "classic")
        .Text("version", VnVersion())
        .Text("region", qor::CutUtf8(FLAGS_vn_gm_region.Get(), kLongestRegion))
        .Number("tick", game.tick_rate)
        .Text("description", Description())
        .Texts("maps", game.rotation)
        .Bool("listed", status_.listed);
    // Sent only when the service listens on one particular address, since kAnyAddress names no
    // place a player could connect to.
    if (listen_.address != kAnyAddress) {
      line.Raw("address", fmt::format("[\"{}\", {}]", FormatIpv4(listen_.address), listen_.port));
    }
    return line;
  }

  void OnRegistered(std::string_view answer, std::string map) {
    host_.SetIdentity(NumberField<uint32_t>(answer, "uid"), NumberField<uint32_t>(answer, "pid"));
    status_.gid = JsonField(answer, "gid");
    status_.address = JsonField(answer, "address");
    // An answer without this field counts as listed.
    status_.listed = JsonField(answer, "listed") != "false";
    status_.reachable = "null";
    status_.map = std::move(map);
    // Both clocks start here, so the first tick is due after 100 ms and the first status after 5
    // s.
    last_tick_ = last_status_ = qor::Clock::now();
    Publish("registered", "");
    Note("listening on {} for game server {}; registered with the backend as game {}{}",
         FormatAddress(listen_), FormatAddress(game_server_), status_.gid,
         status_.listed ? "" : " (not listed: Direct connect only)");
  }

  // False when the link is lost.
  bool Pass() {
    // Lines may have come in one read with the registration's answer.
    HandleLines();
    // Has to follow HandleLines: poll reports bytes still in the socket, not lines that already
    // lie in the link's buffer, and those would sit there until more arrived.
    WaitForTraffic();
    const Time now = qor::Clock::now();
    // First, while the peers are still those that were waited for.
    RelayFromServer();
    // Before the players: a ticket must be known when the hello that follows it is read.
    if (waits_[kLinkWait].revents) {
      // Any event counts, not just POLLIN, so a hang-up or error that poll reports also leads to a
      // read here.
      if (!link_->Fill()) {
        Note("backend link lost");
        return false;
      }
      HandleLines();
    }
    if (waits_[kPlayersWait].revents) {
      Drain(*socket_, [&](const UdpSocket::Received& datagram) {
        host_.Datagram(datagram.bytes, datagram.from, now);
      });
    }
    if (now - last_tick_ >= kTickInterval) {
      last_tick_ = now;
      host_.Tick(now);
    }
    if (now - last_status_ < kStatusInterval) return true;
    last_status_ = now;
    // A status that cannot be sent ends the attempt just as a failed read does.
    return SendStatus();
  }

  void WaitForTraffic() {
    // Built anew for each pass, because peers come and go and a peer has no server socket before
    // its first game packet.
    waits_.assign({{link_->fd(), POLLIN}, {socket_->fd(), POLLIN}});
    for (const Peer& peer : host_.peers()) {
      if (peer.server_socket()) waits_.push_back({peer.server_socket()->fd(), POLLIN});
    }
    poll(waits_.data(), waits_.size(), kLongestWait.count());
  }

  void RelayFromServer() {
    auto wait = waits_.begin() + kFirstPeerWait;
    for (Peer& peer : host_.peers()) {
      // The iterator moves only for peers with a server socket, just as WaitForTraffic adds
      // entries only for them. If the first and third of three peers have one, their entries are
      // waits_[2] and waits_[3], and the second peer uses up none. Adding or removing peers
      // between the two loops would pair sockets with the wrong entries.
      if (!peer.server_socket() || !(wait++)->revents) continue;
      Drain(*peer.server_socket(), [&](const UdpSocket::Received& datagram) {
        // Datagrams from other senders are read and discarded, and still count towards the limit
        // in Drain.
        if (datagram.from == game_server_) peer.FromServer(datagram.bytes);
      });
    }
  }

  // All sockets are read into the one buffer_, so the handler must be done with a datagram before
  // the next Receive. What is left after 256 datagrams stays queued in the socket, and the next
  // poll reports it again.
  void Drain(const UdpSocket& socket, auto handle) {
    for (int count = 0; count < kMostReceivesAtOnce; ++count) {
      const std::optional<UdpSocket::Received> datagram = socket.Receive(buffer_);
      if (!datagram) break;
      handle(*datagram);
    }
  }

  void HandleLines() {
    while (const std::optional<std::string> line = link_->TakeLine()) {
      const std::string op = JsonField(*line, "op");
      if (op == "reachable") OnReachable(*line);
      if (op == "join") OnJoin(*line);
    }
  }

  void OnReachable(std::string_view line) {
    const std::string ok = JsonField(line, "ok");
    // WriteStatus puts this text into the file as raw JSON, so anything but the two known words
    // becomes null.
    status_.reachable = ok == "true" || ok == "false" ? ok : "null";
    WriteStatus(status_);
    const char* verdict = ok == "true"    ? "players can reach this server"
                          : ok == "false" ? "players cannot reach this server"
                                          : "this server answers on the backend's own machine";
    Note("backend: {} at {}", verdict, JsonField(line, "address"));
  }

  void OnJoin(std::string_view line) {
    const Time now = qor::Clock::now();
    const std::string name = JsonField(line, "name");
    // Asked before Expect, so the ticket of a player who is not let in is not added to those a
    // hello may show.
    if (!host_.LetIn(name, now))
      return Note("backend: {} joins, but showed no password: not let in", name);
    host_.Expect(JsonField(line, "ticket"),
                 {NumberField<uint32_t>(line, "pid"), name, NumberField<uint64_t>(line, "xuid"),
                  DecodeXnAddr(JsonField(line, "xnaddr"))},
                 now);
    Note("backend: {} joins (PID {})", name, JsonField(line, "pid"));
  }

  bool SendStatus() {
    const GameInfo game = describe_game_();
    // An empty map means unknown, so the last known title stays and goes out again.
    if (!game.map.empty() && game.map != status_.map) {
      status_.map = game.map;
      Note("map now {}", game.map);
    }
    std::vector<std::string> names = host_.PlayerNames();
    // Counted before the list is cut: with 70 players the registry is told 70 but gets 64 names.
    status_.players = names.size();
    names.resize(std::min(names.size(), kMostNames));
    const bool sent = link_->Send(JsonLine()
                                      .Text("op", "status")
                                      .Number("players", status_.players)
                                      .Text("map", status_.map)
                                      .Text("next_map", game.next_map)
                                      .Texts("names", names));
    if (!sent) Note("backend link lost (status)");
    WriteStatus(status_);
    return sent;
  }

  // Places in `waits_`.
  enum { kLinkWait, kPlayersWait, kFirstPeerWait };

  const Endpoint listen_;
  const std::function<GameInfo()>& describe_game_;
  const std::stop_token stop_;
  const std::string backend_ = FLAGS_vn_gm_backend.Get();
  const std::string name_ = FLAGS_vn_gm_name.Get();
  // HostPortOf moves the port out of the range below 1024, so 1003 becomes 31003.
  const Endpoint game_server_{LoopbackAddress().value_or(kLocalHost), HostPortOf(kGameServerPort)};

  std::optional<Link> link_;
  std::optional<UdpSocket> socket_;
  // Uses name_, listen_ and game_server_, so it must be declared after them. The callback holds
  // this, so a Service must stay where it was built.
  Host host_{name_, listen_.address, game_server_,
             [this](const Endpoint& player, Bytes datagram) { socket_->Send(player, datagram); },
             qor::Clock::now()};
  Status status_{.listed = FLAGS_vn_gm_listed.Get()};
  Time last_tick_;
  Time last_status_;
  std::vector<pollfd> waits_;
  // Larger than the largest UDP payload over IPv4, so no datagram is cut short.
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(65536);
};

}  // namespace

void Serve(const std::function<GameInfo()>& describe_game, std::stop_token stop) {
  const std::string text = FLAGS_vn_gm_listen.Get();
  const std::optional<Endpoint> listen = ParseAddress(text);
  // An unreadable address ends the service at once instead of being retried, as the flag is read
  // only here.
  if (!listen) {
    QOR_LOG_ERROR("VN GM host: vn_gm_listen {} is not an address", text);
    return;
  }
  Service(*listen, describe_game, std::move(stop)).Run();
}

}  // namespace varnok::hosting
