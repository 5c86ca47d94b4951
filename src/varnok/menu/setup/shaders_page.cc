// Page 12: the renderer makes its stored pipelines while the game starts behind the page.
#include "varnok/menu/setup/shaders_page.h"

#include <cmath>
#include <thread>

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/settings/startup.h"

namespace varnok::menu {
namespace {

using kit::Button;

constexpr char kIntroduction[] =
    "Your graphics card is building every shader the game uses, once, so nothing stutters or pops "
    "in while you play. This happens after you install and after each update.";
constexpr ImU32 kTrack = 0x261b2422;
constexpr ImU32 kStripe = 0xff297a4f;
constexpr ImU32 kRowFill = 0xffb8d3dc;
// ImGui's clock at the program's start; before it the window shows only the backdrop.
constexpr double kFirstDrawAt = 0.6;

// The content column of the progress.
struct Column {
  // All three are in pixels, already scaled, so the drawing code below multiplies only its own
  // offsets by `s`.
  float left;
  float top;
  float width;
};

// The switch has no setting of its own: a positive thread count in the cvar means on, and the "0"
// that `ToggleFullCpu` writes means off.
bool FullCpu(const GameMenu& menu) {
  return qor::LeadingInteger<int>(menu.Cvar("prismark_compile_threads")) > 0;
}

// Picks the next page; the first case that holds wins, so their order matters. A page opened as a
// setup step goes on to the ready step even if a game start was asked for, and that request stays
// set. If `RenameRequired` is true in the last case, no page is set here.
void GoOn(GameMenu& menu, double now) {
  SetupFlow& flow = menu.State<SetupFlow>();
  // The exchange reads and clears the flag in one go, so a later visit to the shaders page does
  // not lead to the ready step again.
  if (std::exchange(flow.shaders_in_setup, false)) {
    menu.page = Page::kSetupReady;
    menu.row = 0;
    menu.settings_view.scroll = 0;
  } else if (std::exchange(menu.launcher.game_start_asked, false)) {
    menu.page = Page::kStarting;
    menu.launcher.starting_since = now;
    QOR_LOG_INFO("VN launcher: the game's shaders are ready; it signs in behind our page");
  } else if (EnvSwitchOn("VN_AUTO_JOIN") && !EnvSwitchOn("VN_LAUNCHER_TEST")) {
    menu.page = Page::kMainMenu;
    menu.row = 0;
  } else if (menu.settings.Is("player_name_chosen", "1") &&
             menu.settings.Is("launcher_setup", "done")) {
    menu.page = Page::kLauncherHome;
    menu.menu_row = 0;
  } else if (!RenameRequired(menu)) {
    BeginSetup(menu);
  }
}

Column OwnScreen(Frame& frame) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  MenuBackdrop(frame);
  kit::Brand(frame.draw, stage.At(40, 28), s);
  Prompts(frame, stage.At(40, 654), {{Button::A, FullCpu(menu) ? "FULL CPU: ON" : "FULL CPU: OFF"}},
          16);
  const Rect card = stage.Box(240, 130, 1040, 500);
  const kit::Turn lean(frame.draw, card.centre(), 0.4f);
  kit::Paper(frame.draw, card, s, /*uneven_edge=*/false);
  kit::Spaced(frame.draw, fonts.caption, 15 * s, stage.At(284, 164), kit::kInkSoft,
              ShadersAfterUpdate() ? fmt::format("UPDATED TO VERSION {}", VnVersion())
                                   : std::string("BEFORE YOU PLAY"),
              2 * s);
  kit::Heading(frame.draw, 56 * s, stage.At(284, 188), kit::kInk, "PREPARING THE SHADERS", 2 * s,
               712 * s);
  const float height = kit::Wrapped(frame.draw, fonts.plain, 19 * s, stage.At(284, 256),
                                    kit::kInkBody, kIntroduction, 712 * s);
  // The text starts at 284 and is 712 wide, which leaves 44 units to the card's edge on both
  // sides. The top follows the wrapped height, so a longer introduction moves the progress down
  // instead of running into it.
  return {stage.At(284, 0).x, stage.At(0, 256).y + height + 20 * s, 712 * s};
}

Column SetupStep(Frame& frame) {
  const float s = frame.stage.scale;
  // One array serves both calls: `SetupFrame` measures it to keep the foot clear, and `Prompts`
  // draws it. Different cues or text sizes would make the foot miss the strip.
  const Cue cues[] = {{Button::A, FullCpu(frame.menu) ? "FULL CPU: ON" : "FULL CPU: OFF"}};
  const SetupPanel panel = SetupFrame(frame, 8, cues);
  Prompts(frame, frame.stage.At(kSetupStripX, kSetupStripY), cues, kSetupStripText);
  const float y = SetupTitle(frame, panel, 8, "PREPARING THE SHADERS", kIntroduction);
  return {panel.min.x + 24 * s, y + 8 * s, panel.width() - 48 * s};
}

// Gives whether counts are shown.
bool EaseBar(ShaderPageState& page, const GameLink::ShaderProgress& progress, double now) {
  // An empty queue also has to stop here because the fraction below divides by it. This is the one
  // place that sets the bar back, to 0.
  if (progress.queued == 0 || progress.loading == 0) {
    page.shader_bar = 0;
    return false;
  }
  const float fraction = std::min(1.0f, static_cast<float>(progress.done) / progress.queued);
  // Each frame covers 15% of the remaining way: from 0 towards 0.4 the bar goes to 0.06, then
  // 0.111. The maximum holds it still when the queue grows, as when 50 of 100 becomes 50 of 200
  // and the fraction drops from 0.5 to 0.25.
  page.shader_bar =
      std::max(page.shader_bar, page.shader_bar + 0.15f * (fraction - page.shader_bar));
  // Taken once, as the starting point for the rate in `TimeLeftText`. Pipelines that were done
  // before this frame would make the rate look too high.
  if (page.progress_seen_at < 0) {
    page.progress_seen_at = now;
    page.progress_seen_done = static_cast<int>(progress.done);
  }
  return true;
}

void StatusLine(Frame& frame, const Column& column, const ShaderPageState& page,
                const GameLink::ShaderProgress& progress, bool counts) {
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  kit::Text(frame.draw, fonts.plain, 17 * s, {column.left, column.top}, kit::kInk,
            counts ? fmt::format("{} of {} pipelines", progress.done, progress.queued)
                   : std::string("Checking"));
  if (!counts) return;
  // Empty until an estimate is possible, and then nothing shows at the right. The text is set
  // flush right by subtracting its measured width.
  const std::string left = TimeLeftText(progress.queued, progress.done, page.progress_seen_done,
                                        frame.now - page.progress_seen_at);
  kit::Text(frame.draw, fonts.caption, 17 * s,
            {column.left + column.width - kit::TextWidth(fonts.caption, 17 * s, left),
             column.top + 3 * s},
            kit::kInk, left);
}

void Stripes(ImDrawList* draw, const Rect& filled, float left, float s) {
  draw->PushClipRect(filled.min, filled.max, /*intersect_with_current_clip_rect=*/true);
  // Each stripe is 14 units wide with a gap of 14, and its top edge sits 22 units further right
  // than its bottom edge. Starting one period early fills the upper left corner: that first stripe
  // covers -6 to 8 at the top. The clip cuts off what leans out of the filled part.
  for (float x = left - 28 * s; x < filled.max.x; x += 28 * s) {
    draw->AddQuadFilled({x, filled.max.y}, {x + 14 * s, filled.max.y}, {x + 36 * s, filled.min.y},
                        {x + 22 * s, filled.min.y}, kStripe);
  }
  draw->PopClipRect();
}

void Bar(Frame& frame, const Column& column, const ShaderPageState& page, bool counts) {
  const float s = frame.stage.scale;
  const Rect track = Rect::Sized({column.left, column.top + 32 * s}, {column.width, 22 * s});
  kit::Fill(frame.draw, track, kTrack);
  if (counts) {
    const float width = column.width * page.shader_bar;
    if (width > 0) {
      const Rect filled = Rect::Sized(track.min, {width, track.height()});
      kit::Fill(frame.draw, filled, kit::kGreen);
      Stripes(frame.draw, filled, column.left, s);
    }
  } else {
    // Without counts a block slides across instead. `t` runs from 0 to 1.3 about every 1.7
    // seconds; the head is `t` and the tail trails by 0.3, both held within the track. At 0.15 the
    // block covers 0 to 0.15, at 1.2 it covers 0.9 to 1, and at 1.3 it has shrunk to nothing, so
    // the restart does not jump.
    const float t = 1.3f * static_cast<float>(frame.now * 0.6 - std::floor(frame.now * 0.6));
    const float from = std::max(0.0f, t - 0.3f), to = std::min(1.0f, t);
    kit::Fill(frame.draw,
              {{track.min.x + from * column.width, track.min.y},
               {track.min.x + to * column.width, track.max.y}},
              kit::kGreen);
  }
  // Drawn after the fills, so that the border lies over their edges.
  kit::Outline(frame.draw, track, kit::kInk, 2 * s);
  kit::Text(frame.draw, kit::GetFonts()->caption, 15 * s, {column.left, track.min.y + 36 * s},
            kit::kInkSoft, "Your PC may be slower until this finishes.");
}

// Gives whether it was clicked.
bool FullCpuRow(Frame& frame, const Column& column, bool on) {
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  // The first 32 units lead to the bar's top, as in `Bar`, and the other 70 clear the bar and the
  // line of text beneath it. A change of either offset in `Bar` needs one here.
  const float top = column.top + 32 * s + 70 * s;
  const Rect row = Rect::Sized({column.left, top}, {column.width, 62 * s});
  kit::Fill(frame.draw, row, kRowFill);
  const Rect box{{column.left + 14 * s, top + 14 * s}, {column.left + 40 * s, top + 40 * s}};
  kit::Fill(frame.draw, box, kit::kPaper);
  kit::Outline(frame.draw, box, kit::kInk, 3 * s);
  if (on) {
    const ImVec2 tick[] = {box.min + ImVec2(5 * s, 13 * s), box.min + ImVec2(11 * s, 20 * s),
                           box.min + ImVec2(22 * s, 6 * s)};
    frame.draw->AddPolyline(tick, 3, kit::kGreen, ImDrawFlags_None, 4 * s);
  }
  kit::Text(frame.draw, fonts.plain, 20 * s, {column.left + 54 * s, top + 8 * s}, kit::kInk,
            "Damn it, I paid for the full CPU");
  kit::Text(frame.draw, fonts.caption, 14 * s, {column.left + 54 * s, top + 38 * s}, kit::kInkSoft,
            "Uses every CPU core. Faster, but some PCs crash. From the next start.");
  return row.Clicked();
}

// `on` is the state before the press, so the value written and the word logged are its opposite.
void ToggleFullCpu(GameMenu& menu, bool on) {
  menu.SetCvar("prismark_compile_threads",
               on ? "0" : FullCpuThreads(std::thread::hardware_concurrency()));
  QOR_LOG_INFO("VN launcher: full CPU for the shaders {}", on ? "off" : "on");
}

// `EaseBar` has to run before `StatusLine` and `Bar`, because it sets the bar and the starting
// point they read. The switch is read before drawing and changed after it, so the whole frame
// shows one state and a press appears in the next.
void ProgressScreen(Frame& frame, ShaderPageState& page, const GameLink::ShaderProgress& progress) {
  GameMenu& menu = frame.menu;
  menu.NotePage("shaders");
  // `EndShaderPage` logs the pipeline count only if this was set, so a page that ended unseen
  // leaves no such line.
  page.shader_page_drawn = true;
  const bool on = FullCpu(menu);
  const bool in_setup = menu.State<SetupFlow>().shaders_in_setup;
  const Column column = in_setup ? SetupStep(frame) : OwnScreen(frame);
  const bool counts = EaseBar(page, progress, frame.now);
  StatusLine(frame, column, page, progress, counts);
  Bar(frame, column, page, counts);
  const bool clicked = FullCpuRow(frame, column, on);
  if (!in_setup && kit::WatermarkOn()) {
    kit::Stamp(frame.draw, frame.stage.At(1112, 665), frame.stage.scale, -6, 1, false);
  }
  if (clicked || frame.input.a) ToggleFullCpu(menu, on);
}

}  // namespace

