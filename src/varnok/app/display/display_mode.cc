/*
 * Turns the saved mode text into what the window does in fullscreen. The display's modes are
 * listed and filtered first, and the text is then parsed: a valid size leads to an exclusive mode,
 * anything else to a borderless desktop. Both ways fall back to the plain desktop when the window
 * system refuses a mode. Rates are compared as numbers, but duplicates are found by their printed
 * text.
 */
#include "varnok/app/display/display_mode.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace varnok {
namespace {

constexpr int32_t kLargestSide = 16384;

// A rate within 0.05 Hz of a whole number loses its decimals: 60.02 becomes "60", while 59.94 is
// 0.06 away and stays "59.94".
std::string RateText(float rate) {
  const float whole = std::round(rate);
  return std::abs(rate - whole) <= 0.05f ? fmt::format("{:.0f}", whole)
                                         : fmt::format("{:.2f}", rate);
}

DisplayMode FromRuntime(const qor::ui::DisplayMode& mode) {
  return {mode.width, mode.height, mode.refresh_rate};
}

bool SetExclusive(qor::ui::Window& window, int32_t display, const DisplayMode& mode) {
  return qor::ui::SetFullscreenDisplayMode(window, display,
                                           {{mode.width, mode.height, mode.refresh}});
}

void LogRefresh(const DisplayMode& desktop, std::span<const DisplayMode> modes) {
  const float highest = HighestRefreshAt(modes, desktop.width, desktop.height);
  QOR_LOG_INFO(
      "VN screen refresh: desktop {} Hz at {}x{}, the display's highest at that size {} Hz{}",
      RateText(desktop.refresh), desktop.width, desktop.height,
      highest > 0 ? RateText(highest) : "unknown",
      DesktopBelowHighest(desktop, highest) ? " (Windows keeps the screen below its highest)" : "");
}

// Only the size of `asked` is binding. With 60 and 144 Hz listed at 1920x1080, asking for
// 1920x1080@60 sets 144 Hz. A size that is not in the list keeps the refresh it was asked with,
// and the window system decides whether it exists.
void ApplyExclusive(qor::ui::Window& window, int32_t display, const DisplayMode& asked,
                    std::span<const DisplayMode> modes) {
  DisplayMode mode = asked;
  const float highest = HighestRefreshAt(modes, mode.width, mode.height);
  // The text keeps two decimals at most, so a saved 59.94 against a listed 59.9401 counts as equal
  // and is not replaced.
  if (highest > 0 && std::abs(highest - mode.refresh) >= 0.01f) mode.refresh = highest;
  if (SetExclusive(window, display, mode)) {
    QOR_LOG_INFO("VN fullscreen mode {} (exclusive; asked for {})", mode.Value(), asked.Value());
    return;
  }
  QOR_LOG_WARN("VN fullscreen mode {}: not available; desktop instead", mode.Value());
  // Clears the mode, so that the window does not keep one from an earlier choice.
  qor::ui::SetFullscreenDisplayMode(window, display, std::nullopt);
}

// A scaled Wayland desktop shows X11 programs fewer pixels than the display has, unless they ask
// for its own mode.
std::optional<DisplayMode> OwnModeOfScaledDesktop(const DisplayMode& desktop,
                                                  std::span<const DisplayMode> modes) {
  if (!qor::GetNonEmptyEnv("WAYLAND_DISPLAY") || qor::ui::GetVideoDriverName() != "x11" ||
      modes.empty()) {
    return std::nullopt;
  }
  // Taking the maximum needs at least one mode, which the test for an empty list above ensures.
  DisplayMode largest =
      std::ranges::max(modes, {}, [](const DisplayMode& mode) { return mode.width * mode.height; });
  // The desktop counts as scaled when either side falls short: 2560x1440 on a display with
  // 3840x2160 yields the latter.
  if (desktop.width >= largest.width && desktop.height >= largest.height) return std::nullopt;
  // Modes of equal size tie in the search above, so the one found need not have the best refresh.
  largest.refresh = HighestRefreshAt(modes, largest.width, largest.height);
  return largest;
}

void ApplyBorderless(qor::ui::Window& window, int32_t display, const DisplayMode& desktop,
                     std::span<const DisplayMode> modes) {
  // Without a scaled desktop, or when its own mode is refused, control goes on to the plain
  // borderless case.
  const std::optional<DisplayMode> own = OwnModeOfScaledDesktop(desktop, modes);
  if (own && SetExclusive(window, display, *own)) {
    QOR_LOG_INFO(
        "VN fullscreen mode: desktop (borderless) on a scaled desktop ({}x{} for the display's "
        "{}x{}): the display's own {} (XWayland emulates it, the display is not changed)",
        desktop.width, desktop.height, own->width, own->height, own->Value());
    return;
  }
  qor::ui::SetFullscreenDisplayMode(window, display, std::nullopt);
  QOR_LOG_INFO("VN fullscreen mode: desktop (borderless)");
}

}  // namespace

