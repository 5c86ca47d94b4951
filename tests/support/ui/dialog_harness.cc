/*
 * Feeds made-up input events to a real ImGui drawer and draws its frames under a clock that moves
 * only when told. Input methods hand their events to the drawer and then run a frame, except
 * QueueTap, which leaves that to the caller. Ordinary frames go to a context without a GPU;
 * Screenshot draws the same dialogs through Vulkan into an image and reads it back. The mouse
 * position is kept here, because button and wheel events must carry it too.
 */
#include "tests/support/ui/dialog_harness.h"

#include <SDL3/SDL_stdinc.h>
#include <gtest/gtest.h>

#include "qor/ui/immediate_drawer.h"
#include "qor/ui/key_names.h"
#include "qor/ui/vulkan/ui_frame.h"
#include "qor/ui/window_listener.h"
#include "tests/support/vulkan/test_device.h"

namespace test {

namespace ui = qor::ui;
namespace vulkan = qor::ui::vulkan;

namespace {

// Read as a little-endian word, a texel of this format is 0xAARRGGBB.
constexpr VkFormat kFormat = VK_FORMAT_B8G8R8A8_UNORM;
constexpr vulkan::util::ImageUse kDrawnInto{VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};

// Draws one frame into a new image and waits for its pixels. The objects are local, so they have
// to outlive the submission and the read, which both end before the return.
Picture RenderOffScreen(const vulkan::VulkanDevice& device, VkExtent2D extent,
                        ui::UIDrawer& drawer) {
  constexpr VkImageUsageFlags kUsage =
      VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  const auto target = vulkan::util::CreateDedicatedAllocationImage(
      device, vulkan::util::Image2DInfo(kFormat, extent, kUsage));
  const VkImage image = target.value().image.get();
  const auto view = vulkan::util::CreateImageView2D(device, image, kFormat);
  const auto pass = vulkan::CreateUIRenderPass(device, kFormat, kDrawnInto.layout);
  const auto framebuffer = vulkan::CreateUIFramebuffer(device, pass.get(), view.get(), extent);

  vulkan::UIFrame frame(device);
  EXPECT_TRUE(frame.Begin());
  frame.BeginPass({pass.get(), framebuffer.get(), kFormat, extent});
  vulkan::VulkanUIDrawContext context(nullptr, frame);
  drawer.Draw(context);
  EXPECT_TRUE(frame.Submit());

  // The read is told the stage, access and layout in which the pass leaves the image, so that it
  // can wait for the drawing.
  Picture picture{extent.width, extent.height,
                  vulkan::util::ReadImage32(device, image, extent, kDrawnInto)};
  // Drops alpha, as Picture holds 0xRRGGBB and compares whole words.
  for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  return picture;
}

}  // namespace

// The device is declared first, so the drawer made from it is destroyed before it.
struct DialogHarness::Gpu {
  VulkanTestDevice device;
  std::unique_ptr<ui::ImmediateDrawer> drawer = device.provider().CreateImmediateDrawer();
};

DialogHarness::DialogHarness(uint32_t width, uint32_t height,
                             const std::function<void(ImFontAtlas*)>& configure_fonts)
    : width_(width), height_(height), drawer_(nullptr, configure_fonts) {}

// Defined here because the header only declares Gpu, and destroying gpu_ needs the whole type. The
// ImGui drawer is declared after gpu_ and so goes first, while the immediate drawer it was given
// still exists.
DialogHarness::~DialogHarness() = default;

void DialogHarness::Resize(uint32_t width, uint32_t height) {
  width_ = width;
  height_ = height;
}

void DialogHarness::RunFrames(int count) {
  for (int i = 0; i < count; ++i) {
    // Time moves before the draw, so each frame sees a later time than the last.
    clock_.Advance(kFrameTime);
    ui::AppUIDrawContext context(width_, height_);
    drawer_.Draw(context);
  }
}

void DialogHarness::RunFor(std::chrono::milliseconds time) {
  // The division rounds down and one frame is added, so at least the whole time passes: 100 ms is
  // 5 + 1 frames, or 100.002 ms, and 0 ms is one frame.
  RunFrames(static_cast<int>(time / kFrameTime) + 1);
}

void DialogHarness::SetDown(ui::VirtualKey key, bool down) {
  // The key must be one that FindKey knows, since the result is used unchecked. Mouse buttons take
  // another path because their events need a position.
  if (ui::FindKey(key)->kind == ui::KeyKind::kMouseButton) {
    ui::MouseEvent event{.button = key, .x = mouse_x_, .y = mouse_y_};
    down ? drawer_.input().OnMouseDown(event) : drawer_.input().OnMouseUp(event);
  } else {
    ui::KeyEvent event{.key = key};
    down ? drawer_.input().OnKeyDown(event) : drawer_.input().OnKeyUp(event);
  }
  RunFrames();
}

// Press and release each get a frame of their own, so dialogs see the key held in between.
void DialogHarness::Press(ui::VirtualKey key) {
  SetDown(key, true);
  SetDown(key, false);
}

void DialogHarness::Type(std::string_view utf8) {
  const char* text = utf8.data();
  // SDL_StepUTF8 moves the pointer and lowers the count, and gives 0 at the end or at a NUL, which
  // stops the loop. All characters reach the same frame.
  for (size_t left = utf8.size(); const char32_t character = SDL_StepUTF8(&text, &left);) {
    ui::KeyEvent event{.character = character};
    drawer_.input().OnKeyChar(event);
  }
  RunFrames();
}

void DialogHarness::QueueTap(ui::VirtualKey key, char32_t typed) {
  ui::KeyEvent down{.key = key};
  drawer_.input().OnKeyDown(down);
  if (typed != 0) {
    ui::KeyEvent character{.character = typed};
    drawer_.input().OnKeyChar(character);
  }
  ui::KeyEvent up{.key = key};
  drawer_.input().OnKeyUp(up);
}

void DialogHarness::MoveMouse(float x, float y) {
  // The relative motion needs the old position, so the event is built before the position is
  // updated.
  ui::MouseEvent event{.x = x, .y = y, .relative_x = x - mouse_x_, .relative_y = y - mouse_y_};
  mouse_x_ = x;
  mouse_y_ = y;
  drawer_.input().OnMouseMove(event);
  RunFrames();
}

void DialogHarness::Click(float x, float y, ui::VirtualKey button) {
  MoveMouse(x, y);
  Press(button);
}

void DialogHarness::TurnWheel(int notches) {
  ui::MouseEvent event{
      .x = mouse_x_, .y = mouse_y_, .wheel = notches * ui::MouseEvent::kWheelNotch};
  drawer_.input().OnMouseWheel(event);
  RunFrames();
}

Picture DialogHarness::Screenshot(std::string_view name) {
  // The first screenshot creates the device; later ones reuse it, and the drawer keeps its
  // immediate drawer.
  if (!gpu_) {
    gpu_ = std::make_unique<Gpu>();
    drawer_.SetImmediateDrawer(gpu_->drawer.get());
  }
  clock_.Advance(kFrameTime);
  const Picture picture = RenderOffScreen(gpu_->device.device(), {width_, height_}, drawer_);
  picture.SaveScreenshot(name);
  return picture;
}

}  // namespace test
