/*
 * Creates the menu and puts it into one of its opening states: the launcher before the game, the
 * question for the game files, or the name page. Each of these fills in the menu's launcher state
 * and page, and the frames drawn later carry on from there, calling the stored callbacks when the
 * player is done.
 */
#include "varnok/menu/core/launcher.h"

#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "qor/ui/imgui_drawer.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/mode.h"
#include "varnok/menu/api/ports.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/files_step.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/settings/flags.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

// The intro needs its last card on disk, is turned off by the setting, and is skipped when
// VN_RESTARTED is on.
bool ShowsIntro(const GameMenu& menu) {
  return qor::IsFile(ExtractedDir() / "startup" / "card5.png") &&
         !menu.settings.Is("vn_startup_cards", "false") && !EnvSwitchOn("VN_RESTARTED");
}

}  // namespace

bool GameMenuEnabled() { return FLAGS_vn_launcher.Get() && !FLAGS_server.Get(); }

GameMenu* CreateGameMenu(qor::ui::ImGuiDrawer* drawer, const fs::path& user_dir, Shell shell) {
  if (!GameMenuEnabled() || MenuConnected()) return nullptr;
  // Asked for before `shell` is moved into the menu below; the path stays empty when the shell has
  // no such callback.
  const fs::path game_folder = shell.game_folder ? shell.game_folder() : fs::path();
  GameMenu& menu = drawer->EmplaceDialog<GameMenu>(user_dir / kSettingsFileName, std::move(shell),
                                                   std::make_unique<GameLink>());
  // The updater is told which folders to protect before its clean-up and background work begin.
  update::SetProtectedFolders({user_dir, game_folder});
  update::CleanUpAfterUpdate();
  update::StartInBackground(user_dir / "update-check.txt");
  return &menu;
}

// VN_LAUNCHER_TEST wins over VN_AUTO_JOIN, so with both on the launcher still shows.
bool SkipsLauncher() { return EnvSwitchOn("VN_AUTO_JOIN") && !EnvSwitchOn("VN_LAUNCHER_TEST"); }

bool LauncherFirst(const GameMenu* menu) { return menu && GameMenuEnabled() && !SkipsLauncher(); }

void BeginLauncher(GameMenu& menu, std::function<void()> start_game) {
  menu.launcher.start_game = std::move(start_game);
  menu.launcher.mode = true;
  menu.launcher.holds_game = true;
  menu.open = true;
  QOR_LOG_INFO("VN launcher: before the game (it starts at Play)");
  menu.SetJoinedServerNight();
  if (!ShowsIntro(menu)) return AfterIntro(menu);
  menu.page = Page::kIntro;
  menu.launcher.intro_started_at = -1;
}

// Unlike `BeginLauncher`, leaves `holds_game` and `start_game` as they are.
void BeginGameSetup(GameMenu& menu, fs::path game_folder, std::function<void(fs::path)> done,
                    std::string problem) {
  menu.State<FilesStep>().files_message = std::move(problem);
  menu.launcher.setup_game_folder = std::move(game_folder);
  menu.launcher.setup_done = std::move(done);
  menu.launcher.mode = true;
  menu.page = Page::kGameFiles;
  menu.row = 0;
  menu.open = true;
}

void BeginNameSetup(GameMenu& menu) { BeginAccount(menu, /*in_setup=*/false); }

}  // namespace varnok::menu
