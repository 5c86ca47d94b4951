#include "prismark/device/overlay.h"

#include <imgui.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "qor/ui/imgui_drawer.h"
#include "qor/ui/window.h"
#include "qor/ui/window_listener.h"
#include "tests/support/gfx/gfx_test.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"

namespace prismark {
namespace {

namespace ui = qor::ui;
using test::Image;
using test::Rgba8;

constexpr Rgba8 kBackground{0, 0, 200, 255};

// A clipped red box, a half-transparent green one and a line of text.
class Boxes : public ui::ImGuiDialog {
 public:
  explicit Boxes(ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

  float red_top = 10;

 private:
  void OnDraw(ImGuiIO&) override {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->PushClipRect({10, 0}, {30, 100});
    list->AddRectFilled({0, red_top}, {100, red_top + 10}, IM_COL32(255, 0, 0, 255));
    list->PopClipRect();
    list->AddRectFilled({100, 10}, {120, 20}, IM_COL32(0, 255, 0, 51));
    list->AddText({10, 70}, IM_COL32_WHITE, "Varnok");
  }
};

// A button that counts its clicks, and a count of the presses of the Right key.
class Counter : public ui::ImGuiDialog {
 public:
  explicit Counter(ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

  int clicks = 0;
  int rights = 0;
  int double_clicks = 0;
  std::vector<double> click_times;

 private:
  void OnDraw(ImGuiIO&) override {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({200, 100});
    ImGui::Begin("Counter", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos({20, 20});
    if (ImGui::Button("Go", {60, 30})) {
      ++clicks;
      click_times.push_back(ImGui::GetTime());
    }
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) ++double_clicks;
    if (ImGui::IsKeyPressed(ImGuiKey_RightArrow, /*repeat=*/false)) ++rights;
    ImGui::End();
  }
};

class Dialogs : public test::GfxTest {
 protected:
  // By default long enough for any paint, so that no present gives up on one.
  explicit Dialogs(std::chrono::milliseconds paint_wait = std::chrono::minutes(1))
      : paint_wait_(paint_wait) {
    runtime_.set_imgui_drawer(&drawer_);
    EXPECT_TRUE(overlay_.Initialize(device(), gfx::Format::RGBA8_UNORM));
  }
  ~Dialogs() override { overlay_.Detach(); }

  // On a thread of its own and at twice the window's size, while the UI thread runs what it is
  // asked to, or, with `paints` false, does not.
  Image<Rgba8> Present(bool paints = true) {
    const auto target = Upload(Image<Rgba8>(400, 200, kBackground));
    std::atomic<bool> presented = false;
    std::thread renderer([&] {
      overlay_.Present(context(), target->target_view(), 400, 200, window_.get(), paint_wait_);
      presented = true;
    });
    while (paints && !presented) app_->ExecutePendingFunctions();
    renderer.join();
    return Read(target);
  }

