/*
 * Builds the display page: the window and screen, the picture, the frame rate and the camera.
 * DisplayRows takes a Screen, which describes the monitors, their modes and the desktop, and
 * AddWindow uses it with the saved settings to decide which rows fit the present window mode.
 * Window, monitor, VSync and frame rate choices go through menu.settings, whereas the picture and
 * camera rows name flags or a key of the game. Callbacks that change the screen setup store the
 * new value first and then apply it, ending with ApplyFrameRate.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/settings/frame_rates.h"

namespace varnok::menu {
namespace {

// The first stands for the window's default size.
constexpr DisplayMode kSizes[] = {{0, 0},       {1280, 720},  {1600, 900},
                                  {1920, 1080}, {2560, 1440}, {3200, 1800}};

// The values double as indexes into the choices of the Window mode row, so the two must keep the
// same order.
enum WindowMode { kWindowed, kBorderless, kExclusive };

// Leaves the refresh rate out on purpose: 1920 × 1080 at 60 Hz and at 144 Hz count as one size.
bool SameSize(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height;
}

std::string SizeText(int width, int height) { return fmt::format("{} × {}", width, height); }
std::string SizeText(const DisplayMode& mode) { return SizeText(mode.width, mode.height); }

// The mode of that size with the display's highest refresh rate; 0 Hz when it has none.
DisplayMode Fastest(const Screen& screen, const DisplayMode& size) {
  return {size.width, size.height, HighestRefreshAt(screen.display_modes, size.width, size.height)};
}

// Empty when the setting holds no size that can be parsed. Together with fullscreen being on, that
// is how this page recognizes borderless.
std::optional<DisplayMode> SavedMode(const GameMenu& menu) {
  return ParseDisplayMode(menu.settings.View("fullscreen_mode"));
}

std::string BrightnessText(float value) {
  // Rounded before the sign is chosen, so the sign fits the number shown: 12.4 reads +12, and 0.3
  // reads 0 without a plus.
  const long whole = std::lround(value);
  return fmt::format("{}{}", whole > 0 ? "+" : "", whole);
}

// Snaps to the slider's steps of 0.05 before printing: 1.23 * 20 is 24.6, which rounds to 25 and
// reads 1.25.
std::string GammaText(float value) { return fmt::format("{:.2f}", std::round(value * 20) / 20); }
std::string DegreesText(float value) { return fmt::format("{}°", std::lround(value)); }

// Carries out a choice of the Window mode row. Windowed leaves fullscreen_mode as it is, so going
// from Fullscreen to Windowed and back keeps the chosen resolution. Borderless overwrites it, so
// Fullscreen after that starts from first_exclusive.
void SetWindowMode(GameMenu& menu, int mode, const DisplayMode& first_exclusive) {
  if (mode == kBorderless) {
    menu.settings.Set("fullscreen_mode", "desktop");
  } else if (mode == kExclusive && !SavedMode(menu)) {
    // Reached only when no mode is saved, so a resolution the player has picked is never replaced
    // here.
    menu.settings.Set("fullscreen_mode", first_exclusive.Value());
  }
  menu.settings.Store("fullscreen", mode == kWindowed ? "off" : "on");
  // The mode is in place before the window switches to it.
  ApplySavedFullscreenMode(menu);
  // The shell may come without this callback, and calling an empty one would fail.
  if (menu.shell.set_fullscreen) menu.shell.set_fullscreen(mode != kWindowed);
  menu.ApplyFrameRate();
}

void AddWindowMode(RowList& rows, const Screen& screen, WindowMode mode) {
  SettingRow& row = rows.Info(
      "Window mode", "How the game fills your screen: in a window, borderless or fullscreen.");
  row.choices = {"Windowed", "Borderless", "Fullscreen"};
  row.choice = mode;
  // The desktop's fastest mode is worked out now and kept by value, because the callback runs
  // later and must not rely on the screen reference still being valid.
  row.on_choice = [&menu = rows.menu, desktop = Fastest(screen, screen.desktop)](int chosen) {
    SetWindowMode(menu, chosen, desktop);
  };
}

void AddMonitor(RowList& rows, const Screen& screen) {
  SettingRow& row =
      rows.Info("Monitor", "Which display the game opens on. Applies at the next start.");
  // Default takes index 0, which makes each display's index the same as the number in its label.
  row.choices = {"Default"};
  for (const MonitorInfo& display : screen.displays) {
    // The number is the size of the list before the new entry is added: with only Default in it,
    // the first display becomes Display 1.
    row.choices.push_back(fmt::format("Display {}{}  ·  {}", row.choices.size(),
                                      display.primary ? " (main)" : "",
                                      SizeText(display.width, display.height)));
  }
  // A saved number may be higher than the count of displays now connected. With two displays, a
  // saved 3 is shown as the second; the setting itself is not changed.
  row.choice = std::clamp<int>(screen.monitor, 0, screen.displays.size());
  row.on_choice = [&menu = rows.menu](int monitor) {
    menu.settings.Store("monitor", std::to_string(monitor));
    menu.ApplyFrameRate();
  };
  row.restart_key = "monitor";
}

// Lists each size once, with its highest refresh rate, and marks the saved one. Used only in
// exclusive fullscreen, where a saved mode is sure to exist.
void AddResolution(RowList& rows, const Screen& screen, const DisplayMode& saved) {
  // Labels and values, as the options read them.
  std::vector<std::pair<std::string, std::string>> sizes;
  DisplayMode last;
  for (const DisplayMode& mode : screen.display_modes) {
    // The exchange hands back the previous mode while storing this one, so a run of modes that
    // differ only in refresh rate gives one entry. This relies on modes of equal size standing
    // next to each other in the list.
    if (SameSize(mode, std::exchange(last, mode))) continue;
    sizes.emplace_back(SizeText(mode), Fastest(screen, mode).Value());
  }
  // Made the same way as the values in the list, so the saved refresh rate does not matter: a
  // saved 1920 × 1080 at 60 Hz still matches an entry that carries 144 Hz.
  const std::string current = Fastest(screen, saved).Value();
  if (std::ranges::find(sizes, current, &std::pair<std::string, std::string>::second) ==
      sizes.end()) {
    // The saved size can come from another monitor. It is added at the end with a remark, so the
    // row can still show what is saved instead of pointing at a size the player did not choose.
    sizes.emplace_back(SizeText(saved) + " (not on this display)", current);
  }
  std::vector<RowList::Option> options;
  // The options only view the strings in sizes, so that list must be complete by now. Adding to it
  // later could move the strings and leave the views dangling.
  for (const auto& [label, value] : sizes) options.push_back({label, value});
  rows.Pick("Resolution", "The size your screen switches to while the game runs.", options, current,
            [&menu = rows.menu](const std::string& mode) {
              menu.settings.Store("fullscreen_mode", mode);
              ApplySavedFullscreenMode(menu);
              menu.ApplyFrameRate();
            });
}

// Offers the default and the fixed sizes that are smaller than the desktop. The row's index is
// used directly as an index into kSizes, which holds only because sizes are cut off at the end and
// none is skipped in between.
void AddWindowSize(RowList& rows, const DisplayMode& desktop) {
  Settings& settings = rows.menu.settings;
  const DisplayMode saved{qor::LeadingInteger<int>(settings.View("window_width")),
                          qor::LeadingInteger<int>(settings.View("window_height"))};
  SettingRow& row =
      rows.Info("Window size", "The size of the game's window. Applies at the next start.");
  // The sizes rise, so those that fit are the first ones.
  for (const DisplayMode& size : kSizes) {
    // Both sides must be strictly smaller than the desktop's. On a 1920 × 1080 desktop the list
    // ends with 1600 × 900. A desktop width of 0 means the size is not known, and then all sizes
    // are offered.
    if (desktop.width != 0 && (size.width >= desktop.width || size.height >= desktop.height)) break;
    // Taken before the label is added, so the count is the index this size is about to get. A
    // saved size that is not listed leaves the row's choice untouched.
    if (SameSize(size, saved)) row.choice = static_cast<int>(row.choices.size());
    row.choices.push_back(size.width == 0 ? "Default" : SizeText(size));
  }
  row.on_choice = [&settings](int index) {
    settings.Set("window_width", std::to_string(kSizes[index].width));
    settings.Store("window_height", std::to_string(kSizes[index].height));
  };
  // The width alone is enough to tell a change, as no two entries of kSizes share a width.
  row.restart_key = "window_width";
}

// Picks the help for windowed and borderless, where the game does not switch the screen's mode and
// the desktop's refresh rate is the limit. The picture count is rounded, so 59.94 Hz is told as
// 60.
std::string DesktopRefreshHelp(const Screen& screen) {
  const DisplayMode fastest = Fastest(screen, screen.desktop);
  if (!DesktopBelowHighest(screen.desktop, fastest.refresh)) {
    return "The game uses the refresh rate Windows has set for your screen.";
  }
  return fmt::format(
      "Windows runs your screen at {}, but it can run at {}. Your screen shows at most {} pictures "
      "a second until then.",
      screen.desktop.RateLabel(), fastest.RateLabel(), std::lround(screen.desktop.refresh));
}

void AddRefreshRate(RowList& rows, const DisplayMode& in_force, std::string_view help) {
  // A rate of 0 means that none is known for the mode, and the value is left blank instead of
  // showing 0.
  rows.Info("Refresh rate", help, in_force.refresh > 0 ? in_force.RateLabel() : "");
}

void AddWindow(RowList& rows, const Screen& screen) {
  const bool fullscreen = rows.menu.settings.Is("fullscreen", "on");
  const std::optional<DisplayMode> saved = SavedMode(rows.menu);
  // Windowed is decided first, because a mode saved earlier may still be there and must not make a
  // window count as fullscreen.
  const WindowMode mode = !fullscreen ? kWindowed : saved ? kExclusive : kBorderless;
  AddWindowMode(rows, screen, mode);
  AddMonitor(rows, screen);
  if (mode == kExclusive) {
    AddResolution(rows, screen, *saved);
    AddRefreshRate(rows, Fastest(screen, *saved),
                   "Fullscreen switches your screen to its highest refresh rate.");
    // The rows below describe the desktop's size and rate, which are not in force in exclusive
    // fullscreen.
    return;
  }
  if (mode == kBorderless) {
    rows.Info("Resolution", "Borderless shows the game at your desktop's size.",
              SizeText(screen.desktop));
  } else {
    AddWindowSize(rows, screen.desktop);
  }
  AddRefreshRate(rows, screen.desktop, DesktopRefreshHelp(screen));
}

void AddScreen(RowList& rows, const Screen& screen) {
  rows.Group("Screen");
  AddWindow(rows, screen);
  rows.Choice("Aspect ratio",
              "Fill screen: on an ultrawide or other non 16:9 screen you see more to the sides, "
              "nothing is stretched and the HUD stays 16:9 in the middle. Letterbox: the 16:9 "
              "picture with bars.",
              "prismark_fill_screen", {{"Fill screen", "true"}, {"Letterbox 16:9", "false"}});
  rows.Choice("HUD layout",
              "With Fill screen on an ultrawide screen: Edges puts the minimap and ammo at the "
              "screen's sides; Centered keeps the whole HUD in 16:9 in the middle.",
              "prismark_hud_layout", {{"Edges", "edges"}, {"Centered", "centered"}});
}

void AddPicture(RowList& rows) {
  rows.Group("Picture");
  rows.Slider("Brightness",
              "Raises or lowers the darkest parts of the game's picture. Higher shows more in dark "
              "places, lower gives deeper blacks. White stays the same. The menus do not change. 0 "
              "is the game's own picture.",
              "vn_brightness", {-50, 50, 1}, BrightnessText);
  rows.Slider("Gamma",
              "Brightens or darkens the middle tones of the game's picture while black and white "
              "stay the same. Above 1.00 is brighter, below is darker. 1.00 is the game's own "
              "picture.",
              "vn_gamma", {0.5f, 1.5f, 0.05f}, GammaText);
  rows.GameSlider("Game brightness",
                  "The game's own brightness from its Image settings, 50% as it starts. Brightness "
                  "and Gamma above change the picture on top of it.",
                  {"GstRender", {"Brightness"}});
}

// Changes only what the player reads; the stored value stays the plain rate. The result may be a
// view of the argument, so the argument has to outlive it.
std::string_view RateLabel(const std::string& rate) {
  if (rate == "30") return "30 (Xbox 360)";
  if (rate == kUnlimitedRate) return "Unlimited";
  return rate;
}

void AddFrameRate(RowList& rows) {
  GameMenu& menu = rows.menu;
  rows.Group("Frame rate");
  rows.Pick("VSync",
            "Makes each frame wait for your screen's next refresh. Applies at the next start.",
            {{"Off", "off"}, {"On", "on"}}, menu.settings.View("vsync"),
            [&menu](const std::string& value) { menu.settings.Store("vsync", value); })
      .restart_key = "vsync";

  // Kept in a local of its own, since the options below view these strings up to the end of the
  // function.
  const std::vector<std::string> offered = menu.OfferedRates();
  std::vector<RowList::Option> rates;
  // Has to loop by reference: with a copy, both the label and the value would view a string that
  // is gone after each step.
  for (const std::string& rate : offered) rates.push_back({RateLabel(rate), rate});
  std::string help =
      "The most frames the game draws a second. The game updates its world 30 times a second, so "
      "these rates keep motion even. The Xbox 360 ran it at 30. Applies at once.";
  // The extra sentence appears only for a cap above 0. It names the last offered rate as the
  // highest, so it counts on the rates being listed in rising order.
  if (const int cap = menu.game->SystemFrameCap(); cap > 0) {
    help += fmt::format(
        " A frame limit of {} is set outside the game (your graphics driver or a tool), so the "
        "most offered is {}.",
        cap, rates.back().value);
  }
  rows.Pick("Frame rate", help, rates, menu.EffectiveFrameRate(), [&menu](const std::string& rate) {
    menu.settings.Store("frame_rate", rate);
    menu.ApplyFrameRate();
  });
}

void AddCamera(RowList& rows) {
  // Shared by both field of view sliders: 60 to 120 in steps of 1. The 86 is the angle that both
  // helps give as the game's own.
  constexpr RowList::Range kFieldOfView{60, 120, 1, 86};
  rows.Group("Camera");
  rows.Slider("Field of view",
              "How wide the camera sees, across the screen at 16:9. The game's own is 86°. Aiming "
              "down sights still zooms in. Applies at once.",
              "vn_fov", kFieldOfView, DegreesText);
  rows.Slider("Vehicle field of view",
              "The camera's width while you sit in a vehicle: the tank, jeep, boat and plane "
              "views, their guns and turrets included. The game's own is 86°. Applies at once.",
              "vn_fov_vehicle", kFieldOfView, DegreesText);
  rows.Choice("Motion blur",
              "Blurs the picture along the camera's movement. Low, Medium and High are its quality "
              "(how many samples each pixel takes): higher is smoother and costs more. Applies at "
              "once.",
              "prismark_motion_blur",
              {{"Off", "off"}, {"Low", "low"}, {"Medium", "medium"}, {"High", "high"}});
  rows.Slider(
      "Motion blur strength",
      "How long the blur's streaks are. It is the same at every frame rate. Applies at once.",
      "prismark_motion_blur_strength", {0, 100, 5, 50});
  rows.Toggle("Object motion blur",
              "With Motion blur on: soldiers, vehicles and other moving things blur by their own "
              "movement too, not only the camera's. Applies at once.",
              "prismark_motion_blur_objects");
  rows.Toggle(
      "Hit and explosion blur",
      "The game's screen blur from nearby explosions, bullets and low health. Applies at once.",
      "vn_motion_blur");
  rows.Toggle("Camera shake", "The camera shaking from explosions and gunfire. Applies at once.",
              "vn_camera_shake");
  rows.Slider(
      "Camera shake strength",
      "How hard the camera shakes. 100% is the Xbox 360's; lower it if the shaking bothers you.",
      "vn_camera_shake_strength", {10, 200, 5, 100});
}

}  // namespace

SettingRows DisplayRows(GameMenu& menu, const Screen& screen) {
  RowList rows(menu);
  AddScreen(rows, screen);
  AddPicture(rows);
  AddFrameRate(rows);
  AddCamera(rows);
  return rows.Take();
}

}  // namespace varnok::menu
