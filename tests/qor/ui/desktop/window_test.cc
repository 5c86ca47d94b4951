// A real window on an X server, painted by the presenter and driven from the outside.

#include "qor/ui/window.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <thread>

#include "qor/input/input_system.h"
#include "qor/input/mnk.h"
#include "qor/ui/display.h"
#include "qor/ui/imgui_input.h"
#include "qor/ui/key_binds.h"
#include "qor/ui/vulkan/presenter.h"
#include "tests/support/ui/desktop.h"
#include "tests/support/ui/dialog_harness.h"
#include "tests/support/vulkan/test_device.h"

namespace qor::ui {
namespace {

using test::FunctionDialog;
using test::Xdotool;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// Owns a 400 by 200 window with a presenter and a dialog drawer attached. Tests send real input
// through xdotool and then run the event loop on their own thread until the effect is there.
class WindowTest : public testing::Test {
 protected:
  struct Probe {
    uint32_t x, y, color;
  };

  WindowTest() {
    window_->SetPresenter(presenter_.get());
    imgui_.SetPresenter(presenter_.get());
    imgui_.SetImmediateDrawer(immediate_drawer_.get());
    // Keys go to the focused window, so no test may start typing before the focus has arrived.
    Xdotool({"windowfocus", id_});
    EXPECT_TRUE(Until([&] { return window_->HasFocus(); }));
  }

  bool Until(const std::function<bool()>& condition) {
    return test::RunUntil(*context_, condition);
  }
  bool Shows(std::initializer_list<Probe> probes) {
    // One grab has to satisfy the whole list, so colours from different frames cannot add up to a
    // match. The grab is repeated because painting lags behind the change that caused it.
    return Until([&] {
      const test::Picture picture = test::GrabWindow(id_);
      return std::ranges::all_of(probes, [&](Probe p) { return picture.At(p.x, p.y) == p.color; });
    });
  }
  // Keeps the event loop running for the given time, where a plain sleep would stop painting as
  // well.
  void RunFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    EXPECT_TRUE(Until([&] { return std::chrono::steady_clock::now() > end; }));
  }
  void PointAt(int x, int y) {
    Xdotool({"mousemove", "--window", id_, std::to_string(x), std::to_string(y)});
  }

