#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/menu/fake_game.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/kit/rect.h"
#include "varnok/menu/core/game_menu.h"

namespace test {

// Whether the square of `radius` pixels about (x, y) shows one colour, within a little, as a card's
// plain paper does where nothing is drawn on it.
bool PlainAround(const Picture& picture, uint32_t x, uint32_t y, uint32_t radius = 10);

// The rectangle around what the last frame drew in `colour` (or in any colour, when it is none)
// inside `area`: the vertices of its triangles that lie there, as the draw lists hold them. Empty
// when nothing of that colour lies there.
std::optional<varnok::kit::Rect> DrawnWithin(const varnok::kit::Rect& area,
                                             std::optional<ImU32> colour = std::nullopt);

// The lines of the text that the last frame drew in `colour`, in that font at that size, inside
// `area`: read back from its letters' places in the font's atlas, top line first, with a space
// where letters stand most of a space's width apart. What a player reads of a wrapped text.
std::vector<std::string> LinesWithin(const varnok::kit::Rect& area, ImU32 colour, ImFont* font,
                                     float size);

// Whether the first rectangle lies within the second, with half a pixel for the edges' rounding.
bool Within(const varnok::kit::Rect& inner, const varnok::kit::Rect& outer);
// The rectangle's corners, or "nothing", for a failure's message.
std::string Shown(const std::optional<varnok::kit::Rect>& rect);

// The real menu with the shipped fonts and the game's own, in a user folder of its own, beside a
// fake game that stands at its main menu. No backend is set, no update has been looked for, and
// every flag is put back afterwards.
//
//   TEST_F(MenuTest, HelpGoesBack) {
//     Start(Page::kHelp, "player_name = Ada\n");
//     Tap(kPadB);
//     ui.Screenshot("help");
//   }
class MenuTest : public testing::Test {
 protected:
  MenuTest();
  ~MenuTest() override;

  // Makes the menu on that settings file, in place of any earlier one, and runs no frame.
  void Create(std::string_view settings_text = {});
  // The same, and then shows the page.
  void Start(varnok::menu::Page page, std::string_view settings_text = {});
  // Opens the menu on the page and runs a frame.
  void Show(varnok::menu::Page page);

  // Presses and lets go `PadButton`s, as the game's pad read hands them over, and runs a frame.
  void Tap(uint16_t buttons);
  // In stage units.
  void ClickAt(float x, float y);

  // What the settings file holds now.
  std::string Saved(std::string_view key) const;

  TempDir user_dir;
  LogCapture log;
  DialogHarness ui;
  std::optional<varnok::menu::GameMenu> menu;
  // The menu owns it.
  FakeGame* game = nullptr;
  // What the menu has asked of the application.
  int quits = 0;
  std::vector<bool> fullscreen_requests;

 private:
  std::vector<std::pair<std::string, std::string>> flags_before_;
  // A restart into an update names its version here, for the new process.
  ScopedEnv updated_to_{"VN_UPDATED_TO", std::nullopt};
};

}  // namespace test
