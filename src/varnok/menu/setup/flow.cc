// How the steps of the first-time setup follow each other, and how it begins and ends.
#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"

namespace varnok::menu {
namespace {

// Every change of step starts at the top of the new one. A key capture ends with its step, and
// the old key stays.
void ResetStep(GameMenu& menu) {
  // The row, sub-page and scroll are shared by the steps, so values left from one would point into
  // the next one's rows.
  menu.row = 0;
  menu.settings_view.controls_sub_page = kNoSubPage;
  menu.settings_view.scroll = 0;
  // SetupKeys lets B go back only while this is empty; a flag left over would block that on the
  // next step.
  menu.input.capture_flag.clear();
}

// One changed start value is enough: a single restart takes in the others too, so the loop ends at
// the first.
void AskForRestartIfDue(GameMenu& menu) {
  for (const auto& [key, value] : menu.start_values) {
    if (!StartChanged(menu, key)) continue;
    RestartForSettings(menu, "the setup's end");
    return;
  }
}

// Runs when SetupNext leaves the ready step. "done" is saved before a restart is asked for, so the
// next start finds it and AfterIntro does not begin the setup again.
void EndSetup(GameMenu& menu) {
  menu.settings.Set("launcher_setup", "done");
  menu.settings.Set("last_version", VnVersion());
  menu.settings.Save();
  menu.State<SetupFlow>().in_setup = false;
  menu.whats_new.pending = false;
  QOR_LOG_INFO("VN launcher: setup finished");
  menu.page = Page::kLauncherHome;
  menu.menu_row = 0;
  AskForRestartIfDue(menu);
}

}  // namespace

// Goes to a page out of order, as auto detect and the skip do. The settings sub-step stays as it
// was; SetupBack sets it again when it returns there from the prompts.
void SetupJump(GameMenu& menu, Page page) {
  menu.page = page;
  ResetStep(menu);
}

// Only "done" counts as finished in AfterIntro, so a setup broken off at "started" begins again at
// the name page.
void BeginSetup(GameMenu& menu) {
  menu.State<SetupFlow>().in_setup = true;
  menu.settings.Store("launcher_setup", "started");
  BeginAccount(menu, /*in_setup=*/true);
}

// Home needs both a finished setup and a chosen name. With "done" but no chosen name, a refused
// name opens the name page alone; if it was not refused, the whole setup runs again.
void AfterIntro(GameMenu& menu) {
  const bool done = menu.settings.Is("launcher_setup", "done");
  if (done && menu.settings.Is("player_name_chosen", "1")) {
    if (PrepareShadersAtStart(menu, "at the start, before the main menu")) return;
    menu.page = Page::kLauncherHome;
    menu.menu_row = 0;
    return;
  }
  if (RenameRequired(menu)) return;
  BeginSetup(menu);
}

// The settings page holds three steps, so its sub-step counts up from display to controls before
// the page changes. The page that shows decides what follows, so callers must not change it first.
void SetupNext(GameMenu& menu) {
  SetupFlow& flow = menu.State<SetupFlow>();
  switch (menu.page) {
    case Page::kSoldierName:
      menu.page = Page::kSetupSettings;
      flow.setup_sub_step = kSubStepDisplay;
      break;
    case Page::kSetupSettings:
      if (flow.setup_sub_step >= kSubStepControls) {
        menu.page = Page::kSetupPrompts;
        flow.prompt_cursor = 0;
      } else {
        ++flow.setup_sub_step;
      }
      break;
    case Page::kSetupPrompts:
      menu.page = Page::kSetupVoice;
      break;
    case Page::kSetupVoice:
      // True means that the call has already put the shader page up and started the game. The flag
      // records that this happened within the setup. With nothing to prepare, the ready step
      // follows directly.
      if (PrepareShadersAtStart(menu, "the first start's step 8")) {
        flow.shaders_in_setup = true;
      } else {
        menu.page = Page::kSetupReady;
      }
      break;
    case Page::kSetupReady:
      EndSetup(menu);
      break;
    default:
      break;
  }
  ResetStep(menu);
}

void SetupBack(GameMenu& menu) {
  SetupFlow& flow = menu.State<SetupFlow>();
  switch (menu.page) {
    case Page::kSetupSettings:
      // Before the display step comes the name page, which BeginAccount fills again from the saved
      // name.
      if (flow.setup_sub_step <= kSubStepDisplay) {
        BeginAccount(menu, /*in_setup=*/true);
      } else {
        --flow.setup_sub_step;
      }
      break;
    case Page::kSetupPrompts:
      menu.page = Page::kSetupSettings;
      flow.setup_sub_step = kSubStepControls;
      break;
    case Page::kSetupVoice:
      menu.page = Page::kSetupPrompts;
      break;
    // The shader page is passed over on the way back.
    case Page::kSetupReady:
      menu.page = Page::kSetupVoice;
      break;
    default:
      break;
  }
  ResetStep(menu);
}

// The callback is moved out before it is called, so it runs once and may leave a new one in its
// place. The page and mode are set first, so that whatever it changes stays.
void FinishSetup(GameMenu& menu, const std::filesystem::path& game_folder) {
  QOR_LOG_INFO("VN setup: the game is in {}", game_folder.string());
  menu.page = Page::kShaders;
  menu.row = 0;
  menu.launcher.mode = false;
  // It may open the launcher again, before this returns.
  if (auto done = std::exchange(menu.launcher.setup_done, {})) done(game_folder);
}

// The mark alone is not enough: the cache file may be gone though the version still matches.
bool ShadersPreparedForPlay(const GameMenu& menu) {
  // The renderer keeps its pipelines in the application's cache, wherever that was put.
  return menu.settings.Is("shaders_prepared_for", VnVersion()) &&
         qor::IsFile(PipelineStorageFile(CacheDir()));
}

bool PrepareShadersAtStart(GameMenu& menu, std::string_view reason) {
  LauncherState& launcher = menu.launcher;
  // Needs launcher mode and a game still to start. Both are used up below, so a second call
  // returns false.
  if (!launcher.mode || !launcher.start_game || ShadersPreparedForPlay(menu)) return false;
  QOR_LOG_INFO(
      "VN shaders: not prepared for v{} (prepared for \"{}\"): prepared now, {}; the game starts "
      "behind the shader page",
      VnVersion(), menu.settings.View("shaders_prepared_for"), reason);
  launcher.mode = false;
  launcher.game_started = true;
  // Only the flags: the display keys hold from the process's start, and a change of them still
  // asks for a restart.
  menu.NoteStartValues();
  launcher.shaders_behind_join = false;
  ShaderPageState& page = menu.State<ShaderPageState>();
  page.shader_wait_started = ImGui::GetTime();
  menu.page = Page::kShaders;
  page.shader_page_drawn = false;
  // Emptied before the call, so the game cannot be started twice from here. It comes last, when
  // the page and its clock are already set.
  std::exchange(launcher.start_game, {})();
  return true;
}

}  // namespace varnok::menu
