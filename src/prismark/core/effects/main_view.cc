/*
 * Tracks which targets the main view is drawn to and runs the upscaler and motion blur on them
 * when it ends. PrepareDraw sets up a draw from the scene's state, and AfterDraw updates that
 * state from the draw's targets. End then upscales, blurs what came out and drops the camera vote
 * that both passes share. EndFrame clears the scene, so it has to come after End. The counters
 * gather apart from this, through AddFrame and Upscale, until Report prints and empties them.
 */
#include "prismark/core/effects/main_view.h"

#include <algorithm>

#include "prismark/core/flags/flags.h"
#include "qor/logging/log.h"

namespace prismark {

int32_t MotionBlurTaps() {
  constexpr std::pair<std::string_view, int32_t> kLevels[]{
      {"low", 6}, {"medium", 10}, {"high", 16}};
  for (const auto& [name, taps] : kLevels) {
    if (FLAGS_prismark_motion_blur.Is(name)) return taps;
  }
  return 0;
}

// A command without a matrix closes the view but keeps the last matrix, which Upscale still needs.
// With automatic views the command does not open or close anything; AfterDraw opens the view
// instead.
void MainView::OnViewCommand(const ViewCommand& command) {
  if (command.view_projection) view_projection_ = *command.view_projection;
  if (!render_.modes.auto_views) render_.scene.SetViewOpen(command.view_projection.has_value());
}

void MainView::PrepareDraw(DrawSettings& settings) const {
  const SceneModes& modes = render_.modes;
  const SceneState& scene = render_.scene;
  settings.camera_vote = modes.camera_vote;
  // The blur can ask for object motion by itself, even when the modes do not.
  settings.object_motion =
      modes.object_motion || (blur_taps_ != 0 && FLAGS_prismark_motion_blur_objects.Get());

  // A view that no upscale follows would be shown with its jitter.
  const bool jitters = modes.temporal && (!modes.auto_views || scene.auto_view_expected);
  settings.main_view_offset = jitters ? upscaler_.jitter() : std::array<float, 2>{};
  settings.main_view_from_start = jitters || settings.camera_vote || settings.object_motion;
  // An open view alone is not enough: one of the three uses above must need it.
  settings.main_view = scene.view_open && settings.main_view_from_start;
  // Watching stops once a view is open or the frame's automatic view is done, so a later draw
  // cannot start a second one.
  settings.watch_view_start = modes.auto_views && !scene.view_open && !scene.auto_view_done;
}

void MainView::AfterDraw(const DrawCommand& command, const SurfaceTargets& targets) {
  SceneState& scene = render_.scene;
  // Asked first, because the draw that starts the view must go on to record its own targets below.
  // Other draws count only inside an open view that an effect will read.
  if (render_.draw->TakeViewStart()) {
    scene.SetViewOpen(true);
  } else if (!scene.view_open || !(render_.modes.temporal || render_.modes.lighting)) {
    return;
  }
  // A pass to a target of another size inside the view leaves the known targets alone. Of those
  // that pass, the last draw wins.
  if (!render_.IsOutputSized(targets.front())) return;
  scene.color = targets.front();
  // Kept beside the target so that Upscale can look up the full-size one when this one is reduced.
  scene.color_surface = targets_.AsDrawn(command.surfaces.color.front());
  // A draw without depth keeps the depth target of an earlier draw.
  if (targets.back()) scene.depth = targets.back();
}

void MainView::TakeVote() {
  if (!render_.modes.camera_vote || !render_.draw) return;
  // Filled in a local first, so that a failed take leaves an earlier vote as it was.
  Vote vote;
  if (render_.draw->TakeCameraVote(vote.camera, vote.votes, vote.offers)) vote_ = vote;
}

// The vote is taken once and then kept until End or EndFrame resets it, which also ends the life
// of the returned pointer. With temporal modes Upscale takes the vote itself.
const MainView::Vote* MainView::VoteWithoutUpscaler() {
  if (render_.modes.temporal) return nullptr;
  if (!vote_) TakeVote();
  return vote_ ? &*vote_ : nullptr;
}

ObjectMotionCallback MainView::ObjectMotionPass() const {
  // The depth target is read when the pass runs, not here, so the scene must still have one then.
  // End makes sure of it with HasScene.
  return [this](gfx::TextureView* motion) {
    if (render_.draw) render_.draw->DrawObjectMotion(motion, render_.scene.depth->target_view);
  };
}

// An open occlusion query would count the passes' pixels.
bool MainView::HasScene() const {
  return render_.scene.color && render_.scene.depth && !render_.queries.open();
}

void MainView::End() {
  SceneState& scene = render_.scene;
  scene.view_open = false;
  // From here on LayerMotion accepts draws.
  scene.view_ended = true;

  HostTarget* upscaled = nullptr;
  if (render_.modes.reduced && !(scene.color && scene.color->reduced)) {
    // This view began before it was known to be one. Its vote must not run into the next.
    TakeVote();
    vote_.reset();
  } else if (render_.modes.temporal && HasScene()) {
    upscaled = Upscale();
  }
  // The blur works on the finished picture: the upscaler's output if there is one, otherwise the
  // view's own colour target.
  if (blur_taps_ != 0 && HasScene() && render_.draw) Blur(upscaled ? *upscaled : *scene.color);
  vote_.reset();
  targets_.PromoteReduced(upscaled ? scene.color : nullptr);
}

HostTarget* MainView::Upscale() {
  const SceneState& scene = render_.scene;
  // A reduced view goes to the full-size target of the same surface; any other is upscaled in
  // place, with one texture as input and output.
  HostTarget* output =
      scene.color->reduced ? render_.targets.Get(scene.color_surface) : scene.color;
  if (!output) return nullptr;
  // Must come before Apply, whose arguments read the vote through voted_camera().
  TakeVote();
  CountVote();
  const bool applied = upscaler_.Apply(
      render_.context(),
      {.color = scene.color->texture,
       .depth = scene.depth->texture,
       .depth_view = scene.depth->shader_view,
       .output = output->texture,
       .view_projection = view_projection_,
       .depth_range = render_.draw ? render_.draw->last_depth_range() : DepthRange{},
       .object_motion = ObjectMotionPass(),
       .camera_vote = voted_camera()});
  if (!applied) return nullptr;
  // A negative distance is not counted, so Report's average covers only the views that were
  // compared.
  if (const double distance = upscaler_.vote_distance(); distance >= 0) {
    ++totals_.views_compared;
    totals_.distance_sum += distance;
    totals_.largest_distance = std::max(totals_.largest_distance, distance);
  }
  render_.StampPassWrite(*output);
  return output;
}

void MainView::CountVote() {
  // Counted before the test, so that Report can tell how many of the views had a vote.
  ++totals_.views;
  if (!vote_) return;
  ++totals_.views_voted;
  totals_.offers += vote_->offers;
  totals_.votes += vote_->votes;
}

// The caller must have checked HasScene and `render_.draw`, since both are used here without a
// test.
void MainView::Blur(const HostTarget& target) {
  // A hitch is not smeared.
  constexpr double kLongestFrameSeconds = 0.25;
  // Loading is tried once. A failure is remembered and keeps the blur off for as long as this
  // object lives.
  if (!blur_loaded_) blur_loaded_ = blur_.Load(render_.render_device());
  if (!*blur_loaded_) return;
  // Called for what it leaves in `vote_`, which voted_camera() reads below.
  VoteWithoutUpscaler();
  // The first blur has nothing to measure from and assumes 60 frames a second.
  const double seconds = last_blur_ ? qor::SecondsSince(*last_blur_) : 1.0 / 60;
  // Set before the hitch test, so that only the slow frame is skipped: after a gap of 0.4 s, a
  // next frame of 16 ms is blurred again.
  last_blur_ = qor::Clock::now();
  if (seconds >= kLongestFrameSeconds) return;

  LogBlur(seconds);
  const HostTarget& depth = *render_.scene.depth;
  // The flag is a percentage: 50 gives 0.5, and 150 is held to 1.
  const double strength =
      qor::cvar::Bounded(FLAGS_prismark_motion_blur_strength.Get(), 0, 100) / 100;
  // The sizes are those of the view at each target's scale, not of the textures, which may be
  // larger.
  blur_.Apply(
      render_.context(),
      {.color = target.texture,
       .depth = depth.texture,
       .depth_view = depth.shader_view,
       .color_width = render_.ViewWidth(target.scale),
       .color_height = render_.ViewHeight(target.scale),
       .depth_width = render_.ViewWidth(depth.scale),
       .depth_height = render_.ViewHeight(depth.scale),
       .camera_vote = voted_camera(),
       .depth_range = render_.draw->world_depth_range(),
       .object_motion = FLAGS_prismark_motion_blur_objects.Get() ? ObjectMotionPass() : nullptr,
       .strength = static_cast<float>(strength),
       .taps = blur_taps_,
       .frame_seconds = static_cast<float>(seconds)});
  // Also a blur that fails may have set its own targets before.
  render_.ForgetDrawBindings();
}

void MainView::LogBlur(double seconds) {
  constexpr double kIntervalSeconds = 10;
  if (blur_logged_at_ && qor::SecondsSince(*blur_logged_at_) < kIntervalSeconds) return;
  blur_logged_at_ = qor::Clock::now();
  const DepthRange world = render_.draw->world_depth_range();
  const DepthRange last = render_.draw->last_depth_range();
  QOR_LOG_INFO(
      "[prismark] motion blur: camera vote {}, the world's depth range {:.5f} to {:.5f} (the last "
      "draw's {:.5f} to {:.5f}), frame {:.1f} ms",
      vote_ ? "taken" : "none", world.near_depth, world.far_depth, last.near_depth, last.far_depth,
      seconds * 1000);
}

void MainView::EndFrame() {
  targets_.PromoteReduced(nullptr);
  // Read before the reset wipes it. A frame that had a view lets the next one expect one, which
  // PrepareDraw needs for jitter with automatic views and which allows running reduced.
  const bool had_view = render_.scene.auto_view_done;
  render_.scene = {};
  render_.scene.auto_view_expected = had_view;
  render_.scene.runs_reduced = had_view && render_.modes.reduced;
  vote_.reset();
  blur_taps_ = MotionBlurTaps();
}

// The two `most` values are peaks and the rest are sums: frames with 100 and 300 motion draws add
// up to 400 with a peak of 300.
void MainView::AddFrame(const DrawStats& stats) {
  totals_.matched += stats.matching.matched;
  totals_.moved += stats.matching.moved;
  totals_.compared += stats.matching.compared;
  totals_.ruled_out += stats.matching.ruled_out;
  totals_.match_ns += stats.matching.match_ns;
  totals_.most_of_one_key = std::max(totals_.most_of_one_key, stats.matching.most);
  totals_.motion_draws += stats.motion_draws;
  totals_.most_motion_draws = std::max(totals_.most_motion_draws, stats.motion_draws);
  totals_.camera_moved += stats.camera_moved;
  totals_.motion_ns += stats.motion_ns;
}

void MainView::Report(uint32_t frame, uint32_t frames) {
  // Emptied before the mode test, so that counts gathered while the upscaler is off do not reach a
  // later report.
  const Totals totals = std::exchange(totals_, {});
  if (!render_.modes.temporal) return;
  const uint32_t applied = upscaler_.TakeApplied();
  // 1200 matched draws over 30 applications print as 40. With no application the divisor is 1, and
  // the plain sums are printed.
  const double each = 1.0 / std::max(1u, applied);
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: {} applied {} times in {} frames; object motion (D48), per "
      "application: {:.0f} draws matched with the last frame's, {:.0f} moved, {:.0f} motion draws "
      "({} max), {:.0f} with the camera's motion (D120)",
      frame, upscaler_.Name(), applied, frames, totals.matched * each, totals.moved * each,
      totals.motion_draws * each, totals.most_motion_draws, totals.camera_moved * each);
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: object motion's cost per application: matching {:.2f} ms "
      "({:.0f} of the last frame's draws compared, {:.0f} of them ruled out by their summary "
      "(D143), at most {} of one key), the motion draws {:.2f} ms",
      frame, totals.match_ns * each * 1e-6, totals.compared * each, totals.ruled_out * each,
      totals.most_of_one_key, totals.motion_ns * each * 1e-6);
  if (!render_.modes.camera_vote) return;
  // Offers and votes are averaged over the views that voted, not over the applications.
  const double each_vote = 1.0 / std::max(1u, totals.views_voted);
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: camera vote (D118): {} of {} views voted, {:.0f} offers and "
      "{:.0f} votes for the winner per view; its difference from the view hook's: {:.3f} px "
      "average, {:.3f} px max ({} views compared)",
      frame, totals.views_voted, totals.views, totals.offers * each_vote, totals.votes * each_vote,
      totals.distance_sum / std::max(1u, totals.views_compared), totals.largest_distance,
      totals.views_compared);
}

}  // namespace prismark
