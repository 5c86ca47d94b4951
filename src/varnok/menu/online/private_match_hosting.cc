// Hosting the custom match: the checks before it starts, the run's own backend for a LAN match,
// and the frame's steps that follow a started match until the player is in it and back out.
#include <fmt/format.h>

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/private_match_state.h"
#include "varnok/online/net/endpoint.h"
#include "varnok/online/net/server_datagrams.h"

namespace varnok::menu {
namespace {

constexpr std::string_view kLocalBackend = "127.0.0.1";
constexpr double kStatusInterval = 0.5;

// Set by the restart that a LAN match asks for while the game runs.
constexpr char kLanAtStartVariable[] = "VN_HOST_LAN_AT_START";

// The restart's ask, read from the environment once for the menu rather than in every frame.
struct LanAtStart {
  bool read = false;
  bool asked = false;
};
constexpr int kLowestPort = 1024;
constexpr int kHighestPort = 65535;

// This run's backend as it stood, so that a refused LAN match leaves it so.
class BackendBefore {
 public:
  explicit BackendBefore(const GameMenu& menu)
      : own_(menu.own_backend.host),
        online_host_(qor::cvar::GetFlagByName("vn_online_host")),
        registry_(qor::cvar::GetFlagByName("vn_backend_registry")),
        environment_(qor::GetEnv("VN_ONLINE_HOST")) {}

  void PutBack(GameMenu& menu) const {
    qor::cvar::SetFlagByName("vn_online_host", online_host_);
    qor::cvar::SetFlagByName("vn_backend_registry", registry_);
    environment_ ? qor::SetEnv("VN_ONLINE_HOST", *environment_) : qor::UnsetEnv("VN_ONLINE_HOST");
    menu.own_backend.host = own_;
    menu.server_list.Refresh();
    QOR_LOG_INFO("VN private match: hosting refused; this run is back on the backend at {}",
                 online_host_);
  }

