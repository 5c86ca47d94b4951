#pragma once

#include <chrono>
#include <cmath>

#include "tests/support/menu/menu_test.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"

namespace varnok::menu {

// The menu as the launcher has it before the game runs, its start-the-game callback counted.
class SetupTest : public test::MenuTest {
 protected:
  using Key = qor::ui::VirtualKey;

  void StartLauncher(Page page, std::string_view settings_text = {}) {
    Create(settings_text);
    menu->launcher.mode = true;
    menu->launcher.start_game = [this] { ++games_started; };
    Show(page);
  }
  void Wait(double seconds) { ui.RunFor(std::chrono::milliseconds(std::lround(seconds * 1000))); }
  // The pipelines of this version, as the renderer leaves them.
  void PrepareShaders() {
    user_dir.Write("cache/prismark/4E2B7D30.pipelines", "PMPS");
    menu->settings.Store("shaders_prepared_for", VnVersion());
  }
  SetupFlow& flow() { return menu->State<SetupFlow>(); }

  int games_started = 0;
};

}  // namespace varnok::menu