GameLink::ShaderProgress ReadShaderProgress(GameMenu& menu, ShaderPageState& page, double now) {
  const auto read = menu.game->shader_progress();
  GameLink::ShaderProgress progress = read.value_or(GameLink::ShaderProgress{.finished = 1});
  if (page.shader_wait_started < 0) return progress;
  // A renderer that has not begun reports its work as finished.
  if (menu.game->RendererOn() && !menu.game->RendererDraws() &&
      now - page.shader_wait_started <= kRendererWaitSeconds) {
    return {};
  }
  // Ends the wait for good: later frames return early above and take the progress as it is read.
  page.shader_wait_started = -1;
  return progress;
}

std::optional<ShaderPageEnd> ShaderPageEnds(const GameMenu& menu,
                                            const GameLink::ShaderProgress& progress) {
  // Checked first, so work that is already over gets its version stored even when it could have
  // gone on behind the menus.
  if (progress.finished) return ShaderPageEnd::kPreparedNow;
  if (ShadersPreparedAtStart() || menu.launcher.shaders_behind_join) {
    return ShaderPageEnd::kBehindMenus;
  }
  return std::nullopt;
}

void EndShaderPage(GameMenu& menu, ShaderPageEnd end, uint32_t done, double now) {
  if (menu.State<ShaderPageState>().shader_page_drawn) {
    QOR_LOG_INFO("VN shader screen: {} pipelines made", done);
  }
  // The version is not stored in this case, because the work is still going on.
  if (end == ShaderPageEnd::kBehindMenus) {
    menu.shaders = {.behind_menus = true, .behind_since = now};
  } else if (!menu.settings.Is("shaders_prepared_for", VnVersion())) {
    menu.settings.Store("shaders_prepared_for", VnVersion());
    QOR_LOG_INFO(
        "VN shaders: prepared for v{} ({} pipelines); no shader page again until an update",
        VnVersion(), done);
  }
  GoOn(menu, now);
}

