// What the steps of the first-time setup share, and what the shaders page keeps. Each is one of the
// menu's `State<T>()` records. UI thread only.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "varnok/kit/rect.h"
#include "varnok/menu/core/page.h"

namespace varnok::menu {

class GameMenu;
struct Frame;
struct Cue;

// The steps: game files, soldier name, display, graphics, controls, button prompts, voice chat,
// shaders and ready.
inline constexpr int kSetupSteps = 9;

struct SetupRow {
  std::string_view title;
  std::string_view subtitle;
};

inline constexpr std::array<SetupRow, kSetupSteps> kSetupRows{{
    {"GAME FILES", "YOUR COPY OF THE GAME"},
    {"SOLDIER NAME", "WHAT PLAYERS SEE"},
    {"DISPLAY", "WINDOW, RESOLUTION, FRAME RATE"},
    {"GRAPHICS", "PRESET, UPSCALING, LIGHTING"},
    {"CONTROLS", "MOUSE, KEYBOARD, CONTROLLER"},
    {"BUTTON PROMPTS", "XBOX, PLAYSTATION, KEYBOARD"},
    {"VOICE CHAT", "OPEN MIC OR PUSH TO TALK"},
    {"SHADERS", "PREPARED ONCE, NOW"},
    {"READY", "THE PLAYTEST, THEN PLAY"},
}};

// The name of the step after each; nothing follows READY.
inline constexpr std::array<std::string_view, kSetupSteps> kSetupNext{
    "SOLDIER NAME", "DISPLAY", "GRAPHICS", "CONTROLS", "BUTTON PROMPTS",
    "VOICE CHAT",   "SHADERS", "READY",    ""};

// The sub-steps of the setup settings page.
enum SetupSubStep { kSubStepDisplay, kSubStepGraphics, kSubStepControls };

struct SetupFlow {
  // The first-time setup runs: it began at the soldier name and has not reached home.
  bool in_setup = false;
  int setup_sub_step = kSubStepDisplay;
  // The shaders page runs as step 8, and opens the ready step when it ends.
  bool shaders_in_setup = false;
  // Before this time the next-page press of the settings steps counts as none.
  double next_page_after = 0;
  bool skip_question_open = false;
  // The highlighted option of the button prompt step.
  int prompt_cursor = 0;
  // 0 open mic, 1 push to talk; -1 until read from the settings.
  int voice_choice = -1;
};

// The shaders page.
struct ShaderPageState {
  // When `PrepareShadersAtStart` opened the page; negative when the renderer is not waited for.
  double shader_wait_started = -1;
  // The progress was drawn since the page opened.
  bool shader_page_drawn = false;
  // From 0 to 1; it eases towards the count and never goes back.
  float shader_bar = 0;
  // The first frame that showed counts, for the time left. Negative until then.
  double progress_seen_at = -1;
  int progress_seen_done = 0;
};

// Before this time the game files step and its browser count every press as none.
struct SetupInputGate {
  double input_after = 0;
};

// The content panel of a step, in pixels.
using SetupPanel = kit::Rect;

// Where a step's prompt strip starts at the foot, in stage units, and the size of its text.
inline constexpr float kSetupStripX = 48, kSetupStripY = 662, kSetupStripText = 15;

// The frame of steps 3 to 9 around their content, with its foot clear of the step's prompt strip
// of `strip`. Gives the content panel.
SetupPanel SetupFrame(Frame& frame, int step, std::span<const Cue> strip);
// The kicker, the title and the introduction, which may be empty. Gives the y in pixels where the
// step's own content starts.
float SetupTitle(Frame& frame, const SetupPanel& panel, int step, std::string_view title,
                 std::string_view introduction);
// The kicker line of a step: "STEP 3 OF 9 · NEXT: GRAPHICS".
std::string SetupKicker(int step);

// The setup's own presses on the settings and button prompt steps: auto detect, skip, next page and
// back.
void SetupKeys(Frame& frame);
// Straight to that step, leaving out those between.
void SetupJump(GameMenu& menu, Page page);
// One step back: to the step before, as the back press of the setup's pages does.
void SetupBack(GameMenu& menu);
// The first-time setup begins at the soldier name.
void BeginSetup(GameMenu& menu);

}  // namespace varnok::menu
