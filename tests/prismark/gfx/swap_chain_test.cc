/*
 * Draws a test picture into a swap chain's back buffer, presents it to a real X11 window and
 * compares what the window shows with the same picture worked out in memory. The fixture makes the
 * window, the chain and the drawing pass; each check then presents frames until a grab of the
 * window matches. The tests change the size or the present mode between such checks.
 */
#include "prismark/gfx/swap_chain.h"

#include "prismark/gfx/pass.h"
#include "tests/support/gfx/x11_window.h"
#include "tests/support/wait.h"

namespace prismark::gfx {
namespace {

using test::Image;
using test::Rgba8;

class Presents : public test::GfxTest {
 protected:
  void SetUp() override {
    chain_ = SwapChain::Create(context(), {.window = window_.native()});
    ASSERT_TRUE(chain_);
    ASSERT_TRUE(picture_.Initialize(device(), {"picture", {test::kPlacesGlsl}}));
  }

  void ShowFrame() {
    // Asked for anew in each frame, since presenting and resizing both change which image is
    // current.
    TextureView* back_buffer = chain_->GetCurrentBackBufferView();
    ASSERT_TRUE(back_buffer);
    EXPECT_EQ(back_buffer->width(), chain_->width());
    EXPECT_EQ(back_buffer->texture(), chain_->GetCurrentBackBuffer());
    ASSERT_TRUE(picture_.Draw(context(), back_buffer));
    chain_->Present();
  }

  bool WindowShowsThePicture() {
    const Image<Rgba8> expected(window_.width(), window_.height(), test::PlaceAt);
    // Each try presents a frame of its own before the grab, because the window may still show an
    // earlier one.
    return test::WaitUntil([&] {
      ShowFrame();
      return window_.Grab() == expected;
    });
  }

  // Declared before the chain, so that it is destroyed after the chain that presents to it.
  test::X11Window window_{64, 48};
  Ref<SwapChain> chain_;
  FullScreenPass picture_;
};

TEST_F(Presents, TheWindowShowsThePictureUprightThroughResizes) {
  EXPECT_EQ(chain_->width(), 64u);
  EXPECT_EQ(chain_->height(), 48u);
  EXPECT_TRUE(WindowShowsThePicture());
  for (const auto& [width, height] : {std::pair(200u, 100u), {1u, 1u}, {33u, 250u}}) {
    window_.Resize(width, height);
    chain_->Resize(width, height);
    EXPECT_EQ(chain_->width(), width);
    EXPECT_EQ(chain_->height(), height);
    EXPECT_TRUE(WindowShowsThePicture()) << width << "x" << height;
  }
}

// The surface has the last word on the size, and a chain that was asked for none keeps presenting.
TEST_F(Presents, ASizeThatTheSurfaceDoesNotHaveIsReadBack) {
  // Only the chain is asked to change here; the window stays at 64x48, which every request has to
  // end at.
  for (const auto& [width, height] : {std::pair(0u, 0u), {0u, 30u}, {500u, 500u}}) {
    chain_->Resize(width, height);
    EXPECT_EQ(chain_->width(), 64u) << width << "x" << height;
    EXPECT_EQ(chain_->height(), 48u);
    EXPECT_TRUE(WindowShowsThePicture());
  }
}

TEST_F(Presents, EachPresentModeIsUsedFromTheFrameAfterTheNext) {
  using enum PresentMode;
  EXPECT_EQ(chain_->present_mode(), kMailbox);
  for (const PresentMode mode : {kImmediate, kFifo, kMailbox}) {
    chain_->SetPresentModes(std::array{mode});
    ShowFrame();
    EXPECT_EQ(chain_->present_mode(), mode);
    EXPECT_TRUE(WindowShowsThePicture());
  }
  chain_->SetPresentModes({});
  ShowFrame();
  EXPECT_EQ(chain_->present_mode(), kMailbox);
}

}  // namespace
}  // namespace prismark::gfx
