/*
 * Composes the guest's front buffer into a picture for the window: cleared to black, passed
 * through gamma and scaling, with the overlay drawn on top. A command with a swap number is
 * composed into one of the frame images and queued in waiting_, from which ShowDueFrame later
 * copies it to the back buffer. A command without one, or whose image could not be made, is drawn
 * straight into the back buffer. Both routes end in FinishPresent, or in FinishHiddenFrame when
 * there is nothing to draw to; each of these ends one GPU timing and begins the next.
 */
#include "prismark/core/present/frame_presenter.h"

#include <algorithm>
#include <cmath>

#include "prismark/core/flags/flags.h"
#include "prismark/core/resolver.h"
#include "qor/logging/log.h"

namespace prismark {

// In integers, so that the side that fills the window does so to the last pixel.
BlitRect CentredFit(uint32_t width, uint32_t height, uint32_t window_width,
                    uint32_t window_height) {
  // The products are taken in 64 bits, and neither side of the picture may be 0. A 1280 x 720
  // picture in a 1920 x 1200 window gets min(1920, 2133) = 1920 by min(1200, 1080) = 1080, placed
  // at (0, 60).
  const auto drawn_width = static_cast<uint32_t>(
      std::min<uint64_t>(window_width, uint64_t{width} * window_height / height));
  const auto drawn_height = static_cast<uint32_t>(
      std::min<uint64_t>(window_height, uint64_t{height} * window_width / width));
  return {static_cast<int32_t>((window_width - drawn_width) / 2),
          static_cast<int32_t>((window_height - drawn_height) / 2), drawn_width, drawn_height};
}

std::optional<bool> FramePresenter::InitializePasses(qor::system::IGraphicsSystem* graphics) {
  gamma_.Initialize(render_.render_device(), graphics);
  return InitializeScaling();
}

std::optional<bool> FramePresenter::InitializeScaling() {
  gfx::RenderDevice* device = render_.render_device();
  const Scaling::Filter filter = Scaling::ParseFilter(FLAGS_prismark_scaling.Get());
  const auto sharpness = static_cast<float>(FLAGS_prismark_sharpness.Get());
  const bool started = scaling_.Initialize(device, filter, sharpness);
  // With another filter the NIS answer takes a separate check, made only when its flag asks for
  // it; without that the result is empty, meaning unknown.
  if (filter != Scaling::Filter::kNis) {
    if (!FLAGS_prismark_check_nis.Get()) return std::nullopt;
    return Scaling::Supported(device, Scaling::Filter::kNis);
  }
  if (!started) {
    QOR_LOG_WARN(
        "[prismark] NVIDIA Image Scaling cannot run on this GPU: AMD FSR 1 instead (D158)");
    scaling_.Initialize(device, Scaling::Filter::kFsr, sharpness);
  }
  // This stays the answer for NIS, so it is false even when the fallback filter has been set up.
  return started;
}

void FramePresenter::InitializeOverlay(qor::ui::Window* window) {
  window_ = window;
  if (!overlay_.Initialize(render_.render_device(), swap_chain().format())) {
    QOR_LOG_WARN("[prismark] the SDK's dialogs cannot be drawn (no overlay pipeline)");
  }
}

void FramePresenter::Present(const PresentCommand& command) {
  if (!render_.device.UpdateSize()) return FinishHiddenFrame();

  gfx::Ref<gfx::Texture>& image = frame_images_[next_frame_image_];
  // The image is only prepared for a command that has a swap to wait for. If that fails, the frame
  // takes the immediate route instead of being lost.
  const bool waits = command.swap_number != 0 && EnsureFrameImage(image);
  gfx::TextureView* target = waits ? image->target_view() : swap_chain().GetCurrentBackBufferView();
  if (!target) return FinishHiddenFrame();
  PresentFrontBuffer(command, target);
  overlay_.Present(render_.context(), target, target->width(), target->height(), window_,
                   OverlayPaintWait());
  // The picture and the overlay have set their own targets, also on a frame that waits for its
  // swap.
  render_.ForgetDrawBindings();
  if (!waits) {
    // A frame that could not wait for its swap is shown now, so the older ones never are.
    waiting_.DropAll();
    return FinishPresent();
  }

  // Add throws when both places are taken, so the caller must have made room with
  // ShowDueFrame(true) before this present.
  waiting_.Add({command.swap_number, next_frame_image_, qor::Clock::now()});
  // With a capacity of 2 there are three images: while 0 and 1 wait, the next frame is composed
  // into 2, and 0 comes round again only after that.
  next_frame_image_ = (next_frame_image_ + 1) % frame_images_.size();
  // The swap may have been executed while the frame was being composed, so it is checked at once.
  ShowDueFrame();
}

std::chrono::milliseconds FramePresenter::OverlayPaintWait() const {
  // At a quick rate a paint that comes a frame later is not seen, and a wait would slow the
  // frames; at a slow one the frame that it missed would stand for long.
  constexpr double kSlowFrameMs = 50;
  constexpr double kLongestWaitMs = 100;
  // The interval is 0 until two frames have been presented, so the first ones do not wait either.
  if (last_interval_ms_ < kSlowFrameMs) return std::chrono::milliseconds::zero();
  // A quarter of the last interval: 60 ms gives a wait of 15 ms, and from 400 ms on the limit of
  // 100 ms holds.
  return std::chrono::milliseconds(std::lround(std::min(last_interval_ms_ / 4, kLongestWaitMs)));
}

bool FramePresenter::EnsureFrameImage(gfx::Ref<gfx::Texture>& image) {
  gfx::RenewPicture(
      render_.render_device(), image,
      {"Prismark frame image", swap_chain().width(), swap_chain().height(), swap_chain().format()});
  return image != nullptr;
}

void FramePresenter::PresentFrontBuffer(const PresentCommand& command, gfx::TextureView* target) {
  render_.ForgetDrawBindings();
  // The clear comes before the early returns, so a frame without a usable front buffer is black.
  // It also blackens the bars that CentredFit leaves beside the picture.
  render_.context()->ClearRenderTarget(target, {0, 0, 0, 1});
  if (!command.front_buffer) return;
  ResolvedTexture* front_buffer = render_.resolved.FindNewest(BaseAddress(*command.front_buffer));
  if (!front_buffer || !front_buffer->view_2d) return;
  front_buffer->last_use = render_.resolved.frame();
  ComposePicture(*front_buffer, static_cast<uint32_t>(command.front_buffer->format),
                 command.front_buffer->swizzle, target);
}

void FramePresenter::ComposePicture(const ResolvedTexture& source, uint32_t guest_format,
                                    int32_t swizzle, gfx::TextureView* target) {
  gfx::Context* context = render_.context();
  Blitter& blitter = render_.blitter;
  const BlitRect whole{0, 0, source.width, source.height};
  const BlitRect place = CentredFit(source.width, source.height, target->width(), target->height());
  // The swizzle goes in here with the guest format, so the copies and the scaling that start from
  // the result are not given it again. Only the copy that bypasses this step passes it on.
  gfx::TextureView* shown = gamma_.Apply(context, blitter, source.view_2d, source.width,
                                         source.height, guest_format, swizzle);
  if (!shown) {
    blitter.Copy(context, source.view_2d, Blitter::Source::kScaled, whole, target, place,
                 {.swizzle = swizzle});
  } else if (!scaling_.Apply(context, blitter, shown, source.width, source.height, target, place)) {
    // When the scaling filter does not draw, a plain scaled copy fills the same rectangle.
    blitter.Copy(context, shown, Blitter::Source::kScaled, whole, target, place);
  }
}

void FramePresenter::ShowDueFrame(bool needs_room) {
  if (waiting_.empty()) return;
  // At most one frame is shown for each call, and it has left the queue by the time it is drawn.
  // If the back buffer is then missing, it is not tried again.
  if (const auto frame = waiting_.TakeDue(qor::Clock::now(), needs_room)) {
    ShowPendingFrame(*frame_images_[frame->image]);
  }
}

void FramePresenter::ShowPendingFrame(const gfx::Texture& image) {
  const RendererTime time(render_.times, &FrameTimes::present);
  gfx::TextureView* target = swap_chain().GetCurrentBackBufferView();
  if (!target) return FinishHiddenFrame();
  const BlitRect from{0, 0, image.width(), image.height()};
  const BlitRect to{0, 0, target->width(), target->height()};
  // The sizes differ when the window was resized while the frame waited; the finished picture,
  // bars and overlay included, is then stretched over the whole back buffer.
  render_.blitter.Copy(render_.context(), image.shader_view(),
                       from == to ? Blitter::Source::kColor : Blitter::Source::kScaled, from,
                       target, to);
  FinishPresent();
}

void FramePresenter::FinishPresent() {
  gfx::Context* context = render_.context();
  // The benchmark's work is recorded before the timer ends, so it counts towards the GPU time of
  // the frame that is ending.
  benchmark_.Step(context);
  timer_.End(context);
  const Stopwatch presenting;
  double submit_ms = 0;
  last_gpu_wait_ms_ = render_.device.Present(&submit_ms);
  // The wait for the GPU is part of the measured call and is booked on its own: a call of 9 ms
  // with 6 ms of waiting adds 3 here.
  render_.times.swap_chain += presenting.milliseconds() - last_gpu_wait_ms_;
  render_.times.submit += submit_ms;
  render_.times.gpu_wait += last_gpu_wait_ms_;
  timer_.Begin(context);
  render_.ForgetDrawBindings();

  pacing_.gpu_waits.Add(last_gpu_wait_ms_);
  // The first present has no predecessor, so it adds no interval.
  if (since_last_present_) {
    last_interval_ms_ = since_last_present_->milliseconds();
    pacing_.intervals.Add(last_interval_ms_);
  }
  since_last_present_.emplace();
  // Asked for now, so that the dialogs can be painted by the time the next frame draws the
  // overlay.
  overlay_.RequestPaint(window_);
}

// Stands in for FinishPresent when nothing can be shown. It leaves since_last_present_ running, so
// the next interval covers the hidden time too, and the benchmark does not advance.
void FramePresenter::FinishHiddenFrame() {
  timer_.End(render_.context());
  render_.times.gpu_wait += render_.device.FinishHiddenFrame();
  timer_.Begin(render_.context());
  render_.ForgetDrawBindings();
  overlay_.RequestPaint(window_);
}

}  // namespace prismark
