// The message loop and a window on a machine with no display, as the dedicated server has them.

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "qor/ui/message_box.h"
#include "qor/ui/window.h"
#include "tests/support/scoped_state.h"

namespace qor::ui {
namespace {

class NoDisplayTest : public testing::Test, public WindowListener, public WindowInputListener {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_);
    window_ = Window::Create(*context_, WindowOptions::FromFlags("test"));
    ASSERT_TRUE(window_);
    window_->AddListener(this);
    window_->AddInputListener(this, 0);
    context_->RunOnce({});
  }
  void OnClosing() override { ++closings_; }
  void OnMouseWheel(MouseEvent& event) override { wheel_.push_back(event.wheel); }

  void Send(SDL_Event event) {
    event.window.windowID = SDL_GetWindowID(window_->sdl_window());
    SDL_PushEvent(&event);
    context_->RunOnce({});
  }

  test::ScopedEnv no_x11_{"DISPLAY", std::nullopt};
  test::ScopedEnv no_wayland_{"WAYLAND_DISPLAY", std::nullopt};
  test::ScopedFlag hidden_{"window_start", "hidden"};
  std::unique_ptr<WindowedAppContext> context_ = WindowedAppContext::Create();
  std::unique_ptr<Window> window_;
  int closings_ = 0;
  std::vector<int32_t> wheel_;
};

TEST_F(NoDisplayTest, RunsDeferredCallsOfAnotherThreadInOrder) {
  EXPECT_FALSE(context_->has_display());
  std::vector<int> order;
  std::jthread worker([&] {
    for (int i = 0; i < 1000; ++i) {
      context_->CallInUIThreadDeferred([&, i] {
        EXPECT_TRUE(context_->IsInUIThread());
        order.push_back(i);
      });
    }
    context_->CallInUIThreadDeferred([&] { window_->RequestClose(); });
  });
  context_->RunMainMessageLoop();
  EXPECT_EQ(order.size(), 1000u);
  EXPECT_TRUE(std::ranges::is_sorted(order));
  EXPECT_EQ(window_->physical_width(), 0u);
}

TEST_F(NoDisplayTest, ATerminationSignalClosesTheWindow) {
  std::raise(SIGTERM);
  context_->RunMainMessageLoop();
  window_->RequestClose();
  EXPECT_EQ(closings_, 1);
}

TEST_F(NoDisplayTest, TakesItsSizeFromAPushedEvent) {
  EXPECT_EQ(window_->physical_width(), 1280u);
  Send({.window = {.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, .data1 = 801, .data2 = 603}});
  EXPECT_EQ(window_->physical_width(), 801u);
  EXPECT_EQ(window_->physical_height(), 603u);
}

TEST_F(NoDisplayTest, GathersPartsOfWheelNotches) {
  for (float turn : {0.5f, 0.25f, 0.5f, -1.0f, 2.0f}) {
    Send({.wheel = {.type = SDL_EVENT_MOUSE_WHEEL, .y = turn}});
  }
  EXPECT_EQ(wheel_, (std::vector{120, -120, 240}));
}

TEST_F(NoDisplayTest, AMessageBoxOnlyPrints) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ShowMessageBox(MessageBoxType::kError, "Title", "It failed", {"Open", "Close"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: It failed\n");
}

}  // namespace
}  // namespace qor::ui