  const std::unique_ptr<ui::WindowedAppContext> app_ = ui::WindowedAppContext::Create();
  const std::unique_ptr<ui::Window> window_ =
      ui::Window::Create(*app_, {.width = 200, .height = 100});
  test::TestRuntime runtime_;
  ui::ImGuiDrawer drawer_{window_.get()};
  const std::chrono::milliseconds paint_wait_;
  Overlay overlay_;
  const Image<Rgba8> plain_{400, 200, kBackground};
};

TEST_F(Dialogs, AreDrawnOverThePictureAsTheyStandAtItsPresent) {
  std::optional<Boxes> boxes(&drawer_);
  const Image<Rgba8> picture = Present();
  const Rgba8 red{255, 0, 0, 255};
  EXPECT_EQ(picture.at(20, 20), red);
  EXPECT_EQ(picture.at(59, 39), red);
  EXPECT_EQ(picture.at(19, 20), kBackground);
  EXPECT_EQ(picture.at(59, 40), kBackground);
  EXPECT_EQ(picture.at(220, 30), (Rgba8{0, 51, 160, 255}));
  const auto text = std::span(picture.texels).subspan(400 * 140);
  EXPECT_GT(std::ranges::count_if(text, [](const Rgba8& pixel) { return pixel[0] > 128; }), 150);

  boxes->red_top = 40;
  EXPECT_EQ(Present().at(20, 80), red);
  boxes.reset();
  EXPECT_TRUE(Present() == plain_);
}

TEST_F(Dialogs, APaintAskedForAheadOfAFrameIsTheOneThatItDraws) {
  std::optional<Boxes> boxes(&drawer_);
  Present();
  // Asked for once the picture is out, and painted before the next frame.
  overlay_.RequestPaint(window_.get());
  boxes->red_top = 40;
  app_->ExecutePendingFunctions();
  boxes->red_top = 10;
  EXPECT_EQ(Present().at(20, 80), (Rgba8{255, 0, 0, 255}));
}

TEST_F(Dialogs, TakeAllTheInputThatCameDuringAFrameBeforeTheNextIsShown) {
  Counter counter(&drawer_);
  ui::WindowInputListener& input = drawer_.input();
  ui::MouseEvent pointer{.button = ui::VirtualKey::kMouseLeft, .x = 40, .y = 35};
  // The pointer rests on the button. Then a click and two taps of a key come while the renderer
  // works on one slow frame: ImGui takes each press and each release in a frame of its own.
  Present();
  input.OnMouseMove(pointer);
  Present();
  input.OnMouseDown(pointer);
  input.OnMouseUp(pointer);
  for (int taps = 0; taps < 2; ++taps) {
    ui::KeyEvent down{.key = ui::VirtualKey::kRight};
    ui::KeyEvent up{.key = ui::VirtualKey::kRight};
    input.OnKeyDown(down);
    input.OnKeyUp(up);
  }
  Present();
  EXPECT_EQ(counter.clicks, 1);
  EXPECT_EQ(counter.rights, 2);
  Present();
  EXPECT_EQ(counter.clicks, 1);
  EXPECT_EQ(counter.rights, 2);
}

TEST_F(Dialogs, InputTakenInFramesThatAreNotShownKeepsTheTimeAtWhichItCame) {
  ui::WindowInputListener& input = drawer_.input();
  ui::MouseEvent pointer{.button = ui::VirtualKey::kMouseLeft, .x = 40, .y = 35};
  test::ManualClock clock;
  // Two clicks during one slow frame: a double click only when they came close together.
  const struct {
    std::chrono::milliseconds apart;
    int double_clicks;
  } cases[] = {{std::chrono::seconds(1), 0}, {std::chrono::milliseconds(100), 1}};
  for (const auto& clicks : cases) {
    Counter counter(&drawer_);
    Present();
    input.OnMouseMove(pointer);
    clock.Advance(std::chrono::seconds(1));
    Present();
    for (int click = 0; click < 2; ++click) {
      clock.Advance(clicks.apart);
      input.OnMouseDown(pointer);
      input.OnMouseUp(pointer);
    }
    clock.Advance(std::chrono::seconds(1));
    Present();
    ASSERT_EQ(counter.clicks, 2) << clicks.apart;
    EXPECT_NEAR(counter.click_times[1] - counter.click_times[0],
                std::chrono::duration<double>(clicks.apart).count(), 0.01)
        << clicks.apart;
    EXPECT_EQ(counter.double_clicks, clicks.double_clicks) << clicks.apart;
    // The next case's clicks are not a double click with these.
    clock.Advance(std::chrono::seconds(1));
    Present();
  }
}

class BusyUIThread : public Dialogs {
 protected:
  BusyUIThread() : Dialogs(std::chrono::milliseconds(1)) {}
};

TEST_F(BusyUIThread, HoldsThePresentBackOnlyForAWhileAndItsPaintIsDrawnOnceDone) {
  const Boxes boxes(&drawer_);
  EXPECT_TRUE(Present(/*paints=*/false) == plain_);
  EXPECT_TRUE(Present(/*paints=*/false) == plain_);
  app_->ExecutePendingFunctions();
  EXPECT_EQ(Present(/*paints=*/false).at(20, 20), (Rgba8{255, 0, 0, 255}));
}

TEST_F(Dialogs, UnindexedBatchesDrawAndUnusableDrawsAreDropped) {
  struct Foreign : ui::ImmediateTexture {
    Foreign() : ImmediateTexture(1, 1) {}
  } foreign;
  const auto empty =
      overlay_.CreateTexture(2, 2, ui::ImmediateTextureFilter::kLinear, false, nullptr);
  const Boxes boxes(&drawer_);
  Present();
  overlay_.RequestPaint(window_.get());
  app_->ExecutePendingFunctions();

  // This frame replaces the one that the dialog has just painted for the next present.
  ui::AppUIDrawContext frame(4, 2);
  overlay_.Begin(frame, 4, 2);
  for (const float x : {0.0f, 2.0f}) {
    const ui::ImmediateVertex triangle[]{
        {x, 0, 0, 0, ~0u}, {x + 2, 0, 0, 0, ~0u}, {x, 2, 0, 0, ~0u}};
    overlay_.BeginDrawBatch({triangle});
    overlay_.Draw({.count = 3, .texture = &foreign});
    overlay_.Draw({.count = 3, .texture = empty.get()});
    overlay_.Draw({.primitive_type = ui::ImmediatePrimitiveType::kLines, .count = 3});
    if (x > 0) overlay_.Draw({.count = 3});
    overlay_.EndDrawBatch();
  }
  overlay_.End();
  const Image<Rgba8> picture = Present();
  EXPECT_EQ(picture.at(30, 30), kBackground);
  EXPECT_EQ(picture.at(230, 30), (Rgba8{255, 255, 255, 255}));
}

}  // namespace
}  // namespace prismark
