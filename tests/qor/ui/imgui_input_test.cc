#include "qor/ui/imgui_input.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cctype>
#include <string_view>

#include "tests/support/ui/dialog_harness.h"

namespace qor::ui {
namespace {

using enum VirtualKey;

// A text field that has the keyboard, fed through the platform half as a window feeds it.
class TypingTest : public testing::Test {
 protected:
  TypingTest() {
    ui_.Click(40, 15);
    EXPECT_TRUE(ImGui::GetIO().WantTextInput);
  }

  // Small letters, which their capitals' keys type.
  void TapLetters(std::string_view letters) {
    for (const char letter : letters)
      ui_.QueueTap(static_cast<VirtualKey>(std::toupper(letter)), letter);
  }

  test::DialogHarness ui_;
  char text_[64] = "";
  test::FunctionDialog form_{&ui_.drawer(), [this] {
                               ImGui::SetNextWindowPos({0, 0});
                               ImGui::SetNextWindowSize({200, 100});
                               ImGui::Begin("form", nullptr, ImGuiWindowFlags_NoDecoration);
                               ImGui::InputText("##text", text_, sizeof(text_));
                               ImGui::End();
                             }};
};

// However slow the frames, all that is typed before one is in the field after it.
TEST_F(TypingTest, AFrameTakesEveryLetterTypedBeforeIt) {
  TapLetters("hello");
  ui_.QueueTap(kSpace, ' ');
  TapLetters("all");
  ui_.RunFrames(1);
  EXPECT_STREQ(text_, "hello all");
}

// Keys that type nothing and shortcuts still come as keys, each tap of them in its place among the
// letters, however many come before one frame.
TEST_F(TypingTest, EditsAndShortcutsKeepTheirPlaceAmongTheLetters) {
  TapLetters("hex");
  ui_.QueueTap(kBackspace);
  TapLetters("llo");
  ui_.QueueTap(kLeft);
  ui_.QueueTap(kLeft);
  TapLetters("w");
  ui_.RunFrames(12);
  EXPECT_STREQ(text_, "helwlo");

  // Some platforms send a character for a shortcut too.
  ui_.SetDown(kLeftControl, true);
  ui_.QueueTap(kA, 'a');
  ui_.SetDown(kLeftControl, false);
  TapLetters("ok");
  ui_.RunFrames(12);
  EXPECT_STREQ(text_, "ok");
}

}  // namespace
}  // namespace qor::ui
