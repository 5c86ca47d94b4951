#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "qor/ui/imgui_dialog.h"
#include "qor/ui/imgui_drawer.h"
#include "qor/ui/virtual_key.h"
#include "tests/support/scoped_state.h"
#include "tests/support/ui/picture.h"

namespace test {

// A dialog that is just a function.
class FunctionDialog : public qor::ui::ImGuiDialog {
 public:
  FunctionDialog(qor::ui::ImGuiDrawer* drawer, std::function<void()> draw)
      : ImGuiDialog(drawer), draw_(std::move(draw)) {}

 private:
  void OnDraw(ImGuiIO&) override { draw_(); }

  std::function<void()> draw_;
};

// Runs the dialogs of a real ImGui drawer frame by frame, with no window or display. It stops
// `qor::Clock` and moves it by `kFrameTime` each frame. Only a screenshot starts Vulkan.
//
//   test::DialogHarness ui;
//   MyDialog dialog(&ui.drawer());
//   ui.Click(200, 140);
//   ui.Screenshot("my-dialog");
class DialogHarness {
 public:
  static constexpr std::chrono::microseconds kFrameTime{16'667};

  explicit DialogHarness(uint32_t width = 1280, uint32_t height = 720,
                         const std::function<void(ImFontAtlas*)>& configure_fonts = {});
  ~DialogHarness();

  qor::ui::ImGuiDrawer& drawer() { return drawer_; }
  ManualClock& clock() { return clock_; }
  void Resize(uint32_t width, uint32_t height);

  void RunFrames(int count = 1);
  void RunFor(std::chrono::milliseconds time);

  // Each runs the frames in which the dialogs see what it did. Keys include the mouse buttons.
  void SetDown(qor::ui::VirtualKey key, bool down);
  void Press(qor::ui::VirtualKey key);
  void Type(std::string_view utf8);
  // A keyboard's press and release of a key, with the character that it types between them unless
  // that is 0, as the platform sends them; no frame runs.
  void QueueTap(qor::ui::VirtualKey key, char32_t typed = 0);
  void MoveMouse(float x, float y);
  void Click(float x, float y, qor::ui::VirtualKey button = qor::ui::VirtualKey::kMouseLeft);
  // Positive is away from the user.
  void TurnWheel(int notches);

  // Runs one frame through the runtime's Vulkan drawer, over black. Given a name, the picture is
  // also saved as NAME.png in the folder that the environment variable VN_SCREENSHOTS names, if
  // any.
  Picture Screenshot(std::string_view name = {});

 private:
  struct Gpu;

  ManualClock clock_;
  uint32_t width_;
  uint32_t height_;
  float mouse_x_ = 0;
  float mouse_y_ = 0;
  std::unique_ptr<Gpu> gpu_;
  qor::ui::ImGuiDrawer drawer_;
};

}  // namespace test
