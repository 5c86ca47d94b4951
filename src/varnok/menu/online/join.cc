// The gates on every way into a match, and the hand-over of a join to the next run.
#include <thread>

#include "qor/base/environment.h"
#include "qor/logging/log.h"
#include "varnok/app/info/version.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/browser_state.h"
#include "varnok/menu/online/join_gates.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/saved_servers.h"
#include "varnok/online/comms/comms.h"
#include "varnok/online/private_match/private_match.h"
#include "varnok/update/version_order.h"
#include "varnok/web/pipeline_upload.h"

namespace varnok::menu {
namespace {

// How long the next run looks for the server that it was started again for.
constexpr double kHandOverSeconds = 25;
// Noted as the level played when a server gives no map; the join itself keeps the empty name.
constexpr std::string_view kDefaultMap = "Wake Island";

bool PasswordGate(GameMenu& menu, const ServerInfo& server) {
  JoinGates& gates = menu.State<JoinGates>();
  // The unlocked key must match both the gid and the address, so a password given for one server
  // does not open another.
  if (!server.locked || UnlockKey(server) == gates.unlocked_key) return true;
  // The popup outlives this call, so it gets a copy of the server, and nothing typed for an
  // earlier one remains.
  gates.password_server = server;
  gates.password.clear();
  gates.password_message.clear();
  menu.popups.password = true;
  return false;
}

bool ExperimentalWarned(GameMenu& menu, const ServerInfo& server) {
  // TickRejoinTick sets join_address before it joins, so a player already warned before the
  // restart is not asked again.
  if (!IsExperimentalTick(server.tick) || menu.join.join_address == server.address) return true;
  JoinGates& gates = menu.State<JoinGates>();
  gates.experimental_server = server;
  gates.experimental_at = ImGui::GetTime();
  menu.question_focus = 0;
  menu.popups.experimental = true;
  QOR_LOG_INFO("VN join: {} runs at an experimental {} Hz: warned before joining", server.name,
               ServerRate(server.tick));
  return false;
}

bool TickGate(GameMenu& menu, const ServerInfo& server) {
  const int rate = ServerRate(server.tick);
  // A differing rate is first changed in place; the question about a restart comes only when
  // SetTickRate refuses.
  if (rate == TickRate() || SetTickRate(rate)) return true;
  menu.State<JoinGates>().tick_server = server;
  menu.question_focus = 1;
  menu.popups.tick = true;
  QOR_LOG_INFO(
      "VN join: {} runs at {} Hz and this run at {}: the game must start again to join it (asked)",
      server.name, rate, TickRate());
  return false;
}

bool VersionGate(GameMenu& menu, const ServerInfo& server) {
  const std::string required = menu.server_list.required_version();
  // An empty version means that no requirement is known, and the join goes on.
  if (required.empty() || !update::IsNewerVersion(required, VnVersion())) return true;
  AskToUpdate(menu, required, server.name);
  return false;
}

bool Reservation(GameMenu& menu, const ServerInfo& server) {
  std::string required;
  switch (ServerList::Reserve(server.gid, &required)) {
    case ServerList::Reservation::kHeld:
      return true;
    case ServerList::Reservation::kOutdated:
      AskToUpdate(menu, required, server.name);
      return false;
    // Leaves the switch for the failure messages below, the only case that does.
    case ServerList::Reservation::kRefused:
      break;
  }
  QOR_LOG_WARN(
      "VN join: {} could not be reserved (no answer from the server list, or the server is gone)",
      server.name);
  menu.ShowNotice(
      "Could not join that server: the server list did not answer. Try again in a "
      "moment.");
  ShowJoinToast(menu, "COULD NOT JOIN: THE SERVER LIST DID NOT ANSWER");
  return false;
}

void HandToGame(GameMenu& menu, const ServerInfo& server) {
  JoinState& join = menu.join;
  join.reserved_at = ImGui::GetTime();
  menu.SetJoinedServerNight();
  join.name = server.name;
  join.map = server.map;
  join.address = server.address;
  join.joined_gid = server.gid;
  comms::NoteJoined(server.address);
  const DriverStage stage = menu.game->MenuDriverStage();
  // A stage before the main menu means that the game cannot take the join yet.
  join.waits_for_game = stage < kStageMainMenu;
  join.walk_failed = join.in_tutorial = join.tutorial_pending = false;
  // Cleared before the stage is looked at, since the last branch sets it anew.
  join.walk_target.clear();
  NotePlayedLevel(server.map.empty() ? kDefaultMap : std::string_view(server.map));
  menu.page = Page::kJoining;
  // Only at the main menu does the join start at once. At any other stage the server's name is
  // kept as the walk's target.
  if (stage == kStageMainMenu) {
    menu.game->StartAutoJoin(server.name);
  } else {
    join.walk_target = server.name;
  }
}

void StartTheGameFirst(GameMenu& menu) {
  if (!menu.launcher.mode || !menu.launcher.start_game) return;
  QOR_LOG_INFO(
      "VN launcher: a server picked on Home: the game starts, the join follows its sign in");
  StartGameFromLauncher(menu);
}

// Gives a copy, so callers do not depend on the list staying unchanged.
std::vector<ServerInfo> ListedServers(GameMenu& menu) { return *menu.server_list.servers(); }

// A server that direct connect reached is on no list: once a list has come without it, the
// registry is asked for it by its address, once, on a thread of its own.
struct RejoinLookup {
  std::atomic<bool> done = false;
  bool found = false;
  ServerInfo server;
};

std::shared_ptr<RejoinLookup> LookUpUnlisted(std::string_view address) {
  auto lookup = std::make_shared<RejoinLookup>();
  const std::optional<DirectTarget> target = ParseDirectText(address);
  if (!target) {
    // An address that cannot be read counts as looked up and not found, so it is not tried again.
    lookup->done = true;
    return lookup;
  }
  std::thread([lookup, target = *target] {
    lookup->found = ServerList::Find(target.host, target.port, lookup->server);
    // Set last: the other fields belong to the thread until done is true.
    lookup->done = true;
  }).detach();
  return lookup;
}

std::optional<ServerInfo> RejoinTarget(GameMenu& menu) {
  const std::string& address = menu.join.rejoin_address;
  for (const ServerInfo& server : ListedServers(menu)) {
    if (server.address == address) return server;
  }
  // Before the first list request a missing server means nothing, so the registry is not asked
  // yet.
  if (menu.server_list.list_requests() == 0) return std::nullopt;
  // Kept in the menu's state, so later ticks find the same lookup and do not start another.
  std::shared_ptr<RejoinLookup>& lookup = menu.State<std::shared_ptr<RejoinLookup>>();
  if (!lookup) lookup = LookUpUnlisted(address);
  // The order matters: done is tested before the fields that the thread writes. The address found
  // must also equal the one asked for.
  if (!lookup->done || !lookup->found || lookup->server.address != address) return std::nullopt;
  return lookup->server;
}

}  // namespace

std::string UnlockKey(const ServerInfo& server) { return server.gid + "@" + server.address; }

void ShowJoinToast(GameMenu& menu, std::string text) {
  BrowserState& browser = menu.State<BrowserState>();
  browser.toast = std::move(text);
  browser.toast_at = ImGui::GetTime();
}

void Join(GameMenu& menu, const ServerInfo& server) {
  // These two only ask the player. Either may stop the join, which then has to be called again.
  if (!PasswordGate(menu, server) || !ExperimentalWarned(menu, server)) return;
  // An unlock serves one attempt: joining the same locked server later asks for the password
  // again.
  menu.State<JoinGates>().unlocked_key.clear();
  if (!menu.own_backend.host.empty()) menu.own_backend.joined = true;
  // The reservation comes last because it asks the server list for a place, which would be wasted
  // if the rate or the version stopped the join.
  if (!TickGate(menu, server) || !VersionGate(menu, server) || !Reservation(menu, server)) return;
  HandToGame(menu, server);
  StartTheGameFirst(menu);
}

bool QuickJoin(GameMenu& menu) {
  const std::optional<ServerInfo> best = QuickJoinPick(ListedServers(menu), TickRate());
  // False means only that no server suited; true does not promise that the gates let the join
  // through.
  if (!best) return false;
  Join(menu, *best);
  return true;
}

void JoinOnOwnBackend(GameMenu& menu, std::string_view backend, const ServerInfo& server) {
  // In the launcher the backend can be switched on the spot. Otherwise the server is kept and the
  // player is asked about a restart.
  if (menu.launcher.mode) {
    menu.UseOwnBackend(std::string(backend));
    return Join(menu, server);
  }
  menu.State<JoinGates>().own_backend_server = server;
  menu.question_focus = 1;
  menu.popups.restart = true;
  QOR_LOG_INFO(
      "VN browser: {} is on its own backend at {}: the game must start again to join it "
      "(asked)",
      server.name, backend);
}

void TickRejoinTick(GameMenu& menu) {
  JoinState& join = menu.join;
  if (join.rejoin_address.empty()) return;
  const double now = ImGui::GetTime();
  // The time starts at the first tick that has an address: first seen at second 4, it runs out
  // after second 29.
  if (join.rejoin_until <= 0) join.rejoin_until = now + kHandOverSeconds;
  if (const std::optional<ServerInfo> server = RejoinTarget(menu)) {
    QOR_LOG_INFO("VN join: joining {} as asked before the restart ({} Hz)", server->name,
                 ServerRate(server->tick));
    // The exchange empties rejoin_address before the join, so the next tick does not join a second
    // time.
    join.join_address = std::exchange(join.rejoin_address, {});
    return Join(menu, *server);
  }
  if (now <= join.rejoin_until) return;
  join.rejoin_address.clear();
  menu.ShowNotice(
      "That server is not on the list any more. Open the server browser to see what is.");
}

void OwnBackendLeaveTick(GameMenu& menu) {
  OwnBackend& own = menu.own_backend;
  // The exchange clears the flag as it reads it, so one ended match causes one restart.
  if (!std::exchange(own.over, false)) return;
  QOR_LOG_INFO(
      "VN browser: the match on the backend at {} is over: starting again on the main "
      "servers",
      own.host);
  StopPrivateMatch();
  menu.Restart({{"VN_OWN_BACKEND"},
                {"VN_OWN_BACKEND_JOIN"},
                {"VN_ONLINE_HOST"},
                {"VN_JOIN_TICK"},
                {"VN_JOIN_ADDRESS"},
                {"VN_RESTARTED", "1"}});
}

}  // namespace varnok::menu
