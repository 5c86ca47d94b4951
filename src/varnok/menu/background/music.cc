/*
 * Decides in each frame whether the menu's music plays and whether the game's sound is muted. The
 * muting ignores the music setting, so an open menu outside launcher mode silences the game even
 * with the music turned off.
 */
#include "varnok/app/info/folders.h"
#include "varnok/app/info/mode.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {
namespace {

struct Music {
  const std::filesystem::path file = ExtractedDir() / "music" / "menu.wav";
  const bool dev_music = EnvSwitchOn("VN_DEV_MENU_MUSIC");
};

bool MusicWanted(const GameMenu& menu, DriverStage stage) {
  // The intro has music of its own.
  if (menu.page == Page::kIntro) return false;
  // The joining page keeps the music going after the match stage has begun.
  if (stage == kStageMatch && menu.page != Page::kJoining) return false;
  return menu.launcher.mode || menu.open;
}

}  // namespace

void UpdateMenuMusic(GameMenu& menu, DriverStage stage) {
  const Music& music = menu.State<Music>();
  const bool wanted = MusicWanted(menu, stage);
  menu.game->SetGameAudioMuted(wanted && !menu.launcher.mode);
  menu.game->PlayMenuMusic(
      music.file, wanted && (music.dev_music || !menu.settings.Is("cvar.vn_menu_music", "false")));
}

}  // namespace varnok::menu
