/*
 * Turns a jittered, possibly smaller scene picture into one of output size through FSR, XeSS or
 * the renderer's own TAA. Initialize loads the provider, settles the render size and makes the
 * passes; NextFrame then moves the jitter on, and Apply does the work of a frame. Apply chooses a
 * reprojection from the previous camera, draws motion vectors, copies the depth, runs the provider
 * and copies its output to the scene. The frame counter ties these together: history is used only
 * if the frame just before was applied too.
 */
#include "prismark/post/upscaler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "prismark/post/camera_vote.h"
#include "prismark/post/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr gfx::Format kDepthCopyFormat = gfx::Format::R32_FLOAT;

struct MotionConstants {
  std::array<float, 16> reprojection;
  std::array<float, 4> size;
  std::array<float, 4> jitter;
  std::array<float, 4> depth_range;
};

// Mirrors the digits of `index` about the point, giving a value from 0 up to but not including 1.
// In base 2, 3 is 11 and gives 0.5 + 0.25 = 0.75; 6 is 110 and gives 0.25 + 0.125 = 0.375.
float RadicalInverse(uint32_t index, uint32_t base) {
  float sum = 0;
  for (float factor = 1; index != 0; index /= base) {
    factor /= static_cast<float>(base);
    sum += static_cast<float>(index % base) * factor;
  }
  return sum;
}

// For column vectors, like a camera vote.
std::optional<Mat4d> ReprojectionBetween(const ViewProjection& current,
                                         const ViewProjection& previous) {
  // The inverse leads from the current clip space back to the world, and the previous matrix from
  // there to the previous clip space. A matrix that cannot be inverted yields nothing, which the
  // caller treats as a lost history.
  Mat4d inverse;
  if (!Mat4dInvert(Mat4Transposed(current.data()), inverse)) return std::nullopt;
  const Mat4d reprojection = Mat4dMultiply(Mat4Transposed(previous.data()), inverse);
  return Mat4dIsFinite(reprojection) ? std::optional(reprojection) : std::nullopt;
}

}  // namespace

// Reads the planes and the field of view out of a combined matrix. When it returns early the three
// outputs keep what the caller put in them.
void CameraFromViewProjection(const ViewProjection& m, float& near_plane, float& far_plane,
                              float& fov_y) {
  // Of two columns, without the translation.
  const auto dot = [&m](size_t a, size_t b) {
    return double{m[a]} * m[b] + double{m[4 + a]} * m[4 + b] + double{m[8 + a]} * m[8 + b];
  };
  const double y_squared = dot(1, 1), w_squared = dot(3, 3);
  if (y_squared < 1e-12 || w_squared < 1e-12) return;
  // Clip z is slope * w + offset.
  const double slope = dot(2, 3) / w_squared;
  // A slope of 1, or of 0 with reversed depth, means an infinite far plane, and one of the
  // divisions below would be by zero.
  if (std::abs(slope) < 1e-9 || std::abs(1 - slope) < 1e-9) return;
  const double offset = m[14] - m[15] * slope;
  // Clip z equals w at one plane and 0 at the other; taking the smaller as near serves normal and
  // reversed depth alike. Slope 1.01 and offset -1.01 give 101 and 1, so near is 1 and far 101.
  const auto [nearer, farther] = std::minmax({offset / (1 - slope), -offset / slope});
  // Written as a negated test so that a NaN is turned away as well.
  if (!std::isfinite(farther) || !(nearer > 0 && nearer < farther)) return;
  near_plane = static_cast<float>(nearer);
  far_plane = static_cast<float>(farther);
  // The ratio of the column lengths is the tangent of half the angle: squares of 1 and 3 give 30
  // degrees, so 60 in all.
  fov_y = static_cast<float>(2 * std::atan(std::sqrt(w_squared / y_squared)));
}

bool Upscaler::Initialize(gfx::RenderDevice* device, uint32_t output_width, uint32_t output_height,
                          Mode mode, Provider provider) {
  device_ = device;
  mode_ = mode;
  provider_ = provider;
  // Starts at the output size; InitializeFsr lowers it for the chosen mode.
  render_width_ = output_width_ = output_width;
  render_height_ = output_height_ = output_height;
  ready_ = (provider == Provider::kDlss ? InitializeDlss() : InitializeFsr()) && CreatePasses();
  // Needs the number of jitter phases, so it comes after the provider is set up.
  if (ready_) NextFrame();
  return ready_;
}

bool Upscaler::InitializeDlss() {
  QOR_LOG_INFO("[prismark] DLSS: not in this build");
  return false;
}

bool Upscaler::LoadProvider() {
  if (provider_ == Provider::kXess) return binding_.emplace<Xess>().Load(device_);
  if (provider_ == Provider::kTaa) return binding_.emplace<Taa>().Load(device_);
  return binding_.emplace<Fsr>(fsr_generation).Load(device_);
}

