// Steps 3 to 5 of the setup: the display, graphics and controls tabs of the settings as steps, with
// the setup's own keys around them.
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/core/hidden_input.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/settings/presets.h"

namespace varnok::menu {
namespace {

using kit::Button;

// The shortest time between two page changes by RB, in the unit of frame.now: after one at 10.0,
// the next counts from 10.35.
constexpr double kNextPageGap = 0.35;

struct SubStepText {
  std::string_view page_name;
  int tab;
  std::string_view name;
  std::string_view about;
};

// Indexed by setup_sub_step, so the order must be that of the sub-steps. The step number shown is
// 3 plus the index: 3, 4 and 5.
constexpr SubStepText kSubSteps[] = {
    {"setup display", kTabDisplay, "DISPLAY",
     "How the game fills your screen and how fast it draws. Auto detect picks these for your PC; "
     "change any row with left and right."},
    {"setup graphics", kTabGraphics, "GRAPHICS",
     "The picture's quality. A preset sets every row at once: move over them with left and right, "
     "and A uses the one you are on. Medium suits a GTX 1060 or an RX 580 at 1080p, High an RTX "
     "2060 and up. Auto detect chooses one for your graphics card."},
    {"setup controls", kTabControls, "CONTROLS",
     "The mouse, the keyboard and the controller. Keyboard and mouse play works beside a "
     "controller; the keys are under Keyboard bindings."},
};

// A benchmark without a result counts as 0. A tier is applied in any case, but unless the ratio is
// above 0 the detection is stored as "pending" instead of "done".
void AutoDetect(GameMenu& menu) {
  const double ratio = GpuRatio(menu.game->GpuBenchmarkResult().value_or(0));
  ApplyTier(menu, TierForRatio(ratio), ratio, "");
  menu.settings.Set("auto_detect_gpu", ratio > 0 ? "done" : "pending");
  // Read after ApplyTier, so it is the frame rate that holds with the tier in place.
  menu.settings.Set("auto_detect_fps", menu.settings.View("frame_rate"));
  menu.settings.Save();
  // Passes over the remaining settings steps and the button prompts as well.
  SetupJump(menu, Page::kSetupVoice);
}

// The cues follow what the keys would do now: A names the preset only on the preset row, and X
// appears only when there is a preset to go back to.
std::vector<Cue> CuesOf(GameMenu& menu, int sub_step) {
  const bool on_presets = sub_step == kSubStepGraphics && OnPresetRow(menu);
  std::vector<Cue> cues{{Button::A, on_presets ? "USE THIS PRESET" : "CHANGE"},
                        {Button::RB, "NEXT PAGE"},
                        {Button::Start, "AUTO DETECT", "P"}};
  if (const std::string preset = PresetToGoBackTo(menu); !preset.empty()) {
    cues.push_back({Button::X, "BACK TO " + qor::ToUpper(preset)});
  }
  cues.push_back({Button::Y, "SKIP THE SETTINGS"});
  cues.push_back({Button::B, "BACK"});
  return cues;
}

void SkipQuestion(Frame& frame, const Rect& rows, const Rect& side) {
  GameMenu& menu = frame.menu;
  {
    // Its answers lie over the rows, which must not take the click as well.
    const HiddenInput hidden(frame);
    // Still drawn, so that the rows stay visible behind the question.
    SettingsBody(frame, rows, side);
  }
  const auto answer = Question(frame, "SKIP THE SETTINGS?",
                               "A badly set up game may play worse. You can change every setting "
                               "later in Settings.",
                               "Cancel", "Skip all");
  // No answer yet: the question stays open for the next frame.
  if (!answer) return;
  menu.State<SetupFlow>().skip_question_open = false;
  // Both answers have closed the question by now; only the second one leaves the settings.
  if (answer != Answer::kSecond) return;
  QOR_LOG_INFO("VN launcher: setup settings skipped");
  SetupJump(menu, Page::kSetupVoice);
}

// The rows move and change, but the setup's own buttons are not theirs.
void Body(Frame& frame, const Rect& rows, const Rect& side) {
  // The full input is kept aside, and the rows get a copy with just the moves, A and the view. Y,
  // Start, RB, B and X stay out of their reach.
  const Input input = frame.input;
  frame.input = {.up = input.up,
                 .down = input.down,
                 .left = input.left,
                 .right = input.right,
                 .a = input.a,
                 .view = input.view};
  SettingsBody(frame, rows, side);
  // Put back for the page's own keys, which are read after this. Whatever the rows did to their
  // copy is dropped.
  frame.input = input;
}

}  // namespace

// The keys that the steps share. At most one acts in a frame, in the order Start, Y, RB, B, since
// each may change the page under the next.
void SetupKeys(Frame& frame) {
  GameMenu& menu = frame.menu;
  SetupFlow& flow = menu.State<SetupFlow>();
  const Input& input = frame.input;
  if (input.start) return AutoDetect(menu);
  if (input.y) {
    flow.skip_question_open = true;
    menu.question_focus = 0;
    return;
  }
  if (input.rb && frame.now >= flow.next_page_after) {
    flow.next_page_after = frame.now + kNextPageGap;
    return SetupNext(menu);
  }
  // While a key is being captured, B must not leave the step.
  if (input.b && menu.input.capture_flag.empty()) SetupBack(menu);
}

void SetupSettingsA1Page(Frame& frame) {
  GameMenu& menu = frame.menu;
  SetupFlow& flow = menu.State<SetupFlow>();
  // The value indexes kSubSteps on the next line, so it is held to the three entries.
  flow.setup_sub_step = std::clamp(flow.setup_sub_step, 0, 2);
  const SubStepText& text = kSubSteps[flow.setup_sub_step];
  const float s = frame.stage.scale;
  menu.NotePage(text.page_name);
  // Set in each frame, so SettingsBody draws this step's tab whichever one was open before.
  menu.settings_view.tab = text.tab;
  CaptureKeyInto(frame);
  const int step = 3 + flow.setup_sub_step;
  const std::vector<Cue> cues = CuesOf(menu, flow.setup_sub_step);
  const SetupPanel panel = SetupFrame(frame, step, cues);
  // While a capture strip shows, it takes the place of the key prompts.
  if (!CaptureStrip(frame))
    Prompts(frame, frame.stage.At(kSetupStripX, kSetupStripY), cues, kSetupStripText);
  const float y = SetupTitle(frame, panel, step, text.name, text.about);
  // The rows end 242 units from the panel's right edge and the side column starts at 230, which
  // leaves a gap of 12 and a column 214 wide.
  const Rect rows{{panel.min.x + 16 * s, y}, {panel.max.x - 242 * s, panel.max.y - 16 * s}};
  const Rect side{{panel.max.x - 230 * s, y}, {panel.max.x - 16 * s, panel.max.y - 16 * s}};

  // Returns before the keys below, so that B or Start cannot move the setup while the question is
  // open.
  if (flow.skip_question_open) return SkipQuestion(frame, rows, side);
  Body(frame, rows, side);
  if (frame.input.x) PresetBack(menu);
  // B closes an open sub-page first; without one it falls to SetupKeys and goes back a step.
  if (frame.input.b && SubPageBack(menu)) return;
  SetupKeys(frame);
}

}  // namespace varnok::menu
