// What the rest of the port asks of the menu. Without a menu (`vn_launcher` off, or a dedicated
// server) each function does nothing and answers false or empty. Any thread, unless said otherwise;
// none of them waits for a page to be drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct ImFont;

namespace varnok {

// Whether the menu or the graphics panel is open, so that input is not the game's. After either
// closed, that lasts until the key that closed it is let go.
bool GameMenuOpen();
// Whether the menu shows one of the pages that come before the game.
bool LauncherShowing();
// Whether the keyboard or the mouse was used after the controller.
bool LauncherKeyboardLast();
// The controller family whose button pictures stand for "auto".
constexpr std::string_view PadFamily() { return "xbox_series"; }
bool GameVerticalLookInverted();

// Every pad read of the game: the buttons in the console's layout, and the left stick.
void GameMenuPad(uint16_t buttons, int16_t stick_x, int16_t stick_y);
// Whether one of the menu's rows is handed to the game's own menu, which then needs the pad.
bool GameMenuPassing();
// True once for each press of Escape while the menu was closed.
bool TakeEscapePress();
void PressEscapeForTest();
// Whether the menu driver may sign in and walk the game's menus.
bool LauncherLetsGameSignIn();

// The menu counts as open from the call on, and shows the page with its next frame.
void ShowGameMenu();
void ShowPauseMenu();
void ShowLostNotice();

// The device that is being played with, for the prompts to follow.
void NoteMatchDevice(bool keyboard);
// The game says that its own menu screen is up.
void NoteGameMenuSignal();

// The menu's settings store. UI thread only.
std::string MenuSetting(std::string_view key, std::string_view fallback);
// True when the value is in the file.
bool SetMenuSetting(std::string_view key, std::string_view value);
std::filesystem::path MenuUserDir();

// The plain bold font for 0, else the plain regular one; null until the fonts are loaded. They are
// there with or without a menu. UI thread only.
ImFont* MenuFont(int which);

bool GraphicsPanelOpen();
void GraphicsPanelPad(uint16_t buttons);
// What the graphics panel took in its last frame, which reaches nothing beneath it: the keyboard,
// and the mouse over the panel. UI thread only.
bool GraphicsPanelTakesKeys();
// At that point of the window, in pixels.
bool GraphicsPanelCovers(float x, float y);

}  // namespace varnok
