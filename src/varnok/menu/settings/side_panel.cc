/*
 * Draws the left column from the top down: each tab entry gives back its rectangle, whose lower
 * edge is where the next one starts, and the PC facts follow below the last. Entries differ in
 * height, since their subtitles are broken to the panel's width and the lines counted first. The
 * panel itself switches nothing; the clicked tab goes to the caller.
 */
#include "varnok/menu/settings/side_panel.h"

#include <algorithm>
#include <vector>

#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {
namespace {

// Indexed by tab, so the order must be that of SettingsTab. A list with too few texts still
// compiles and leaves the last ones empty.
constexpr std::array<std::string_view, SettingsView::kTabCount> kTabSubs{
    "WINDOW, RESOLUTION, FRAME RATE",          "PRESETS, UPSCALING, LIGHTING", "VOLUME, VOICE CHAT",
    "MOUSE, KEYBOARD, CONTROLLER, AIM ASSIST", "NAME, LANGUAGE, CHAT",         "LETTERED FLAGS"};

constexpr float kMargin = 20;
constexpr float kSubSize = 8;
constexpr float kSubSpacing = 1.2f;
constexpr float kSubPitch = 10;

constexpr ImU32 kFaintCream = kit::WithAlpha(kit::kCream, 0x1e);

// Calls `each` with every line of the text broken at spaces, and gives how many there are. It
// keeps no list, as the panel breaks its texts anew in every frame.
template <typename Each>
size_t ForEachSubtitleLine(std::string_view text, float width, float s, Each each) {
  const auto fits = [&](std::string_view line) {
    return kit::SpacedWidth(kit::GetFonts()->caption, kSubSize * s, line, kSubSpacing * s) <= width;
  };
  size_t count = 0;
  while (!text.empty()) {
    // Starts with all that is left and drops words from the end until the line fits. A single word
    // that is too wide is given whole and runs over, so the loop still moves on.
    std::string_view line = text;
    while (!fits(line) && line.rfind(' ') != line.npos) line = line.substr(0, line.rfind(' '));
    each(count++, line);
    // The extra 1 takes the space at the break. The last line has none, and min keeps
    // remove_prefix within the text.
    text.remove_prefix(std::min(line.size() + 1, text.size()));
  }
  return count;
}

// Gives the entry's rectangle.
Rect TabEntry(Frame& frame, int tab, ImVec2 position, float width) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  // The 32 is kMargin on the left and 12 on the right.
  const float line_width = width - 32 * s;
  // This pass only counts: the background needs the entry's height and has to be drawn before the
  // text that lies on it.
  const size_t lines =
      ForEachSubtitleLine(kTabSubs[tab], line_width, s, [](size_t, std::string_view) {});
  // One line gives a height of 53, two give 63, three 73. The count is unsigned, so every subtitle
  // needs at least one line, or lines - 1 would wrap round to a huge number.
  const Rect box = Rect::Sized(position, {width, (53 + kSubPitch * (lines - 1)) * s});
  const Rect strip = Rect::Sized(position, {5 * s, box.height()});

  ImU32 name_colour = kit::kLinen, sub_colour = kit::kKhaki;
  if (tab == frame.menu.settings_view.tab) {
    kit::PaperArt(frame.draw, box);
    kit::Fill(frame.draw, strip, kit::kStampRed);
    name_colour = kit::kInk;
    sub_colour = kit::kInkFaint;
  } else if (box.Hovered()) {
    kit::Fill(frame.draw, box, kFaintCream);
    kit::Fill(frame.draw, strip, kit::WithAlpha(kit::kCream, 0x6e));
    name_colour = kit::kCream;
    sub_colour = kit::kLinen;
  }
  kit::GameText(frame.draw, kit::GameFont::HeadlineMedium, 15 * s, position + stage.By(kMargin, 10),
                name_colour, settings_page::kTabNames[tab]);
  ForEachSubtitleLine(kTabSubs[tab], line_width, s, [&](size_t index, std::string_view line) {
    kit::Spaced(frame.draw, kit::GetFonts()->caption, kSubSize * s,
                position + stage.By(kMargin, 34 + kSubPitch * index), sub_colour, line,
                kSubSpacing * s);
  });
  return box;
}

void FactLine(Frame& frame, const PcFact& fact, const Rect& panel, float y) {
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = frame.stage.scale, size = 11.5f * s;
  const float left = panel.min.x + kMargin * s, right = panel.max.x - kMargin * s;
  kit::Text(frame.draw, fonts.plain, size, {left, y}, kit::kSand, fact.caption);

  // The 50 is both margins of 20 and a gap of 10 after the caption.
  const float room = panel.width() - kit::TextWidth(fonts.plain, size, fact.caption) - 50 * s;
  const float natural = kit::TextWidth(fonts.bold, size, fact.value);
  // A value 200 wide with room for 160 is drawn at 0.8. With room for 100 it stops at 0.7, so that
  // it stays readable, and at 140 wide it runs into the caption's side.
  const float shrink = natural > room ? std::max(room / natural, 0.7f) : 1;
  // The right edge stays put, and half the lost height is added to y so that a smaller value keeps
  // to the middle of its line.
  kit::Text(frame.draw, fonts.bold, size * shrink,
            {right - natural * shrink, y + size * (1 - shrink) / 2}, kit::kLinen, fact.value);
  kit::Fill(frame.draw, {{left, y + 21 * s}, {right, y + 22 * s}},
            kit::WithAlpha(kit::kCream, 0x14));
}

void PcFacts(Frame& frame, const Rect& panel, float y) {
  const float s = frame.stage.scale;
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 9.5f * s, {panel.min.x + kMargin * s, y},
              kit::kKhaki, "YOUR PC · AUTO DETECT", 2 * s);
  y += 18 * s;
  for (const PcFact& fact : YourPc(frame.menu)) {
    FactLine(frame, fact, panel, y);
    y += 27 * s;
  }
}

}  // namespace

std::optional<int> SidePanel(Frame& frame, const Rect& panel) {
  kit::Fill(frame.draw, panel, 0xcc0b0f0d);
  kit::Outline(frame.draw, panel, kFaintCream);
  std::optional<int> clicked;
  float y = panel.min.y;
  for (int tab = 0; tab < SettingsView::kTabCount; ++tab) {
    const Rect entry = TabEntry(frame, tab, {panel.min.x, y}, panel.width());
    if (entry.Clicked()) clicked = tab;
    y = entry.max.y;
  }
  PcFacts(frame, panel, y + 16 * frame.stage.scale);
  return clicked;
}

}  // namespace varnok::menu