bool Upscaler::InitializeFsr() {
  if (!LoadProvider()) return false;
  // TAA works at the output size, so the mode asked for is overridden before the loop below looks
  // up its render size.
  if (provider_ == Provider::kTaa) mode_ = Mode::kNativeAa;
  constexpr std::array kNames{"native AA", "quality", "balanced", "performance",
                              "ultra performance"};
  std::string sizes;
  // Lists the size of each mode for the log and keeps that of the chosen one. `kNames` has to stay
  // in the order of Mode, whose values are the loop's index.
  for (int mode = 0; mode < std::ssize(kNames); ++mode) {
    uint32_t width, height;
    Fsr::RenderSize(output_width_, output_height_, mode, width, height);
    sizes += fmt::format("{}{} {}x{}", mode == 0 ? "" : ", ", kNames[mode], width, height);
    if (static_cast<Mode>(mode) != mode_) continue;
    render_width_ = std::min(output_width_, width);
    render_height_ = std::min(output_height_, height);
  }
  QOR_LOG_INFO("[prismark] {} available; for a {}x{} output: {}", ProviderName(provider_),
               output_width_, output_height_, sizes);
  // Depends on the final render width, so it has to follow the loop.
  jitter_phases_ = Fsr::JitterPhases(render_width_, output_width_);
  return true;
}

bool Upscaler::CreatePasses() {
  constants_ =
      device_->CreateConstantBuffer("Prismark motion vector constants", sizeof(MotionConstants));
  // Prepare is called here so that a pipeline that cannot be made shows up at setup and not in the
  // first frame.
  const auto create = [this](gfx::FullScreenPass& pass, const char* name, std::string_view text,
                             gfx::Format format, const char* purpose) {
    const bool made = constants_ &&
                      pass.Initialize(device_, {.name = name,
                                                .source = {text},
                                                .constants = constants_,
                                                .vertex_shader_name = "Prismark motion vectors VS",
                                                .pixel_shader_name = fmt::format("{} PS", name)}) &&
                      pass.Prepare({.color = {format}});
    if (!made) QOR_LOG_ERROR("[prismark] {}: the {} pass could not be set up", Name(), purpose);
    return made;
  };
  return create(motion_pass_, "Prismark motion vectors", kMotionVectorsFrag, kMotionFormat,
                "motion vector") &&
         create(depth_pass_, "Prismark FSR depth copy", kDepthCopyFrag, kDepthCopyFormat,
                "depth copy");
}

void Upscaler::NextFrame() {
  // The index runs from 1 to the number of phases and skips 0, whose radical inverse is 0 in both
  // bases. With 8 phases, frame 8 gives index 1 and a jitter of 0 and about -0.17 pixels.
  const uint32_t index = ++frame_ % jitter_phases_ + 1;
  jitter_ = {RadicalInverse(index, 2) - 0.5f, RadicalInverse(index, 3) - 0.5f};
}

bool Upscaler::EnsureResources(const Scene& scene) {
  const uint32_t width = scene.color->width(), height = scene.color->height();
  const gfx::Texture& output = *scene.output;
  const gfx::Bind written_as =
      provider_ == Provider::kTaa ? gfx::Bind::kRenderTarget : gfx::Bind::kUnorderedAccess;
  // `|=` does not short-circuit, so all three pictures are brought up to date even when the first
  // was renewed.
  bool renewed = gfx::RenewPicture(device_, motion_,
                                   {"Prismark motion vectors", width, height, kMotionFormat});
  renewed |= gfx::RenewPicture(device_, depth_copy_,
                               {"Prismark FSR depth", width, height, kDepthCopyFormat});
  renewed |= gfx::RenewPicture(device_, provider_output_,
                               {"Prismark FSR output", output.width(), output.height(),
                                output.format(), gfx::Bind::kShaderResource | written_as});
  if (!renewed) return true;
  // Forgetting the last applied frame makes ChooseReprojection return nothing, which resets the
  // provider's history.
  last_applied_frame_.reset();
  if (!motion_ || !depth_copy_ || !provider_output_) return false;
  QOR_LOG_INFO("[prismark] {}: {}x{} to {}x{}, color {}, depth {}", Name(), width, height,
               output.width(), output.height(), gfx::GetFormatInfo(scene.color->format()).name,
               gfx::GetFormatInfo(scene.depth->format()).name);
  return true;
}

// Returns nothing when there is no previous frame to follow. A camera vote wins over the matrix
// computed from the two cameras, which then serves only to measure how far apart they are.
std::optional<Mat4d> Upscaler::ChooseReprojection(const Scene& scene) {
  vote_distance_ = -1;
  // After a skipped frame the stored camera is too old: if frame 7 was applied and this is 9, 7 is
  // not 8. An empty value never matches either.
  if (last_applied_frame_ != frame_ - 1) return std::nullopt;
  const std::optional<Mat4d> computed =
      ReprojectionBetween(scene.view_projection, previous_view_projection_);
  if (!scene.camera_vote) return computed;
  if (computed) {
    vote_distance_ =
        CameraVote::DistancePx(*computed, *scene.camera_vote, output_width_, output_height_);
  }
  return *scene.camera_vote;
}

