/*
 * Gives the pause tests their common steps: opening the pause in a match, feeding its map,
 * choosing a row and letting time pass.
 */
#pragma once

#include "tests/support/menu/menu_test.h"
#include "varnok/menu/online/pause.h"

namespace varnok::menu {

// The real menu in a match, on its pause page.
class PauseTest : public test::MenuTest {
 protected:
  using Key = qor::ui::VirtualKey;

  void StartPause(std::string_view settings_text = {}) {
    Create(settings_text);
    game->stage = kStageMatch;
    menu->OpenPause();
    ui.RunFrames();
  }
  void FeedMap(PauseMapData data) {
    // The reader owns its copy of the data and returns the same at each call.
    menu->State<PauseMapFeed>().read = [data = std::move(data)] { return data; };
  }
  void ChooseRow(int row) {
    // The cursor is placed directly, so the test does not depend on the order of the rows.
    menu->pause.row = row;
    Tap(kPadA);
  }
  void Wait(double seconds) { ui.RunFor(std::chrono::milliseconds(std::lround(seconds * 1000))); }
};

}  // namespace varnok::menu