 private:
  std::string own_;
  std::string online_host_;
  std::string registry_;
  std::optional<std::string> environment_;
};

// The launcher holds the game back until the player starts it; without it the game starts at once.
bool GameRuns(const GameMenu& menu) { return !menu.launcher.mode || menu.launcher.game_started; }

// Hosting a LAN match once the game runs on another backend needs a fresh start. True when the
// page is done with this press.
bool RestartForLan(GameMenu& menu, PrivateMatchState& state) {
  if (!GameRuns(menu) || menu.own_backend.host == kLocalBackend) return false;
  QOR_LOG_INFO(
      "VN private match: a LAN match with the game already running: starting again to host it");
  SavePrivateMatchChoices(menu);
  if (!menu.Restart({{kLanAtStartVariable, "1"}, {"VN_RESTARTED", "1"}})) {
    state.message =
        "The game could not start again. Close it, start it again and host the LAN match first.";
  }
  return true;
}

// The reason not to host, if there is one.
std::optional<std::string> Refusal(GameMenu& menu, const PrivateMatchChoices& choices) {
  if (choices.password_on && choices.password.empty()) {
    return "Type the match's password, or switch Password off.";
  }
  if (!SetTickRate(choices.tick)) {
    return fmt::format("This run plays at {} Hz. To host at {} Hz, start the game again first.",
                       TickRate(), choices.tick);
  }
  if (choices.lan || !choices.upnp) {
    const int port = qor::LeadingInteger<int>(choices.port);
    if (port < kLowestPort || port > kHighestPort) {
      return "The port is a number from 1024 to 65535 (18300 is the usual one).";
    }
  }
  return std::nullopt;
}

void NoteStarted(PrivateMatchState& state, double now) {
  state.hosting = true;
  state.own_match = false;
  state.hosting_since = now;
  state.status_read_at = -100;
  state.status = {};
  QOR_LOG_INFO("VN private match: hosting ({})", PrivateMatchMapTitle(state.choices.map));
}

ServerInfo OwnServer(const GameMenu& menu, const PrivateMatchState& state) {
  const std::string_view player = menu.settings.View("player_name");
  return {.gid = state.status.gid,
          .name = player.empty() ? "Custom match" : std::string(player) + "'s match",
          .address = state.status.address,
          .map = std::string(PrivateMatchMapName(state.choices.map)),
          .max_players = 24,
          .tick = state.choices.tick};
}

void JoinOwnMatch(GameMenu& menu, PrivateMatchState& state) {
  const std::string& address = state.status.address;
  if (const std::optional<Endpoint> match = ParseAddress(address)) SetSelfHostedAddress(*match);
  const ServerInfo server = OwnServer(menu, state);
  const PrivateMatchChoices& choices = state.choices;
  if (choices.password_on && !choices.password.empty()) {
    KnockMatch(address, menu.settings.View("player_name"), choices.password);
  }
  state.own_match = true;
  menu.join.join_address = address;
  QOR_LOG_INFO("VN private match: registered as game {}; joining it", state.status.gid);
  Join(menu, server);
}

}  // namespace

void HostPrivateMatch(GameMenu& menu) {
  PrivateMatchState& state = menu.State<PrivateMatchState>();
  const PrivateMatchChoices& choices = state.choices;
  std::optional<BackendBefore> before;
  if (choices.lan) {
    if (RestartForLan(menu, state)) return;
    before.emplace(menu);
    menu.UseOwnBackend(std::string(kLocalBackend));
  }
  std::string error;
  if (const std::optional<std::string> refusal = Refusal(menu, choices)) {
    error = *refusal;
  } else {
    SavePrivateMatchChoices(menu);
    state.message.clear();
    const PrivateMatchOptions options =
        PrivateMatchOptionsOf(choices, menu.settings.View("player_name"));
    if (StartPrivateMatch(options, &error)) return NoteStarted(state, ImGui::GetTime());
  }
  state.message = error;
  if (before) before->PutBack(menu);
}

void PrivateMatchTick(GameMenu& menu) {
  PrivateMatchState& state = menu.State<PrivateMatchState>();
  if (!state.hosting) return;
  const double now = ImGui::GetTime();
  if (now - state.status_read_at > kStatusInterval) {
    state.status_read_at = now;
    state.status = ReadPrivateMatchStatus();
  }
  if (state.own_match) {
    if (menu.page != Page::kMainMenu || menu.game->MenuDriverStage() != kStageMainMenu) return;
    QOR_LOG_INFO("VN private match: the player is back on the main menu: the match ends");
    StopPrivateMatch();
    state.hosting = state.own_match = false;
  } else if (state.status.state == "registered" && !state.status.gid.empty()) {
    JoinOwnMatch(menu, state);
  }
}

void HostLanAtStartTick(GameMenu& menu) {
  LanAtStart& lan = menu.State<LanAtStart>();
  if (!lan.read) {
    const std::optional<std::string> asked = qor::GetNonEmptyEnv(kLanAtStartVariable);
    lan.asked = asked && asked->starts_with('1');
    lan.read = true;
  }
  if (!lan.asked || menu.page != Page::kLauncherHome) return;
  lan.asked = false;
  qor::UnsetEnv(kLanAtStartVariable);
  const bool started = GameRuns(menu);
  QOR_LOG_INFO(
      "VN private match: the LAN match asked for before the restart is hosted now (the game {})",
      started ? "runs already" : "has not started");
  OpenPrivateMatch(menu);
  PrivateMatchState& state = menu.State<PrivateMatchState>();
  state.focus = kRowHost;
  if (!started) {
    HostPrivateMatch(menu);
  } else {
    state.message =
        "The LAN match could not be started. Close the game, start it again and host it first.";
  }
}

bool HostsPrivateMatch(GameMenu& menu) { return menu.State<PrivateMatchState>().hosting; }

}  // namespace varnok::menu