bool Upscaler::DrawMotion(gfx::Context* context, const Scene& scene,
                          const std::optional<Mat4d>& reprojection) {
  const auto width = static_cast<float>(motion_->width());
  const auto height = static_cast<float>(motion_->height());
  // Without a reprojection the identity stands in, as if the camera had not moved; the provider is
  // told to reset in that case.
  const MotionConstants constants{
      .reprojection = Mat4Transposed<float>(reprojection.value_or(kMat4dIdentity).data()),
      .size = {width, height, 1 / width, 1 / height},
      .jitter = {jitter_[0], jitter_[1]},
      .depth_range = {scene.depth_range.near_depth, scene.depth_range.distinct_far()}};
  if (!context->WriteBuffer(constants_, constants) ||
      !motion_pass_.Draw(context, motion_->target_view(), {{"depthTex", scene.depth_view}})) {
    return false;
  }
  // Comes after the camera's motion so that objects can overwrite it. On a reset there is no
  // earlier frame for them to move from.
  if (reprojection && scene.object_motion) scene.object_motion(motion_->target_view());
  return true;
}

bool Upscaler::CopyDepth(gfx::Context* context, gfx::TextureView* depth_view) {
  return depth_pass_.Draw(context, depth_copy_->target_view(), {{"depthTex", depth_view}});
}

Fsr::Inputs Upscaler::ProviderInputs(const Scene& scene, bool reset) const {
  Fsr::Inputs inputs{.color = scene.color,
                     .depth = depth_copy_,
                     .motion = motion_,
                     .output = provider_output_,
                     .jitter_x = jitter_[0],
                     .jitter_y = jitter_[1],
                     .reset = reset,
                     .sharpness = sharpness};
  // If the matrix cannot be read, the planes and the field of view stay at the defaults of
  // Fsr::Inputs.
  CameraFromViewProjection(scene.view_projection, inputs.near_plane, inputs.far_plane,
                           inputs.fov_y);
  return inputs;
}

// Serves each provider, not just FSR. The depth copy comes first because `inputs.depth` refers to
// the copy, not to the scene's own depth.
bool Upscaler::ApplyFsr(gfx::Context* context, gfx::TextureView* depth_view,
                        const Fsr::Inputs& inputs) {
  if (!CopyDepth(context, depth_view)) return false;
  if (auto* taa = std::get_if<Taa>(&binding_)) return taa->Dispatch(context, inputs);
  if (auto* xess = std::get_if<Xess>(&binding_)) {
    return xess->Dispatch(context, inputs, static_cast<int>(mode_));
  }
  return std::get<Fsr>(binding_).Dispatch(context, inputs);
}

// Once `failed_` is set, Apply returns at its first check, so the error is logged once and not
// every frame. It returns false so that callers can return it directly.
bool Upscaler::Fail(const char* reason) {
  QOR_LOG_ERROR("[prismark] {}: {}; the scene is not antialiased", Name(), reason);
  failed_ = true;
  return false;
}

bool Upscaler::Apply(gfx::Context* context, const Scene& scene) {
  // Missing inputs only skip this frame and do not set `failed_`.
  if (!ready_ || failed_ || !scene.color || !scene.depth || !scene.depth_view || !scene.output) {
    return false;
  }
  // Cleared first, so that a frame that fails leaves no view of an older one behind.
  view_ = {};
  if (!EnsureResources(scene)) return Fail("could not be set up");
  const std::optional<Mat4d> reprojection = ChooseReprojection(scene);
  const Fsr::Inputs inputs = ProviderInputs(scene, /*reset=*/!reprojection);
  const bool upscaled =
      DrawMotion(context, scene, reprojection) && ApplyFsr(context, scene.depth_view, inputs);
  // Placed before the check so that it also happens when the upscale failed partway.
  context->InvalidateState();
  if (!upscaled) return Fail("the upscale failed");

  context->CopyTexture(provider_output_, scene.output);
  if (frame_generation_) {
    view_ = {inputs.depth,      inputs.motion,    inputs.jitter_x, inputs.jitter_y,
             inputs.near_plane, inputs.far_plane, inputs.fov_y,    inputs.reset};
  }
  // Recorded only on success: together these say which camera the provider's history belongs to,
  // and ChooseReprojection relies on both in the next frame.
  previous_view_projection_ = scene.view_projection;
  last_applied_frame_ = frame_;
  ++applied_;
  return true;
}

}  // namespace prismark
