/*
 * Draws one frame of the settings page and then acts on at most one page-level press. A running
 * key capture takes its presses first, then come the tab panel, the prompts and the tab's rows,
 * and the last step restarts, changes tab or leaves. Changes on the graphics tab go through the
 * menu's recorder, which holds them from frame to frame until Apply takes them or another tab is
 * shown. A click on the tab panel is only handed back, so that panel, prompts and rows all show
 * the same tab.
 */
#include "varnok/menu/settings/settings_page.h"

#include <algorithm>
#include <array>
#include <span>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/settings/side_panel.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

// While it lives, the graphics tab's changes wait for Apply. On any other tab it drops them.
class Staging {
 public:
  // Built anew in each frame for the tab that the frame shows. On the graphics tab, what earlier
  // frames staged stays in the list; elsewhere a list that isn't empty is logged and then cleared,
  // in that order because the log needs its size.
  explicit Staging(GameMenu& menu) : recorder_(menu.recorder) {
    recorder_.recording = ShowsGraphics(menu.settings_view);
    if (recorder_.recording || recorder_.recorded.empty()) return;
    QOR_LOG_INFO("VN settings: GRAPHICS left with {} changes not applied: dropped",
                 recorder_.recorded.size());
    recorder_.recorded.clear();
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  // Without this, a flag set outside the prompts and rows would be staged too, and not take
  // effect.
  ~Staging() { recorder_.recording = false; }

 private:
  FlagRecorder& recorder_;
};

void ApplyStaged(GameMenu& menu) {
  // With recording still on, SetCvar would stage each change again instead of setting it.
  menu.recorder.recording = false;
  // The exchange empties the recorder before the first flag is set, so the loop walks a list that
  // nothing else can change.
  for (const auto& [flag, value] : std::exchange(menu.recorder.recorded, {})) {
    QOR_LOG_INFO("VN settings: GRAPHICS applied {} = {}", flag, value);
    menu.SetCvar(flag, value);
  }
  // The caller's Staging is still alive and ends the recording itself.
  menu.recorder.recording = true;
}

void Title(Frame& frame, bool restart_due) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 10.5f * s, stage.At(48, 91),
              restart_due ? kit::kStampRed : kit::kKhaki,
              restart_due ? "SETTINGS MARKED NEXT START TAKE EFFECT WHEN THE GAME STARTS AGAIN"
                          : "EVERYTHING APPLIES IN GAME · SOME AT THE NEXT START",
              2 * s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 40 * s, stage.At(48, 105), kit::kCream,
                "SETTINGS");
}

void PromptStrip(Frame& frame, bool restart_due) {
  if (CaptureStrip(frame)) return;
  GameMenu& menu = frame.menu;
  const bool on_presets = ShowsGraphics(menu.settings_view) && OnPresetRow(menu);
  // As many as the strip can show, so that an idle frame allocates no list.
  std::array<Cue, 6> cues{Cue{Button::A, on_presets ? "USE THIS PRESET" : "CHANGE"},
                          Cue{Button::LB, "SECTION"}, Cue{Button::RB, "SECTION"}};
  // Three cues are fixed and up to three more follow: the preset to go back to, the restart, and
  // B. That makes 6 at the most, the size of the array, so one more kind of cue needs a larger
  // array.
  size_t count = 3;
  if (const std::string preset = PresetToGoBackTo(menu); !preset.empty()) {
    cues[count++] = {Button::X, "BACK TO " + qor::ToUpper(preset)};
  }
  if (restart_due) cues[count++] = {Button::Start, "RESTART TO APPLY", "P", /*lit=*/true};
  cues[count++] = {Button::B, "BACK"};
  Prompts(frame, frame.stage.At(48, 662), std::span(cues).first(count), 15);
}

// ButtonLabel repeats the size 10 and the spacing 1.5. Change them together, or labels sit off
// centre and the REMAP tab no longer fits its text.
float ButtonLabelWidth(const Stage& stage, std::string_view label) {
  return kit::SpacedWidth(kit::GetFonts()->caption, 10 * stage.scale, label, 1.5f * stage.scale);
}

void ButtonLabel(Frame& frame, const Rect& box, std::string_view label, ImU32 colour) {
  const float s = frame.stage.scale;
  const ImVec2 size(ButtonLabelWidth(frame.stage, label), 10 * s);
  kit::Spaced(frame.draw, kit::GetFonts()->caption, size.y, box.centre() - size / 2, colour, label,
              1.5f * s);
}

// True when it was clicked.
bool PanelButton(Frame& frame, const Rect& box, std::string_view label, bool lit) {
  const bool hovered = box.Hovered();
  kit::Fill(frame.draw, box, hovered ? 0xf01c2622 : 0xe60b0f0d);
  if (lit) {
    kit::Outline(frame.draw, box, kit::kStampRed, 1.5f * frame.stage.scale);
  } else {
    kit::Outline(frame.draw, box, kit::WithAlpha(kit::kCream, hovered ? 0x6e : 0x32));
  }
  ButtonLabel(frame, box, label, hovered || lit ? kit::kCream : kit::kLinen);
  return box.Clicked();
}

