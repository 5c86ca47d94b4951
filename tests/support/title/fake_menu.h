/*
 * Connects itself as the menu port when constructed and disconnects when destroyed, so two must
 * not overlap: the end of either leaves no menu connected. A test sets the atomic flags to steer
 * the answers, and reads back the buttons, signals and requests that were recorded.
 */
#pragma once

#include <atomic>

#include "varnok/menu/api/ports.h"

namespace test {

// Stands in for the menu while it lives, and keeps what the hooks tell it.
struct FakeMenu final : varnok::MenuPort {
  FakeMenu() { varnok::ConnectMenu(this); }
  ~FakeMenu() { varnok::ConnectMenu(nullptr); }

  bool IsOpen() const override { return is_open; }
  bool ShowsLauncher() const override { return false; }
  bool KeyboardLast() const override { return false; }
  bool LookInverted() const override { return false; }
  bool IsPassing() const override { return is_passing; }
  bool LauncherWalks() const override { return lets_sign_in; }
  void Pad(uint16_t buttons, int16_t, int16_t, bool) override { last_buttons = buttons; }
  void AskToShow(Show what) override {
    // The menu then counts as open until the test clears the flag, as nothing here closes it.
    is_open = true;
    ++shown[static_cast<int>(what)];
  }
  void NoteDeviceInMatch(bool) override {}
  void NoteGameSignal() override { ++game_signals; }
  std::string Setting(std::string_view, std::string_view) const override { return {}; }
  bool SaveSetting(std::string_view, std::string_view) override { return false; }
  std::filesystem::path UserDir() const override { return {}; }

  int TimesShown(Show what) const { return shown[static_cast<int>(what)]; }

  std::atomic<bool> is_open = false, is_passing = false, lets_sign_in = false;
  std::atomic<uint16_t> last_buttons = 0;
  std::atomic<int> game_signals = 0;
  // Indexed by the value of Show, which must therefore lie from 0 to 2.
  std::atomic<int> shown[3] = {};
};

}  // namespace test