std::string DisplayMode::Value() const {
  return fmt::format("{}x{}@{}", width, height, RateText(refresh));
}

std::string DisplayMode::RateLabel() const { return RateText(refresh) + " Hz"; }

std::optional<DisplayMode> ParseDisplayMode(std::string_view text) {
  const size_t cross = text.find('x'), at = text.find('@');
  if (cross == text.npos) return std::nullopt;
  DisplayMode mode{qor::LeadingInteger<int32_t>(text),
                   qor::LeadingInteger<int32_t>(text.substr(cross + 1))};
  // Without an "@", or with no number after it, the refresh stays 0: "1920x1080" gives any rate.
  if (at != text.npos)
    std::from_chars(text.data() + at + 1, text.data() + text.size(), mode.refresh);
  // Both limits are inclusive: 320x200 passes, 16385x1080 does not.
  if (mode.width < 320 || mode.height < 200 || std::max(mode.width, mode.height) > kLargestSide) {
    return std::nullopt;
  }
  return mode;
}

float HighestRefreshAt(std::span<const DisplayMode> modes, int32_t width, int32_t height) {
  float highest = 0;
  for (const DisplayMode& mode : modes) {
    if (mode.width == width && mode.height == height) highest = std::max(highest, mode.refresh);
  }
  return highest;
}

bool DesktopBelowHighest(const DisplayMode& desktop, float highest) {
  // An unknown desktop, with zeros, is not reported as too slow, nor is an unknown `highest` of 0,
  // as the difference is then negative. 60 Hz against 144 counts; 59.94 against 60 does not.
  return desktop.width > 0 && desktop.refresh > 0 && highest - desktop.refresh >= 1;
}

std::vector<MonitorInfo> ListDisplays() { return qor::ui::GetDisplays(); }

std::vector<DisplayMode> ListDisplayModes(int32_t display, const qor::ui::Window* window) {
  std::vector<DisplayMode> modes;
  std::set<std::string> seen;
  for (const qor::ui::DisplayMode& listed : qor::ui::GetFullscreenDisplayModes(display, window)) {
    const DisplayMode mode = FromRuntime(listed);
    // The printed text is the key, so 60 and 60.02 Hz at one size are the same entry and the first
    // listed stays.
    if (mode.width >= 640 && mode.height >= 480 && seen.insert(mode.Value()).second) {
      modes.push_back(mode);
    }
  }
  return modes;
}

DisplayMode DesktopDisplayMode(int32_t display, const qor::ui::Window* window) {
  return FromRuntime(qor::ui::GetDesktopDisplayMode(display, window));
}

void ApplyFullscreenMode(qor::ui::Window* window, int32_t display, std::string_view mode_text) {
  if (!window) return;
  // This list leaves out sizes below 640 x 480, so a smaller mode that still parses finds no
  // highest refresh and is tried as asked.
  const std::vector<DisplayMode> modes = ListDisplayModes(display, window);
  const DisplayMode desktop = DesktopDisplayMode(display, window);
  LogRefresh(desktop, modes);
  if (const std::optional<DisplayMode> asked = ParseDisplayMode(mode_text)) {
    ApplyExclusive(*window, display, *asked, modes);
  } else {
    ApplyBorderless(*window, display, desktop, modes);
  }
}

}  // namespace varnok