void GraphicsTab(Frame& frame, const Rect& panel, const Rect& help_panel) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  // The two buttons share the panel's width: at scale 1 that is 907 - 288 = 619, so each gets
  // 309.5 - 4 = 305.5 with 8 between them. They are 30 high and the rows end 38 above the panel's
  // bottom, which leaves a gap of 8.
  const Rect apply_box = Rect::Sized({panel.min.x, panel.max.y - 30 * stage.scale},
                                     {panel.width() / 2 - 4 * stage.scale, 30 * stage.scale});
  const Rect restore_box = apply_box.Moved({apply_box.width() + 8 * stage.scale, 0});
  const size_t staged = menu.recorder.recorded.size();
  // Both clicks are kept and acted on after the rows have run, so an edit made in this same frame
  // is staged before Apply takes the list. The count on the button was read before that and shows
  // such an edit one frame later.
  const bool apply = PanelButton(
      frame, apply_box, staged ? fmt::format("APPLY SETTINGS ({})", staged) : "APPLY SETTINGS",
      staged > 0);
  const bool restore = PanelButton(frame, restore_box, "RESTORE DEFAULTS", false);
  SettingsBody(frame, {panel.min, panel.max - stage.By(0, 38)}, help_panel);

  // One action a frame, with Apply first. X goes back to the last preset when PresetToGoBackTo
  // names one, and otherwise restores the defaults as the button does.
  if (apply || frame.input.y) {
    ApplyStaged(menu);
  } else if (restore || (frame.input.x && PresetToGoBackTo(menu).empty())) {
    RestoreGraphicsDefaults(menu);
  } else if (frame.input.x) {
    PresetBack(menu);
  }
}

void ControlsTab(Frame& frame, const Rect& panel, const Rect& help_panel) {
  constexpr std::string_view kLabel = "REMAP";
  const Stage& stage = frame.stage;
  // The 44 added to the label's width leaves 22 on each side, as ButtonLabel centres the text. The
  // rows start 28 lower, at the tab's foot.
  const Rect tab = Rect::Sized(panel.min + stage.By(6, 0),
                               stage.By(44, 28) + ImVec2(ButtonLabelWidth(stage, kLabel), 0));
  kit::FolderTab(frame.draw, tab, stage.scale, /*active=*/false, tab.Hovered());
  ButtonLabel(frame, tab, kLabel, kit::kInk);
  SettingsBody(frame, {panel.min + stage.By(0, 28), panel.max}, help_panel);
  if (tab.Clicked() || frame.input.x) ShowSettingsRows(frame.menu, kTabControls, kSubPageBindings);
}

void TabContent(Frame& frame) {
  const Rect panel = frame.stage.Box(288, 167, 907, 640);
  const Rect help_panel = frame.stage.Box(928, 167, 1232, 640);
  const SettingsView& view = frame.menu.settings_view;
  if (ShowsGraphics(view)) {
    GraphicsTab(frame, panel, help_panel);
  } else if (view.tab == kTabControls && view.controls_sub_page == kNoSubPage) {
    ControlsTab(frame, panel, help_panel);
  } else {
    SettingsBody(frame, panel, help_panel);
  }
}

void StepTab(GameMenu& menu, int step) {
  const SettingsView& view = menu.settings_view;
  // LB and RB do nothing while a controls sub-page is open; B closes it first.
  if (view.controls_sub_page != kNoSubPage) return;
  // Adding the count keeps the sum from going negative: with six tabs, a step of -1 from tab 0
  // gives (0 - 1 + 6) % 6 = 5, the last tab.
  ShowSettingsRows(menu, (view.tab + step + SettingsView::kTabCount) % SettingsView::kTabCount);
}

void Leave(GameMenu& menu) {
  // Reading the mark also clears it, so it steers one return only, and a later visit from the home
  // page doesn't end in the pause menu.
  if (std::exchange(menu.from_pause.settings, false)) {
    menu.page = Page::kPause;
    return;
  }
  menu.settings_view.from_launcher = false;
  menu.menu_row = kHomeSettings;
  // The home page turns into the main menu by itself once the game has reached its own.
  menu.page = Page::kLauncherHome;
}

}  // namespace

void SettingsA1Page(Frame& frame) {
  GameMenu& menu = frame.menu;
  // A reference and not a copy: the presses that CaptureKeyInto uses up, and those wiped below for
  // Start, must be gone from the checks at the end as well.
  const Input& input = frame.input;
  menu.NotePage("settings");
  CheckForUpdateWhenStale(menu);
  CaptureKeyInto(frame);
  menu.settings_view.tab = std::clamp(menu.settings_view.tab, 0, SettingsView::kTabCount - 1);
  // What is only staged calls for no restart yet.
  const bool restart_due = !ChangedStartKeys(menu).empty();

  MenuBackdrop(frame);
  const bool name_clicked = MenuChrome(frame);
  Title(frame, restart_due);
  const std::optional<int> clicked_tab = SidePanel(frame, frame.stage.Box(48, 167, 267, 640));
  {
    const Staging staging(menu);
    PromptStrip(frame, restart_due);
    // Start also counts as A, which must not change the cursor row on the way out.
    if (restart_due && input.start) frame.input = {.start = true};
    TabContent(frame);
  }
  MenuFoot(frame, /*stamp=*/true, /*content_bottom=*/640);

  if (restart_due && input.start) {
    RestartForSettings(menu, "Settings");
  } else if (name_clicked || input.view) {
    BeginAccount(menu, /*in_setup=*/false);
  } else if (clicked_tab) {
    ShowSettingsRows(menu, *clicked_tab);
  } else if (input.lb || input.rb) {
    // RB alone gives 1, LB alone -1, and both at once 0, which shows the same tab again.
    StepTab(menu, input.rb - input.lb);
  } else if (input.b && !SubPageBack(menu)) {
    // Reached only when B found no sub-page to close, so B goes up one level at a time.
    Leave(menu);
  }
}

}  // namespace varnok::menu
