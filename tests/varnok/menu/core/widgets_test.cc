/*
 * Checks how the shared menu widgets draw and answer input, mostly by giving the probe page a draw
 * function with just what a test needs. The harness then runs frames, clicks or taps pad buttons,
 * and the test compares single pixels of a screenshot or the presses collected by TakePresses.
 * Widgets and clicks are placed in stage units, so pixel checks after a resize convert them by
 * hand. A new draw function has no effect until a frame has run.
 */
#include "varnok/menu/widgets/widgets.h"

#include "qor/cvar/registry.h"
#include "tests/varnok/menu/core/core_test.h"
#include "varnok/menu/online/join_gates.h"

namespace varnok::menu {
namespace {

using kit::Button;

// The test below samples this layout: stage (300, 560) is the right end of the green button, and
// (60, 670) lies on the first prompt, Back.
void DrawEveryWidget(Frame& frame) {
  const Stage& stage = frame.stage;
  MenuBackdrop(frame);
  kit::FolderTab(frame.draw, stage.Box(70, 100, 220, 130), stage.scale, true, false);
  kit::FolderTab(frame.draw, stage.Box(215, 100, 365, 130), stage.scale, false, false);
  kit::Paper(frame.draw, stage.Box(48, 130, 760, 620), stage.scale, true);
  kit::StepBar(frame.draw, stage.At(760, 100), stage.scale, 3, 9);
  ChoiceCard(frame, stage.Box(80, 160, 390, 400), true,
             {.tag = "RECOMMENDED",
              .title = "OPEN MIC",
              .note = "No key to hold",
              .body = "Your squad hears you whenever you speak, and nobody else does.",
              .bullets = {"Both hands stay on the controls", "Best with a headset"}});
  ChoiceCard(frame, stage.Box(410, 160, 720, 400), false, {.title = "PUSH TO TALK"});
  GreenButton(frame, stage.Box(80, 540, 320, 584), Button::A, "CONTINUE");
  MapPicture(frame, stage.Box(800, 130, 1232, 380), "Iwo Jima");
  InfoCard(frame, stage.Box(800, 410, 1005, 590),
           {Info::Kind::kCommunity, Button::Y, "COMMUNITY", "Meet other players",
            "News, help and people to play with."});
  InfoCard(
      frame, stage.Box(1027, 410, 1232, 590),
      {Info::Kind::kSteam, Button::X, "LIBRARY", "Add to Steam", "Start it from your library."});
  Prompts(frame, stage.At(48, 655),
          {{Button::B, "Back"},
           {Button::A, "Select", "", true},
           {Button::DPad, "Move"},
           {Button::Back, "Name"}},
          15);
  MenuChrome(frame);
  MenuFoot(frame);
}

TEST_F(CoreTest, WidgetsLieOnTheStageInAnyWindow) {
  Start(Page::kLauncherHome);
  probe().draw = DrawEveryWidget;
  Wait(1);
  EXPECT_EQ(ui.Screenshot("widgets").At(300, 560), 0x5d8a32);
  // A scale of 1.5, with the stage 320 pixels in.
  ui.Resize(2560, 1080);
  ui.RunFrames();
  // The click is in stage units and lands on pixel 320 + 60 * 1.5 = 410 by 670 * 1.5 = 1005. Taken
  // as a pixel, 60 would lie left of the stage.
  ClickAt(60, 670);
  EXPECT_EQ(TakePresses(), "b ");
  menu->popups.update = true;
  // This is stage (430, 410), just below the second choice card, where the page itself has no
  // green button. The green has to come from the question drawn over it.
  EXPECT_EQ(ui.Screenshot("widgets-question").At(320 + 645, 615), 0x5d8a32);
}

TEST_F(CoreTest, TheExperimentalWarningHoldsCloseForFiveSecondsWhereverTheStageLies) {
  Start(Page::kBrowser);
  JoinGates& gates = menu->State<JoinGates>();
  gates.experimental_server = {.name = "Pacific 120", .address = "127.0.0.1:9", .tick = 120};
  gates.experimental_at = ImGui::GetTime();
  menu->popups.experimental = true;
  // Close spans stage x 330 to 580 and Connect 600 to 850, from stage y 430 to 474.
  const test::Picture counting = ui.Screenshot("experimental-counting");
  EXPECT_EQ(counting.At(340, 436), 0x5d8a32);
  EXPECT_EQ(counting.At(610, 436), 0xdcd3b8);
  // This press falls within the five seconds, the next one after them. After both, Connect is
  // expected to be the green answer.
  Tap(kPadRight);
  Wait(5);
  Tap(kPadRight);
  // A scale of 1.5, with the stage 320 pixels in.
  ui.Resize(2560, 1080);
  const test::Picture ready = ui.Screenshot("experimental-ready");
  // Stage (340, 436) is now pixel (830, 654), and (610, 436) is pixel (1235, 654).
  EXPECT_EQ(ready.At(320 + 340 * 1.5, 436 * 1.5), 0xe4dcc4);
  EXPECT_EQ(ready.At(320 + 610 * 1.5, 436 * 1.5), 0x5d8a32);
  EXPECT_EQ(TakePresses(), "");
  Tap(kPadA);
  EXPECT_FALSE(menu->popups.experimental);
  EXPECT_TRUE(log.Has("VN join: Pacific 120 joined anyway (30 Hz, experimental)"));
}

TEST_F(CoreTest, AClickedPromptPressesItsButtonAndCellsLieTenApart) {
  Start(Page::kMainMenu);
  // An empty string means that a click on the cue gives no press at all, as for LT, RT, the d-pad
  // and Key.
  const std::pair<Button, const char*> presses[] = {
      {Button::A, "a "},         {Button::B, "b "},       {Button::X, "x "},  {Button::Y, "y "},
      {Button::LB, "lb "},       {Button::RB, "rb "},     {Button::LT, ""},   {Button::RT, ""},
      {Button::Start, "start "}, {Button::Back, "view "}, {Button::DPad, ""}, {Button::Key, ""},
  };
  for (const auto& [button, pressed] : presses) {
    probe().draw = [button](Frame& frame) {
      Prompts(frame, frame.stage.At(100, 600), {{button, "Go"}}, 15);
    };
    ClickAt(104, 610);
    EXPECT_EQ(TakePresses(), pressed) << static_cast<int>(button);
  }
  // Key cues look alike in every style, so the first cell's end is known here.
  float first_end = 0;
  probe().draw = [&](Frame& frame) {
    const ImVec2 start = frame.stage.At(100, 600);
    Prompts(frame, start, {{Button::Key, "One", "K"}, {Button::B, "Back"}}, 15);
    // Measures the first cell without painting it and turns its width in pixels back into stage
    // units. The result exists only once a frame has run this function, so RunFrames must come
    // before the first click.
    const kit::StripHit first =
        kit::PromptStrip(frame.draw, start, frame.stage.scale, kit::Style::Keyboard, Button::Key,
                         "K", "One", 15, false, /*paint=*/false);
    first_end = 100 + (first.max.x - start.x) / frame.stage.scale;
  };
  ui.RunFrames();
  // Five units past the end is inside the gap of ten and presses nothing; twelve is two units into
  // the next cell.
  ClickAt(first_end + 5, 610);
  EXPECT_EQ(TakePresses(), "");
  ClickAt(first_end + 12, 610);
  EXPECT_EQ(TakePresses(), "b ");
}

TEST_F(CoreTest, PromptsTakeTheKeyboardsStyleWhileItIsUsedLastElseTheSetting) {
  struct Case {
    const char* saved;
    const char* flag;
    const char* recorded;
    bool keyboard_last;
    kit::Style style;
  };
  // A keyboard used last wins over the saved ps3, and so does a recorded ps5. The saved value in
  // turn wins over the flag, which decides where nothing is saved. No case pairs the keyboard with
  // a recording.
  const Case cases[] = {
      {"ps3", "steam_deck", nullptr, false, kit::Style::PlayStation3},
      {"ps3", "steam_deck", nullptr, true, kit::Style::Keyboard},
      {"", "steam_deck", nullptr, false, kit::Style::SteamDeck},
      {"ps3", "steam_deck", "ps5", false, kit::Style::PlayStation5},
      {"", "keyboard", nullptr, false, kit::Style::Keyboard},
  };
  for (const Case& c : cases) {
    Create(*c.saved ? fmt::format("cvar.vn_button_prompts = {}\n", c.saved) : "");
    qor::cvar::SetFlagByName("vn_button_prompts", c.flag);
    if (c.recorded) {
      // Nothing here switches recording off again, so the next case relies on Create for a menu
      // that is not recording.
      menu->recorder.recording = true;
      menu->recorder.recorded["vn_button_prompts"] = c.recorded;
    }
    menu->input.device = c.keyboard_last ? Device::kKeyboardAndMouse : Device::kController;
    EXPECT_EQ(PromptStyle(*menu), c.style) << c.saved << " " << c.flag << " " << c.keyboard_last;
  }
}

TEST_F(CoreTest, AQuestionTakesTheFocusedAnswerAndBAlwaysTheFirst) {
  Start(Page::kMainMenu);
  std::optional<Answer> answer;
  // Each frame overwrites the answer, so the checks see what the last frame of a tap returned.
  probe().draw = [&](Frame& frame) { answer = Question(frame, "QUIT?", "Really?", "No", "Yes"); };
  Tap(kPadLeft);
  EXPECT_EQ(answer, std::nullopt);
  Tap(kPadA);
  EXPECT_EQ(answer, Answer::kSecond);
  Tap(kPadA | kPadB);
  EXPECT_EQ(answer, Answer::kFirst);
  // The question uses up A and B itself, so the page beneath gets neither.
  EXPECT_EQ(TakePresses(), "");
}

TEST_F(CoreTest, PicturesAppearWhenTheirFilesDoAndSurviveTheAtlasGrowing) {
  Start(Page::kMainMenu);
  constexpr uint32_t kCount = 8;
  const auto file = [&](uint32_t i) { return user_dir / fmt::format("{}.png", i); };
  probe().draw = [&](Frame& frame) {
    for (uint32_t i = 0; i < kCount; ++i) {
      kit::DrawImageFile(frame.draw, file(i), frame.stage.Box(100 * i, 0, 100 * i + 100, 100),
                         kit::Fit::kCover, 600);
    }
  };
  ui.RunFrames();
  for (uint32_t i = 0; i < kCount; ++i) {
    // Columns of two greens, which the reduction by two averages.
    test::Picture picture{1200, 600};
    // The width is even, so texel % 2 follows the column: columns alternate between i and 0x8000 +
    // i, which average to 0x4000 + i. The i in the lowest bits tells the pictures apart, so one
    // drawn in another's place would fail.
    for (uint32_t texel = 0; texel < 1200 * 600; ++texel)
      picture.pixels.push_back(texel % 2 * 0x8000 + i);
    ASSERT_TRUE(picture.SavePng(file(i)));
  }
  // A screenshot taken right after the files appear still shows nothing, since the earlier frames
  // found them missing. The pictures are due only after the wait.
  EXPECT_EQ(ui.Screenshot().At(50, 50), 0);
  Wait(2);
  const test::Picture screen = ui.Screenshot();
  for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(screen.At(100 * i + 50, 50), 0x4000 + i);
}

}  // namespace
}  // namespace varnok::menu
