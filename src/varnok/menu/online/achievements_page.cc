// Page 2: the game's achievements as the runtime keeps them, seven to a page.
#include <fmt/format.h>

#include <algorithm>

#include "qor/system/kernel_state.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/list_heading.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/pause.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;
using qor::system::AchievementInfo;

// Also fixes the layout: seven rows fill the space between the heading and the prompts.
constexpr int kPerPage = 7;

// Kept in the menu's state, so the page number lasts from one frame to the next.
struct AchievementsView {
  int page = 0;
};

struct Entry {
  AchievementInfo info;
  bool unlocked = false;
};

// Built anew for each frame, so an unlock shows at once. Without a kernel the list is empty, and
// the page says that nothing is loaded.
std::vector<Entry> Entries() {
  std::vector<Entry> entries;
  qor::system::KernelState* kernel = qor::system::kernel_state();
  if (!kernel) return entries;
  const qor::system::AchievementManager& achievements = kernel->achievements();
  for (AchievementInfo& info : achievements.ListAchievements()) {
    // Read before the next line moves `info` away.
    const bool unlocked = achievements.IsUnlocked(info.id);
    entries.push_back({std::move(info), unlocked});
  }
  return entries;
}

// Stops at both ends instead of going round. Buttons and the wheel are tested apart, so both in
// one frame can turn two pages. `last_page` must not be negative.
void Turn(int& page, int last_page, const Frame& frame) {
  const Input& input = frame.input;
  if (input.down || input.rb) page = std::min(last_page, page + 1);
  if (input.up || input.lb) page = std::max(0, page - 1);
  if (frame.io.MouseWheel < 0) page = std::min(last_page, page + 1);
  if (frame.io.MouseWheel > 0) page = std::max(0, page - 1);
}

void Row(Frame& frame, float top, const Entry& entry) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const bool on = entry.unlocked;
  kit::Fill(frame.draw, stage.Box(40, top, 1240, top + 62), on ? kBand : kBandDark);
  kit::Fill(frame.draw, stage.Box(40, top, 44, top + 62), on ? kAccent : kAccentDim);
  const ImU32 text = on ? kTextBright : kTextDim;
  kit::Text(frame.draw, fonts.plain, 20 * s, stage.At(64, top + 8), text, entry.info.title);
  // The locked wording is used only while the achievement is locked and has such a text; otherwise
  // the ordinary description stands in.
  const std::string& description = !on && !entry.info.locked_description.empty()
                                       ? entry.info.locked_description
                                       : entry.info.description;
  kit::Text(frame.draw, fonts.caption, 13 * s, stage.At(64, top + 36), text, description);
  RightAligned(frame, fonts.caption, 14, 1216, top + 22, on ? kPointsGreen : kTextDim,
               fmt::format("{}{}", entry.info.points, on ? "  UNLOCKED" : ""));
}

void Leave(GameMenu& menu) {
  // Reads and clears the flag in one step, so a later visit from the home page does not return to
  // the pause page.
  if (std::exchange(menu.from_pause.achievements, false)) {
    menu.page = Page::kPause;
    menu.pause.row = kPauseAchievements;
  } else {
    GoHome(menu, kHomeAchievements);
  }
}

}  // namespace

void AchievementsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("achievements");
  const std::vector<Entry> entries = Entries();
  const int count = static_cast<int>(entries.size());
  int unlocked = 0, points = 0, unlocked_points = 0;
  for (const Entry& entry : entries) {
    points += entry.info.points;
    // The points of a locked achievement are already in the total by now; only the unlocked sums
    // are skipped.
    if (!entry.unlocked) continue;
    ++unlocked;
    unlocked_points += entry.info.points;
  }
  // Rounds up: 15 achievements give (15 + 6) / 7 = 3 pages, and none give 0, which is why the last
  // page's index is held at 0 or more below.
  const int pages = (count + kPerPage - 1) / kPerPage;
  int& page = menu.State<AchievementsView>().page;

  MenuBackdrop(frame);
  kit::Fill(frame.draw, {{0, 0}, frame.io.DisplaySize}, kListVeil);
  ListHeading(frame, "VARNOK", "ACHIEVEMENTS");
  ListStatus(frame, fmt::format("{} OF {} UNLOCKED  /  {} OF {} POINTS", unlocked, count,
                                unlocked_points, points));
  // Turns before the rows are drawn, so the new page shows in this same frame.
  Turn(page, std::max(0, pages - 1), frame);

  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  if (entries.empty()) {
    kit::Wrapped(frame.draw, fonts.caption, 15 * s, frame.stage.At(40, 176), kTextPlain,
                 "The game's achievements are not loaded in this session.", 1200 * s);
  } else if (page * kPerPage < count) {
    const int end = std::min(count, (page + 1) * kPerPage);
    for (int i = page * kPerPage; i < end; ++i) {
      // Rows are 62 units high and 68 apart. The seventh starts at 176 + 6 * 68 = 584 and ends at
      // 646, above the prompts at 662.
      Row(frame, 176 + 68 * static_cast<float>(i - page * kPerPage), entries[i]);
    }
  }
  if (count > kPerPage) {
    kit::Spaced(frame.draw, fonts.caption, 12 * s, frame.stage.At(1120, 142), kit::kKhaki,
                fmt::format("PAGE {} OF {}", page + 1, pages), 2 * s);
  }
  // Drawn before B is read, because a click on the cue presses that button.
  Prompts(frame, frame.stage.At(40, 662), {{Button::B, "BACK"}}, 15);
  if (frame.input.b) Leave(menu);
}

// Starts at the first page on each opening, and notes the origin that Leave uses to choose the way
// back.
void OpenAchievements(GameMenu& menu, bool from_pause) {
  menu.State<AchievementsView>().page = 0;
  menu.from_pause.achievements = from_pause;
  menu.page = Page::kAchievements;
}

}  // namespace varnok::menu
