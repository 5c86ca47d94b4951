// The menu's making, and what it hands from one run of the program to the next.
#include "varnok/menu/core/game_menu.h"

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/app/display/display_mode.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/version.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/kit/images.h"
#include "varnok/kit/list_shot/list_shot.h"
#include "varnok/online/registry/registry_request.h"
#include "varnok/settings/migrations.h"
#include "varnok/settings/startup.h"
#include "varnok/update/restart.h"

namespace varnok::menu {
namespace {

constexpr std::chrono::seconds kFreshListTime(12);

// Removes the variable, so that a later restart does not inherit it.
std::optional<std::string> TakeEnv(const std::string& name) {
  // An empty variable counts as absent, yet is removed all the same.
  std::optional<std::string> value = qor::GetNonEmptyEnv(name);
  qor::UnsetEnv(name);
  return value;
}

void Apply(const GameMenu::HandOver& variable) {
  variable.value ? qor::SetEnv(variable.name, *variable.value) : qor::UnsetEnv(variable.name);
}

}  // namespace

// The order matters: the settings are loaded first because nearly every later step reads them, and
// the menu is connected last, so that callers from outside never reach one that is half made.
GameMenu::GameMenu(qor::ui::ImGuiDrawer* drawer, std::filesystem::path settings_file,
                   Shell callbacks, std::unique_ptr<GameLink> link)
    : ImGuiDialog(drawer),
      shell(std::move(callbacks)),
      game(std::move(link)),
      settings(std::move(settings_file)) {
  LoadSettings();
  VnListShotSetDir(ExtractedDir());
  kit::SetMenuArtDir(ExtractedDir() / "menu");

  // The map holds copies, so changing a setting later leaves the value this run started with.
  for (std::string_view key : kStartKeys) start_values.emplace(key, settings.View(key));
  NoteStartValues();
  StartFrameCapRead();
  ApplyFrameRate();
  TakeRestartHandOver();

  // An unfinished setup raises no news. `LoadSettings` may just have set "done", so this has to
  // come after it.
  if (settings.Is("launcher_setup", "done") && !settings.Is("last_version", VnVersion())) {
    whats_new = {.pending = true, .previous_version = settings.Get("last_version")};
  }
  if (qor::ui::Window* main_window = window()) {
    ApplyFullscreenMode(main_window, qor::LeadingInteger<int>(settings.View("monitor")),
                        settings.View("fullscreen_mode", "desktop"));
  }
  ConnectMenu(this);
}

// Disconnects before the members are destroyed, as a destructor's body runs ahead of them.
GameMenu::~GameMenu() { ConnectMenu(nullptr); }

void GameMenu::LoadSettings() {
  settings.Load();
  MigrateInvert041(settings);
  RefreshGameFlipY();
  // These reach the file with the next save.
  SettleAntialiasingDefault(settings);
  settings.Erase("cvar.prismark_frame_generation");
  // A setup left at "started" counts as done once the name has been chosen, so it is not gone
  // through again.
  if (settings.Is("launcher_setup", "started") && settings.Is("player_name_chosen", "1")) {
    settings.Set("launcher_setup", "done");
  }
}

void GameMenu::TakeRestartHandOver() {
  if (const auto tick = TakeEnv("VN_JOIN_TICK")) SetTickRate(qor::LeadingInteger<int>(*tick));
  join.rejoin_address = TakeEnv("VN_JOIN_ADDRESS").value_or("");
  // Taken before the host is tested, so that it leaves the environment even when no host came with
  // it; it is then dropped.
  const auto port = TakeEnv("VN_OWN_BACKEND_JOIN");
  if (const auto host = TakeEnv("VN_OWN_BACKEND")) {
    UseOwnBackend(*host);
    own_backend.join = port.value_or("");
  }
}

// The new process inherits this one's environment and reads the settings file, so both must be
// ready before it starts. A failed start puts the variables back, but the settings stay saved.
bool GameMenu::Restart(const std::vector<HandOver>& variables) {
  // All old values are noted before any is changed; a name listed twice thus still goes back to
  // its first value.
  std::vector<HandOver> before;
  for (const HandOver& variable : variables)
    before.push_back({variable.name, qor::GetEnv(variable.name)});
  std::ranges::for_each(variables, Apply);
  settings.Save();
  if (!update::RestartSelf()) {
    std::ranges::for_each(before, Apply);
    return false;
  }
  if (shell.quit) shell.quit();
  return true;
}

void GameMenu::UseOwnBackend(std::string host) {
  qor::cvar::SetFlagByName("vn_online_host", host);
  qor::cvar::SetFlagByName("vn_backend_registry", RegistryAt(host));
  // For the game's own look-ups, and for a restarted process.
  qor::SetEnv("VN_ONLINE_HOST", host);
  // Fresh servers with their pings, as the server browser has when it opens.
  server_list.PingUntil(qor::Clock::now() + kFreshListTime);
  server_list.Refresh();
  QOR_LOG_INFO("VN browser: this run is on the backend at {} (a server's own, not the main one)",
               host);
  // Moved last, since every step above still reads `host`.
  own_backend.host = std::move(host);
}

void GameMenu::NotePage(std::string_view name) {
  if (name == noted_page_) return;
  noted_page_ = name;
  QOR_LOG_INFO("VN launcher: page {}", name);
}

void GameMenu::ShowNotice(std::string text) { notice = {std::move(text), ImGui::GetTime()}; }

void GameMenu::OpenPause(int pause_row) {
  // Replaces the whole record, so nothing of an earlier pause is left in the fields not named
  // here.
  pause = {.row = pause_row, .opened_at = ImGui::GetTime()};
  page = Page::kPause;
  // Set after `page`, so that another thread which sees the menu open does not find the previous
  // page, perhaps a launcher one.
  open = true;
}

bool GameMenu::ClosePause(std::string_view cause) {
  QOR_LOG_INFO("VN pause: closed by {}", cause);
  // Reads and closes in one step. A second call returns false, though it still resets the page and
  // the pause records.
  const bool was_open = open.exchange(false);
  // The page is said again when the menu next shows it.
  noted_page_.clear();
  page = Page::kPause;
  pause = {};
  from_pause = {};
  return was_open;
}

bool GameMenu::OnLauncherPage() const {
  // Read once, as `page` is atomic and both tests must judge the same page. The settings page
  // counts only when it was opened from the launcher.
  const Page shown = page;
  return IsLauncherPage(shown) || (shown == Page::kSettings && settings_view.from_launcher);
}

}  // namespace varnok::menu
