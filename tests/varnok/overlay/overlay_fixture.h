/*
 * Gives overlay tests a drawer of 1280 by 720 to press keys in and take pictures of, and stands in
 * for the menu that the overlays talk to. The fixture connects itself as the menu port while a
 * test lives, so a test steers the menu's answers through the protected fields and reads back what
 * was saved.
 */
#pragma once

#include <gmock/gmock.h>

#include <map>

#include "tests/support/log_capture.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/kit/fonts.h"
#include "varnok/menu/api/ports.h"

namespace varnok {

// An ImGui drawer with the front end's fonts, and a closed menu that only keeps settings.
class OverlayTest : public testing::Test, private MenuPort {
 protected:
  // This runs before the constructor of a derived fixture, so panels that are created there
  // already find the menu connected.
  OverlayTest() { ConnectMenu(this); }
  // The body runs before the members are destroyed, so the port is let go while the settings and
  // the drawer still exist.
  ~OverlayTest() override { ConnectMenu(nullptr); }

  // Static, because the harness takes it while the fixture is still under construction.
  static void LoadFonts(ImFontAtlas* atlas) {
    const std::filesystem::path folder =
        std::filesystem::path(kit::kSystemFontsDir) / "truetype/dejavu";
    ImFont* plain = kit::AddFontFile(atlas, folder / "DejaVuSans.ttf", 20);
    ImFont* bold = kit::AddFontFile(atlas, folder / "DejaVuSans-Bold.ttf", 20);
    kit::LoadFonts(atlas, test::BinaryDir(), plain, bold);
    PublishMenuFonts(plain, bold);
  }

  test::DialogHarness ui_{1280, 720, LoadFonts};
  test::TempDir user_dir_;
  test::LogCapture log_;
  // Ordered by key, so tests that list its entries must name them in that order.
  std::map<std::string, std::string> settings_;
  bool launcher_showing_ = false;
  bool disk_full_ = false;

 private:
  bool IsOpen() const override { return launcher_showing_; }
  bool ShowsLauncher() const override { return launcher_showing_; }
  bool KeyboardLast() const override { return false; }
  bool LookInverted() const override { return false; }
  bool IsPassing() const override { return false; }
  bool LauncherWalks() const override { return false; }
  void Pad(uint16_t, int16_t, int16_t, bool) override {}
  void AskToShow(Show) override {}
  void NoteDeviceInMatch(bool) override {}
  void NoteGameSignal() override {}
  std::filesystem::path UserDir() const override { return user_dir_.path(); }
  // A key saved with an empty value gives that empty value; the fallback is for missing keys
  // alone.
  std::string Setting(std::string_view key, std::string_view fallback) const override {
    const auto found = settings_.find(std::string(key));
    return found == settings_.end() ? std::string(fallback) : found->second;
  }
  // With the disk full the map stays as it was, so it holds only what a real save would have kept.
  bool SaveSetting(std::string_view key, std::string_view value) override {
    if (!disk_full_) settings_[std::string(key)] = value;
    return !disk_full_;
  }
};

}  // namespace varnok