std::string TimeLeftText(uint32_t queued, uint32_t done, int seen_done, double seconds_seen) {
  // No estimate within the first two seconds or without progress since the first counts; this also
  // keeps the rate above zero for the division.
  if (seconds_seen <= 2 || static_cast<int>(done) <= seen_done) return {};
  const double rate = (static_cast<double>(done) - seen_done) / seconds_seen;
  // With 1000 queued, 300 done, 100 at first sight and 10 seconds seen, the rate is 20 a second
  // and 35 seconds are left. The subtraction is made in double, so more done than queued goes
  // negative instead of wrapping, and the maximum below shows it as 1.
  const auto seconds = static_cast<long>((static_cast<double>(queued) - done) / rate);
  // Adding 30 rounds to the nearest minute: 200 seconds give 230 / 60, so 3.
  if (seconds > 59) return fmt::format("about {} minutes left", (seconds + 30) / 60);
  return fmt::format("about {} seconds left", std::max(seconds, 1L));
}

std::string FullCpuThreads(unsigned hardware_threads) {
  // `hardware_concurrency` may report 0 when the count is unknown, which becomes 4 here; 16 stays
  // 16. The result is never "0", which would read as off in `FullCpu`.
  return std::to_string(hardware_threads < 5 ? 4 : hardware_threads);
}

void ShadersPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  ShaderPageState& page = menu.State<ShaderPageState>();
  const GameLink::ShaderProgress progress = ReadShaderProgress(menu, page, frame.now);
  // The end is tested before the first-draw time, so finished work leaves the page without a frame
  // of it being seen.
  if (const auto end = ShaderPageEnds(menu, progress)) {
    return EndShaderPage(menu, *end, progress.done, frame.now);
  }
  if (frame.now < kFirstDrawAt) return;
  ProgressScreen(frame, page, progress);
}

}  // namespace varnok::menu
