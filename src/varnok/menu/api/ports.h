// The side of "varnok/menu/api/menu_api.h" that the menu and the graphics panel stand behind. Each
// connects itself when it is made and disconnects when it goes, after the game's threads have.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct ImFont;

namespace varnok {

class MenuPort {
 public:
  enum class Show { kGameMenu, kPauseMenu, kLostNotice };

  virtual bool IsOpen() const = 0;
  // Whether the game's pad is held back: while the menu is open, and a while after.
  virtual bool HoldsPad() const { return IsOpen(); }
  virtual bool ShowsLauncher() const = 0;
  virtual bool KeyboardLast() const = 0;
  virtual bool LookInverted() const = 0;
  virtual bool IsPassing() const = 0;
  virtual bool LauncherWalks() const = 0;
  virtual void Pad(uint16_t buttons, int16_t x, int16_t y, bool from_game) = 0;
  virtual void AskToShow(Show what) = 0;
  virtual void NoteDeviceInMatch(bool keyboard) = 0;
  virtual void NoteGameSignal() = 0;
  virtual std::string Setting(std::string_view key, std::string_view fallback) const = 0;
  virtual bool SaveSetting(std::string_view key, std::string_view value) = 0;
  virtual std::filesystem::path UserDir() const = 0;

 protected:
  ~MenuPort() = default;
};

class GraphicsPanelPort {
 public:
  virtual bool IsOpen() const = 0;
  virtual void Pad(uint16_t buttons) = 0;
  virtual bool TakesKeys() const = 0;
  virtual bool Covers(float x, float y) const = 0;

 protected:
  ~GraphicsPanelPort() = default;
};

// Null disconnects.
void ConnectMenu(MenuPort* menu);
// Whether a menu is connected now.
bool MenuConnected();
void ConnectGraphicsPanel(GraphicsPanelPort* panel);

void PublishMenuFonts(ImFont* plain, ImFont* plain_bold);
// For `TakeEscapePress`.
void NoteEscapePress();

}  // namespace varnok
