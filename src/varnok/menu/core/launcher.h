// How the application makes the menu and lets it come before the game. UI thread only.
#pragma once

#include <filesystem>
#include <functional>

#include "varnok/menu/core/state.h"

namespace qor::ui {
class ImGuiDrawer;
}

namespace varnok::menu {

class GameMenu;

// Whether the menu replaces the game's own in this run.
bool GameMenuEnabled();
// The drawer owns the menu. Null when it is not enabled, or when a menu exists already: there is
// only ever one.
GameMenu* CreateGameMenu(qor::ui::ImGuiDrawer* drawer, const std::filesystem::path& user_dir,
                         Shell shell);

// Whether VN_AUTO_JOIN asks for a match straight away, without the launcher.
bool SkipsLauncher();
// Whether the launcher shows before the game starts.
bool LauncherFirst(const GameMenu* menu);

// The callbacks are called from within a frame, or at once.
void BeginLauncher(GameMenu& menu, std::function<void()> start_game);
// `problem`, when not empty, says on the page why the game files are asked for.
void BeginGameSetup(GameMenu& menu, std::filesystem::path game_folder,
                    std::function<void(std::filesystem::path chosen)> done,
                    std::string problem = {});
// Opens the soldier name page.
void BeginNameSetup(GameMenu& menu);

}  // namespace varnok::menu