  // A guest frame for a square screen: red in the top left quarter and blue elsewhere, alpha 0.
  bool ShowGuestFrame(uint32_t size) {
    namespace util = vulkan::util;
    return presenter_->RefreshGuestOutput(size, size, 1, 1, [&](auto& base) {
      const auto& output = static_cast<vulkan::VulkanPresenter::RefreshContext&>(base);
      const auto texels = gpu_.HostBuffer(size * size * 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
      for (uint32_t i = 0; i < size * size; ++i) {
        const bool top_left = i % size < size / 2 && i / size < size / 2;
        // Texels have ten bits per channel with red lowest: 0x3FF is full red and 0x3FF << 20 full
        // blue. The top two bits, alpha, stay 0, and the picture must show regardless.
        reinterpret_cast<uint32_t*>(texels.mapping)[i] = top_left ? 0x3FF : 0x3FF << 20;
      }
      util::ImageUse before;
      // An earlier frame may still be sampling this image, so the copy has to wait for those
      // fragment stages. A fresh image has nothing to wait for.
      if (output.may_have_been_read) before.stages = util::kSampledByFragments.stages;
      gpu_.Submit([&](VkCommandBuffer commands) {
        const VkBufferImageCopy region = util::WholeImageCopy({size, size});
        util::RecordImageBarrier(gpu_.device(), commands, output.image, before,
                                 util::kTransferDestination);
        gpu_.vk().vkCmdCopyBufferToImage(commands, texels.buffer.get(), output.image,
                                         util::kTransferDestination.layout, 1, &region);
        util::RecordImageBarrier(gpu_.device(), commands, output.image, util::kTransferDestination,
                                 util::kSampledByFragments);
      });
      base.SetIs8bpc(true);
      return true;
    });
  }

  // The order matters: the window needs the context, the presenter and the immediate drawer need
  // the device, and the dialog drawer needs the window. Destruction runs the other way round.
  std::unique_ptr<WindowedAppContext> context_ = WindowedAppContext::Create();
  std::unique_ptr<Window> window_ = Window::Create(*context_, {.width = 400, .height = 200});
  const std::string id_ = test::XWindowId(*window_);
  test::VulkanTestDevice gpu_{/*with_presentation=*/true};
  std::unique_ptr<Presenter> presenter_ = gpu_.provider().CreatePresenter();
  std::unique_ptr<ImmediateDrawer> immediate_drawer_ = gpu_.provider().CreateImmediateDrawer();
  ImGuiDrawer imgui_{window_.get()};
};

TEST_F(WindowTest, KeepsShowingTheGuestUnderADialog) {
  FunctionDialog badge(&imgui_, [] {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::GetForegroundDrawList()->AddRectFilled({size.x / 2, size.y - 10}, size,
                                                  IM_COL32(0, 255, 0, 255));
  });
  ASSERT_TRUE(ShowGuestFrame(16));
  // The square picture is scaled to 200 by 200 and centred, so it covers x from 100 to 299 with
  // black bars beside it. Its red quarter ends at x 199 and y 99. The badge covers the right half
  // of the bottom ten rows, over picture and bar alike.
  EXPECT_TRUE(Shows({{99, 10, kBlack},
                     {100, 10, kRed},
                     {299, 10, kBlue},
                     {300, 10, kBlack},
                     {110, 180, kBlue},
                     {210, 195, kGreen}}));

  Xdotool({"windowsize", id_, "300", "500"});
  // In 300 by 500 the picture is 300 by 300 and the bars move above and below it, leaving rows 100
  // to 399.
  EXPECT_TRUE(Shows({{10, 99, kBlack}, {10, 100, kRed}, {10, 399, kBlue}, {299, 499, kGreen}}));

  window_->SetVisible(false);
  RunFor(std::chrono::milliseconds(50));
  window_->SetVisible(true);
  // No new guest frame was sent, so the last one has to come back with the window.
  EXPECT_TRUE(Shows({{10, 100, kRed}, {299, 499, kGreen}}));

  const test::ScopedFlag stretched("present_letterbox", "false");
  const test::ScopedFlag no_mailbox("vulkan_allow_present_mode_mailbox", "false");
  // Without the letterbox the picture fills the window, and rows 0 and 499, which were bars
  // before, show it.
  EXPECT_TRUE(Shows({{10, 0, kRed}, {10, 499, kBlue}}));
}

TEST_F(WindowTest, ThePresenterCanBeTakenAwayAndGivenBack) {
  // There is nothing to capture before the first guest frame.
  EXPECT_FALSE(presenter_->CaptureGuestOutput());
  window_->SetPresenter(nullptr);
  {
    const std::unique_ptr<Presenter> other = gpu_.provider().CreatePresenter();
    window_->SetPresenter(other.get());
    // The frame goes to the detached presenter, so the window, which now has the other one, stays
    // black.
    ASSERT_TRUE(ShowGuestFrame(8));
    EXPECT_TRUE(Shows({{110, 10, kBlack}}));
  }
  // A refresh whose callback returns false must not replace the last frame; the capture below is
  // still 8 wide, not 4.
  EXPECT_FALSE(presenter_->RefreshGuestOutput(4, 4, 1, 1, [](auto&) { return false; }));
  const auto picture = presenter_->CaptureGuestOutput();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 8u);
  EXPECT_TRUE(picture->is_8bpc);
  EXPECT_EQ(picture->texels.front(), 0x3FFu);

