/*
 * Forwards free functions to the connected menu and graphics panel through two atomic pointers,
 * which are null while nothing is connected. A forwarding call loads the pointer once into a
 * local, so that its null check and its use see the same object even when another thread
 * disconnects meanwhile; the object itself must outlive the call. The fonts are plain pointers
 * without that protection, so they belong to one thread.
 */
#include "varnok/menu/api/menu_api.h"

#include <atomic>

#include "varnok/menu/api/ports.h"

namespace varnok {
namespace {

std::atomic<MenuPort*> g_menu = nullptr;
std::atomic<GraphicsPanelPort*> g_panel = nullptr;
std::atomic<bool> g_escape_press = false;
ImFont* g_plain = nullptr;
ImFont* g_plain_bold = nullptr;

// Takes the question as a pointer to a const member of the port, so that one null check serves
// them all.
bool Ask(bool (MenuPort::*question)() const) {
  const MenuPort* menu = g_menu;
  return menu && (menu->*question)();
}

void Show(MenuPort::Show what) {
  if (MenuPort* menu = g_menu) menu->AskToShow(what);
}

}  // namespace

void ConnectMenu(MenuPort* menu) { g_menu = menu; }
bool MenuConnected() { return g_menu != nullptr; }
void ConnectGraphicsPanel(GraphicsPanelPort* panel) { g_panel = panel; }

void PublishMenuFonts(ImFont* plain, ImFont* plain_bold) {
  g_plain = plain;
  g_plain_bold = plain_bold;
}

ImFont* MenuFont(int which) { return which != 0 ? g_plain : g_plain_bold; }

// Asks `HoldsPad` and not `IsOpen`, since the pad may be held back for a while after the menu has
// closed.
bool GameMenuOpen() { return Ask(&MenuPort::HoldsPad) || GraphicsPanelOpen(); }
bool LauncherShowing() { return Ask(&MenuPort::ShowsLauncher); }
bool LauncherKeyboardLast() { return Ask(&MenuPort::KeyboardLast); }
bool GameVerticalLookInverted() { return Ask(&MenuPort::LookInverted); }
bool GameMenuPassing() { return Ask(&MenuPort::IsPassing); }
bool LauncherLetsGameSignIn() { return Ask(&MenuPort::LauncherWalks); }

void GameMenuPad(uint16_t buttons, int16_t stick_x, int16_t stick_y) {
  GraphicsPanelPad(buttons);
  MenuPort* menu = g_menu;
  // Asked after the panel has had these buttons, so the answer already reflects them; while the
  // panel is open the menu gets nothing.
  if (menu && !GraphicsPanelOpen()) menu->Pad(buttons, stick_x, stick_y, /*from_game=*/true);
}

void NoteEscapePress() { g_escape_press = true; }
void PressEscapeForTest() { NoteEscapePress(); }
// Reads and clears in one step, so that two callers cannot take the same press. Presses noted
// between two takes count as one.
bool TakeEscapePress() { return g_escape_press.exchange(false); }

void ShowGameMenu() { Show(MenuPort::Show::kGameMenu); }
void ShowPauseMenu() { Show(MenuPort::Show::kPauseMenu); }
void ShowLostNotice() { Show(MenuPort::Show::kLostNotice); }

void NoteMatchDevice(bool keyboard) {
  if (MenuPort* menu = g_menu) menu->NoteDeviceInMatch(keyboard);
}

void NoteGameMenuSignal() {
  if (MenuPort* menu = g_menu) menu->NoteGameSignal();
}

std::string MenuSetting(std::string_view key, std::string_view fallback) {
  const MenuPort* menu = g_menu;
  return menu ? menu->Setting(key, fallback) : std::string(fallback);
}

bool SetMenuSetting(std::string_view key, std::string_view value) {
  MenuPort* menu = g_menu;
  return menu && menu->SaveSetting(key, value);
}

std::filesystem::path MenuUserDir() {
  const MenuPort* menu = g_menu;
  return menu ? menu->UserDir() : std::filesystem::path();
}

bool GraphicsPanelOpen() {
  const GraphicsPanelPort* panel = g_panel;
  return panel && panel->IsOpen();
}

void GraphicsPanelPad(uint16_t buttons) {
  if (GraphicsPanelPort* panel = g_panel) panel->Pad(buttons);
}

bool GraphicsPanelTakesKeys() {
  const GraphicsPanelPort* panel = g_panel;
  return panel && panel->TakesKeys();
}

bool GraphicsPanelCovers(float x, float y) {
  const GraphicsPanelPort* panel = g_panel;
  return panel && panel->Covers(x, y);
}

}  // namespace varnok
