// Once the passes have what a picture size needs, frames of that size make no object and take no
// more device memory.

#include "prismark/device/blitter.h"
#include "prismark/post/antialiasing.h"
#include "prismark/post/motion_blur.h"
#include "prismark/post/scaling.h"
#include "prismark/post/upscaler.h"
#include "tests/prismark/post/camera.h"
#include "tests/prismark/post/charts.h"

namespace prismark {
namespace {

using namespace test;
using gfx::Format;

// Small, so that 33 frames are quick; the window is three times as large, which takes the scalers
// more than one pass.
constexpr uint32_t kWidth = 64, kHeight = 36;

// Runs the post-processing passes together on one context, as their objects and memory are counted
// for the whole device. The scene, depth and window textures are made once and used again by each
// frame, so anything new during a frame comes from the passes.
class SteadyFrames : public GfxTest {
 protected:
  SteadyFrames() {
    blitter_.Initialize(device());
    for (const char* mode : {"smaa_ultra", "cmaa", "fxaa"}) {
      // Growing the vector moves the elements that are already initialized, so an Antialiasing has
      // to stay usable after a move.
      EXPECT_TRUE(smoothing_.emplace_back().Initialize(device(), Antialiasing::ParseMode(mode)));
    }
    EXPECT_TRUE(fsr_.Initialize(device(), Scaling::Filter::kFsr, 1));
    EXPECT_TRUE(nis_.Initialize(device(), Scaling::Filter::kNis, 1));
    EXPECT_TRUE(upscaler_.Initialize(device(), kWidth, kHeight, Upscaler::Mode::kNativeAa,
                                     Upscaler::Provider::kTaa));
    EXPECT_TRUE(blur_.Load(device()));
  }

  // Every pass once, as a frame of the renderer runs them.
  void Frame() {
    // Comes before Apply, as each frame needs its own jitter; a second Apply is not made for it.
    // The turning camera gives the upscaler motion to work out in every frame.
    upscaler_.NextFrame();
    camera_.yaw += 0.01;
    ASSERT_TRUE(upscaler_.Apply(context(), {scene_, depth_, depth_->shader_view(), scene_,
                                            camera_.ViewProjection(), kReversed}));
    const Mat4d turn = camera_.Matrix();
    ASSERT_TRUE(blur_.Apply(context(), {.color = scene_,
                                        .depth = depth_,
                                        .depth_view = depth_->shader_view(),
                                        .color_width = kWidth,
                                        .color_height = kHeight,
                                        .depth_width = kWidth,
                                        .depth_height = kHeight,
                                        .camera_vote = &turn,
                                        .depth_range = kReversed,
                                        .strength = 0.5f,
                                        .taps = 10,
                                        .frame_seconds = 1 / 60.0f}));
    for (Antialiasing& smoothing : smoothing_) {
      smoothing.Apply(context(), scene_, scene_->target_view());
    }
    for (Scaling* scaling : {&fsr_, &nis_}) {
      ASSERT_TRUE(scaling->Apply(context(), blitter_, scene_->shader_view(), kWidth, kHeight,
                                 window_->target_view(), {0, 0, 3 * kWidth, 3 * kHeight}));
    }
    // As the device paces them, two frames at most run ahead of the GPU.
    context()->EnqueueSignal(fence_, ++frame_);
    context()->FinishFrame();
    // After frame 5 is handed over, this waits for frame 3, so 4 and 5 may still be running. The
    // test for more than 2 keeps the unsigned difference from wrapping in the first frames.
    if (frame_ > 2) fence_->Wait(frame_ - 2);
  }

  static constexpr DepthRange kReversed{1, 0};

  // The upscaler and the smoothing passes write back into this texture, so its content drifts from
  // frame to frame. That does no harm here, as no pixel is compared.
  gfx::Ref<gfx::Texture> scene_ = UploadGrey(*this, Render(Disc(30, 18, 12), kWidth, kHeight));
  gfx::Ref<gfx::Texture> depth_ =
      UploadGrey(*this, Grey(kWidth, kHeight, 0.5f), Format::D32_FLOAT_S8X24_UINT);
  gfx::Ref<gfx::Texture> window_ = MakeTarget(3 * kWidth, 3 * kHeight);
  Camera camera_;
  gfx::Ref<gfx::Fence> fence_ = device()->CreateFence("frames");
  // Number of the last frame handed over, and the value that the fence is signalled with.
  uint64_t frame_ = 0;
  Blitter blitter_;
  std::vector<Antialiasing> smoothing_;
  Scaling fsr_, nis_;
  Upscaler upscaler_;
  MotionBlur blur_;
};

TEST_F(SteadyFrames, MakeNoObjectAndTakeNoMoreMemory) {
  // Three frames are the fewest that reach the wait in Frame(), so the warm-up includes frames
  // that overlap on the GPU. The macro is needed because an ASSERT inside Frame() leaves only
  // Frame().
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Frame());
  context()->WaitForIdle();
  const gfx::MemoryStats before = device()->GetMemoryStats();
  for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(Frame());
  // Both readings are taken with the GPU idle, so work still in flight cannot make them differ.
  context()->WaitForIdle();
  const gfx::MemoryStats after = device()->GetMemoryStats();
  EXPECT_EQ(after.objects_created, before.objects_created);
  EXPECT_EQ(after.device_local.pages, before.device_local.pages);
  EXPECT_EQ(after.host_visible.pages, before.host_visible.pages);
  // 3 + 30 frames: the upscaler took part in each, so the equal counts do not come from passes
  // that were skipped.
  EXPECT_EQ(upscaler_.TakeApplied(), 33u);
}

}  // namespace
}  // namespace prismark