  window_->SetPresenter(presenter_.get());
  EXPECT_TRUE(Shows({{110, 10, kRed}}));
}

TEST_F(WindowTest, TakesGuestFramesOfChangingSizeFromAnotherThread) {
  std::atomic<bool> done = false;
  std::jthread guest([&] {
    // The size grows by 2 after every 9 frames: frame 89 gives 16 + 9 * 2 = 34, the width expected
    // at the end.
    for (uint32_t frame = 0; frame < 90; ++frame) EXPECT_TRUE(ShowGuestFrame(16 + frame / 9 * 2));
    done = true;
  });
  // This thread keeps painting while the other one delivers frames, so both use the presenter at
  // once.
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_TRUE(Shows({{110, 10, kRed}, {290, 190, kBlue}}));
  EXPECT_EQ(presenter_->CaptureGuestOutput().value().width, 34u);
}

TEST_F(WindowTest, ADialogTakesClicksTextAndTheClipboard) {
  char text[64] = "";
  int shortcuts = 0;
  RegisterBind("bind_test", "Q", "A test", [&] { ++shortcuts; });
  FunctionDialog form(&imgui_, [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({200, 100});
    ImGui::Begin("form", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::InputText("##text", text, sizeof(text));
    ImGui::End();
  });
  Xdotool({"key", "q"});
  // The key acts as a shortcut while no text field is active. The further frames make sure that
  // the form is laid out before it is clicked.
  ASSERT_TRUE(Until([&] { return shortcuts == 1 && ImGui::GetFrameCount() > 2; }));

  PointAt(40, 15);
  Xdotool({"click", "1"});
  ASSERT_TRUE(Until([&] { return ImGui::GetIO().WantTextInput; }));
  Xdotool({"type", "qA-7x"});
  Xdotool({"key", "BackSpace"});
  ASSERT_TRUE(Until([&] { return text == std::string_view("qA-7"); })) << text;
  // The q typed into the field must not have triggered the bind again.
  EXPECT_EQ(shortcuts, 1);

  SDL_SetClipboardText("\u00e4!");
  // Pastes at the cursor, selects everything and cuts it, so the field ends up empty and the
  // clipboard holds the typed and the pasted text together.
  Xdotool({"key", "ctrl+v", "ctrl+a", "ctrl+x"});
  ASSERT_TRUE(Until([&] { return text[0] == 0; })) << text;
  EXPECT_STREQ(ImGui::GetClipboardText(), "qA-7\u00e4!");
  UnregisterBind("bind_test");
}

TEST_F(WindowTest, TypesForADialogThatAsksWithoutATextField) {
  bool asking = true;
  std::string typed;
  FunctionDialog prompt(&imgui_, [&] {
    // Set directly in each frame, as no text field is there to do it; SDL's text input has to
    // follow the flag on and off.
    ImGui::GetCurrentContext()->PlatformImeData.WantTextInput = asking;
    for (ImWchar character : ImGui::GetIO().InputQueueCharacters) typed += character;
  });
  ASSERT_TRUE(Until([&] { return SDL_TextInputActive(window_->sdl_window()); }));
  Xdotool({"type", "Ok"});
  EXPECT_TRUE(Until([&] { return typed == "Ok"; }));
  asking = false;
  EXPECT_TRUE(Until([&] { return !SDL_TextInputActive(window_->sdl_window()); }));
}

// A key that opens a line starts text input with its press, before any frame has seen it, so
// that nothing typed before that frame is lost; while text input is on already, the character
// that such a key types itself is not delivered.
TEST_F(WindowTest, AKeyThatOpensALineStartsTextInputAtItsPress) {
  constexpr ImGuiKey kOpener = ImGuiKey_T;
  int presses = 0;
  bool on_when_seen = false;
  std::string typed;
  FunctionDialog line(&imgui_, [&] {
    SetTextOpeningKeys({&kOpener, 1});
    // The count rises with each press, but only the first one records whether text input was
    // already on.
    if (ImGui::IsKeyPressed(kOpener, /*repeat=*/false) && presses++ == 0)
      on_when_seen = SDL_TextInputActive(window_->sdl_window());
    ImGui::GetCurrentContext()->PlatformImeData.WantTextInput = presses > 0;
    for (ImWchar character : ImGui::GetIO().InputQueueCharacters) typed += character;
  });
  ASSERT_TRUE(Until([&] { return ImGui::GetFrameCount() > 2; }));
  Xdotool({"key", "t"});
  ASSERT_TRUE(Until([&] { return presses == 1; }));
  EXPECT_TRUE(on_when_seen);
  Xdotool({"type", "hello"});
  // The opening t is not part of the text: the result is "hello", not "thello".
  EXPECT_TRUE(Until([&] { return typed == "hello"; })) << typed;
  Xdotool({"key", "t"});
  ASSERT_TRUE(Until([&] { return presses == 2; }));
  Xdotool({"type", "a"});
  // The second t comes while text input is on and is dropped too, so only the a is added.
  EXPECT_TRUE(Until([&] { return typed == "helloa"; })) << typed;
}

// Keys typed while no frame runs, as during a slow one, are all taken by the next frame.
TEST_F(WindowTest, TheFrameAfterALineWasTypedHasAllOfIt) {
  int frames = 0;
  std::string typed;
  FunctionDialog line(&imgui_, [&] {
    ++frames;
    ImGui::GetCurrentContext()->PlatformImeData.WantTextInput = true;
    for (ImWchar character : ImGui::GetIO().InputQueueCharacters) typed += character;
  });
  ASSERT_TRUE(Until([&] { return SDL_TextInputActive(window_->sdl_window()); }));
  // The frames run on this thread, and none while the keys are typed.
  Xdotool({"type", "hello"});
  const int typed_by = frames;
  // Dear ImGui can spread queued input over several frames; here one more frame must be enough for
  // the whole word.
  ASSERT_TRUE(Until([&] { return frames > typed_by; }));
  EXPECT_EQ(typed, "hello");
}

TEST_F(WindowTest, PaintsAtTheDisplaysRateAndNotAtAllWhenIdle) {
  struct Counter : FunctionDialog {
    explicit Counter(ImGuiDrawer* drawer) : FunctionDialog(drawer, [this] { ++frames; }) {}
    bool NeedsContinuousPaint() const override { return animated; }
    int frames = 0;
    bool animated = true;
  } counter(&imgui_);
  const auto start = Clock::now();
  ASSERT_TRUE(Until([&] { return counter.frames >= 20; }));
  // 20 frames in more than 0.2 seconds means fewer than 100 a second, so painting is paced and
  // does not run freely.
  EXPECT_GT(SecondsSince(start), 0.2);

  counter.animated = false;
  // Lets frames that were already under way finish before the count is taken; after that, one
  // stray frame is tolerated.
  RunFor(std::chrono::milliseconds(100));
  const int frames = counter.frames;
  RunFor(std::chrono::milliseconds(200));
  EXPECT_LE(counter.frames, frames + 1);
}

TEST_F(WindowTest, RealKeysAndMouseActAsThePad) {
  input::InputSystem input;
  input.AttachWindow(window_.get());
  const auto pad = [&] { return input.GetState(0).value().gamepad; };
  PointAt(100, 100);
  // Polled for its effect alone, since the wait that follows does not read the pad.
  pad();
  ASSERT_TRUE(Until([&] { return SDL_GetWindowRelativeMouseMode(window_->sdl_window()); }));

  Xdotool({"keydown", "Shift_R", "keydown", "w", "mousedown", "1"});
  const input::GamepadState sprinting{
      .buttons = input::kButtonLeftStick, .right_trigger = 255, .thumb_ly = 32767};
  EXPECT_TRUE(Until([&] { return pad() == sprinting; }));
  // Screen y grows downwards and stick y upwards, so a move by -10 must give a positive thumb_ry.
  // The "--" keeps xdotool from reading -10 as an option.
  Xdotool({"mousemove_relative", "--", "20", "-10"});
  EXPECT_TRUE(Until([&] {
    const input::GamepadState state = pad();
    return state.thumb_rx > 0 && state.thumb_ry > 0;
  }));

  input::mnk::SetMouseLookActive(false);
  EXPECT_TRUE(Until([&] { return !SDL_GetWindowRelativeMouseMode(window_->sdl_window()); }));
  // This setting outlives the input system of this test, so it is put back.
  input::mnk::SetMouseLookActive(true);

  // Nothing stays pressed when the focus goes elsewhere.
  const auto other = Window::Create(*context_, {.width = 50, .height = 50});
  Xdotool({"windowfocus", test::XWindowId(*other)});
  EXPECT_TRUE(Until([&] { return !window_->HasFocus() && pad() == input::GamepadState{}; }));
  // The X server still holds these keys down, which would reach later tests.
  Xdotool({"keyup", "Shift_R", "keyup", "w", "mouseup", "1"});
}

TEST_F(WindowTest, KnowsItsDisplay) {
  const std::vector<DisplayInfo> displays = GetDisplays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_TRUE(displays[0].primary);
  EXPECT_EQ(Xdotool({"getdisplaygeometry"}),
            fmt::format("{} {}\n", displays[0].width, displays[0].height));
  // Display 7 does not exist, and the only display answers for it.
  EXPECT_EQ(GetDesktopDisplayMode(7, nullptr).height, displays[0].height);
  // A mode that the display does not offer is refused; no mode at all is accepted.
  EXPECT_FALSE(SetFullscreenDisplayMode(*window_, 1, DisplayMode{123, 456}));
  EXPECT_TRUE(SetFullscreenDisplayMode(*window_, 1, std::nullopt));
  EXPECT_EQ(GetVideoDriverName(), "x11");
}

}  // namespace
}  // namespace qor::ui
