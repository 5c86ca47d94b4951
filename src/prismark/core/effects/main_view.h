#pragma once

#include <optional>

#include "prismark/core/host_targets.h"
#include "prismark/post/motion_blur.h"
#include "prismark/post/upscaler.h"

namespace prismark {

// 0 unless `prismark_motion_blur` is exactly "low", "medium" or "high".
int32_t MotionBlurTaps();

// Follows the game's main 3D view from its first draw to its end, where it is upscaled and blurred.
// Renderer thread only.
class MainView {
 public:
  struct Vote {
    Mat4d camera{};
    uint32_t votes = 0, offers = 0;
  };

  MainView(RenderContext& render, HostTargets& targets, Upscaler& upscaler)
      : render_(render), targets_(targets), upscaler_(upscaler) {}

  void OnViewCommand(const ViewCommand& command);
  void PrepareDraw(DrawSettings& settings) const;
  void AfterDraw(const DrawCommand& command, const SurfaceTargets& targets);

  // Without an upscaler, the first effect that needs the camera's motion closes the frame's vote.
  // Null when there is none.
  const Vote* VoteWithoutUpscaler();
  // Closes the open view. The scene's targets stay known, for the caller to forget.
  void End();

  void EndFrame();
  void AddFrame(const DrawStats& stats);
  void Report(uint32_t frame, uint32_t frames);

 private:
  // Since the last report.
  struct Totals {
    uint64_t matched = 0, moved = 0, compared = 0, ruled_out = 0, match_ns = 0;
    uint64_t motion_draws = 0, camera_moved = 0, motion_ns = 0;
    uint32_t most_of_one_key = 0, most_motion_draws = 0;
    uint32_t views = 0, views_voted = 0;
    uint64_t offers = 0, votes = 0;
    uint32_t views_compared = 0;
    double distance_sum = 0, largest_distance = 0;
  };

  void TakeVote();
  const Mat4d* voted_camera() const { return vote_ ? &vote_->camera : nullptr; }
  ObjectMotionCallback ObjectMotionPass() const;
  bool HasScene() const;
  // The target that holds the result; null when the view was not upscaled.
  HostTarget* Upscale();
  void CountVote();
  void Blur(const HostTarget& target);
  void LogBlur(double seconds);

  RenderContext& render_;
  HostTargets& targets_;
  Upscaler& upscaler_;
  ViewProjection view_projection_{};
  std::optional<Vote> vote_;

  MotionBlur blur_;
  // Taken once a frame, since reading a text flag takes a lock.
  int32_t blur_taps_ = MotionBlurTaps();
  std::optional<bool> blur_loaded_;
  std::optional<qor::Clock::time_point> last_blur_, blur_logged_at_;
  Totals totals_;
};

}  // namespace prismark
