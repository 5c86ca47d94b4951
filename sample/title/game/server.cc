/*
 * Runs the dedicated server: it sets up a socket and the time-outs, starts the first level and
 * then runs ticks for ever, sleeping a little whenever none is due. Each tick sends back the
 * datagrams that have come in and then looks at the deadline. That deadline serves two phases in
 * turn, a round and the wait after it, and `is_round_over` tells which one is running.
 */
#include "sample/title/game/server.h"

#include "sample/title/base/clock.h"
#include "sample/title/base/fixed_address.h"
#include "sample/title/base/kernel.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/game/timing.h"

namespace sample {

struct Datagram {
  uint16_t length = 0;
  uint8_t data[1500] = {};
};

struct GameSocket {
  kernel::Handle handle = 0;
  Gap<4, 176> gap;
  uint8_t mode = 0;
  // Of the receive that is always posted.
  kernel::Overlapped receive{};
  kernel::SocketAddress sender{};
  Datagram datagram;
};

// The seconds for which a player may stay silent.
struct NetworkHost {
  Gap<0, 556> gap;
  float loading_timeout = 0;
  float match_timeout = 0;
};

struct LevelName {
  const char* begin;
  const char* end;
  const char* storage_end;
};

struct Server {
  Gap<0, 30> gap;
  bool is_dedicated = true;
  bool is_round_over = false;
  // When the round ends or, once it has, when its level starts again.
  double deadline = 0;
  Text level;
  GameSocket socket;
  NetworkHost host;
};

extern "C" {
void OpenGameSocket(GameSocket* socket);
void SetUpNetworkHost(NetworkHost* host, const Server* server);
void ServerTick();
void EndRound();
void ChangeLevel(const LevelName* name);
}

CALL_RETURNING_TO(0x8232F1BC, RestartLevel, ChangeLevel);

namespace {

constexpr uint16_t kGamePort = 1003;
constexpr uint32_t kIdleMicroseconds = 2000;

Server server;

// For the 20 characters of the first level's name, `end` is 20 past the start and `storage_end`
// 21, past the closing null. The result points into `text`, which must outlive it.
LevelName NameOf(const Text& text) {
  return {text.c_str(), text.c_str() + text.length(), text.c_str() + text.length() + 1};
}

// The call may return before a datagram arrives, so the buffer, the sender and the receive state
// must stay in place until it completes. They do, as the socket is part of the global server.
void PostReceive(GameSocket& socket) {
  const kernel::SocketBuffer buffer{sizeof socket.datagram, &socket.datagram};
  NetDll_WSARecvFrom(socket.handle, &buffer, 1, nullptr, &socket.sender, &socket.receive);
}

void AnswerDatagrams(GameSocket& socket) {
  constexpr int kMostInOneTick = 64;
  // Each new receive may complete at once, so the limit keeps a steady stream of datagrams from
  // holding up the round.
  for (int i = 0; i < kMostInOneTick; ++i) {
    guest::Synchronize();
    if (socket.receive.error == kernel::SocketError::kIoPending) return;
    const uint32_t size = sizeof socket.datagram.length + socket.datagram.length;
    // A datagram states its own length. One that says 10 needs 12 bytes with the length itself,
    // and gets no answer if fewer arrived.
    if (socket.receive.error == kernel::SocketError::kNone && size <= socket.receive.transferred) {
      NetDll_sendto(socket.handle, &socket.datagram, size, &socket.sender);
    }
    PostReceive(socket);
  }
}

void ReportTicks() {
  const auto every = static_cast<uint32_t>(NumberOption("report_every", 0));
  if (every != 0 && TicksRun() % every == 0) Report("server ticks ", TicksRun());
}

}  // namespace

ROUTINE_AT(0x82609EB8, void, OpenGameSocket)(GameSocket* socket) {
  socket->handle = NetDll_socket(kernel::SocketType::kDatagram);
  const kernel::SocketAddress address{kernel::kAddressFamilyInternet, kGamePort, 0, {}};
  const bool is_bound = NetDll_bind(socket->handle, &address) == 0;
  Report("server socket mode ", Hex{socket->mode}, is_bound ? " listens" : " has no port");
  PostReceive(*socket);
}

ROUTINE_AT(0x823BD870, void, SetUpNetworkHost)(NetworkHost* host, const Server*) {
  host->loading_timeout = 600;
  host->match_timeout = 120;
}

ROUTINE_AT(0x823F7168, void, ChangeLevel)(const LevelName* name) {
  // Copied in full first, because on a restart `name` points into server.level itself.
  Text level;
  for (const char* each = name->begin; each != name->end; ++each) level.Append(*each);
  server.level = level;
  server.is_round_over = false;
  server.deadline = Seconds() + NumberOption("round_seconds", 900);
  Report("server level ", level.c_str());
}

ROUTINE_AT(0x82413900, void, EndRound)() {
  server.is_round_over = true;
  Report("server round over");
}

ROUTINE_AT(0x824123F0, void, ServerTick)() {
  AnswerDatagrams(server.socket);
  if (Seconds() < server.deadline) return;
  // The host may hold the restart back, so it is tried again and again.
  server.deadline = Seconds() + NumberOption("restart_seconds", 15);
  const LevelName name = NameOf(server.level);
  // The deadline is moved before this call, since a restart that reaches ChangeLevel replaces it
  // with that of the new round, by default 900 seconds away instead of 15.
  server.is_round_over ? RestartLevel(&name) : EndRound();
}

void RunServer() {
  OpenGameSocket(&server.socket);
  SetUpNetworkHost(&server.host, &server);
  Report("server time-outs ", server.host.loading_timeout, ' ', server.host.match_timeout);
  const Text first_level("Levels/Wake_island_s");
  const LevelName name = NameOf(first_level);
  ChangeLevel(&name);
  StartTicks();
  for (;;) {
    while (TakeDueTick()) {
      ServerTick();
      ReportTicks();
    }
    kernel::KeDelayExecutionThread(kIdleMicroseconds);
  }
}

}  // namespace sample
