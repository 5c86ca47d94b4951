/*
 * Blurs a view in two full-screen passes: the first turns the depth and the camera's reprojection
 * into a motion texture, and the second smears a copy of the colour along it. Load has to succeed
 * before Apply does anything. Apply then checks its inputs, renews the textures, writes the one
 * constant buffer that both passes share, and lets the caller draw the objects' motion between the
 * passes. When a pipeline or texture cannot be had, usable_ goes false and Apply does nothing
 * until another Load.
 */
#include "prismark/post/motion_blur.h"

#include <algorithm>

#include "prismark/post/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr float kFullExposureSeconds = 1.0f / 60;
constexpr float kShortestFrameSeconds = 0.001f;
constexpr float kLongestFrameSeconds = 1.0f / 15;
constexpr float kLongestBlur = 0.06f;  // Of the view's height.
constexpr const char* kVertexShaderName = "Prismark motion blur VS";

// Whole groups of four floats, so there is no padding. The order has to match what both shaders
// declare.
struct BlurConstants {
  std::array<float, 16> reprojection;
  std::array<float, 4> size;
  std::array<float, 4> depth;
  std::array<float, 4> blur;
};

BlurConstants ConstantsFor(const MotionBlur::Inputs& in) {
  const Mat4d& reprojection = in.camera_vote ? *in.camera_vote : kMat4dIdentity;
  // Bounds the divisor below, so that a frame time of zero or a long stall still gives a finite,
  // moderate scale.
  const float seconds = std::clamp(in.frame_seconds, kShortestFrameSeconds, kLongestFrameSeconds);
  // The first blur value scales one frame's motion to the exposure: at strength 1, a frame of 1/30
  // s gives 0.5 and one of 1/120 s gives 2. The second is the limit in pixels, 64.8 for a view
  // 1080 high. The third depth value is 1 with a camera matrix and 0 without.
  return {.reprojection = Mat4Transposed<float>(reprojection.data()),
          .size = {static_cast<float>(in.color_width), static_cast<float>(in.color_height),
                   static_cast<float>(in.depth_width), static_cast<float>(in.depth_height)},
          .depth = {in.depth_range.near_depth, in.depth_range.distinct_far(),
                    static_cast<float>(in.camera_vote != nullptr)},
          .blur = {in.strength * kFullExposureSeconds / seconds,
                   static_cast<float>(in.color_height) * kLongestBlur,
                   static_cast<float>(std::clamp(in.taps, 4, 32))}};
}

bool IsComplete(const MotionBlur::Inputs& in) {
  return in.color && in.depth && in.depth_view && in.color_width != 0 && in.color_height != 0 &&
         in.depth_width != 0 && in.depth_height != 0 && in.strength > 0;
}

}  // namespace

bool MotionBlur::Load(gfx::RenderDevice* device) {
  device_ = device;
  constants_ =
      device->CreateConstantBuffer("Prismark motion blur constants", sizeof(BlurConstants));
  // Stops at the first failure. The velocity pass always draws to one format, so its pipeline is
  // prepared here; the blur's depends on the colour texture and waits for EnsureResources.
  usable_ = constants_ &&
            velocity_pass_.Initialize(device,
                                      {.name = "Prismark motion blur velocity",
                                       .source = {kMotionBlurVelocityFrag},
                                       .constants = constants_,
                                       .vertex_shader_name = kVertexShaderName,
                                       .pixel_shader_name = "Prismark motion blur velocity PS"}) &&
            velocity_pass_.Prepare({.color = {kMotionFormat}}) &&
            blur_pass_.Initialize(device, {.name = "Prismark motion blur",
                                           .source = {kMotionBlurFrag},
                                           .constants = constants_,
                                           .samplers = {{"colorTex", gfx::kLinearClamp}},
                                           .vertex_shader_name = kVertexShaderName,
                                           .pixel_shader_name = "Prismark motion blur PS"});
  if (!usable_) QOR_LOG_ERROR("[prismark] motion blur: its passes could not be set up");
  return usable_;
}

bool MotionBlur::EnsureResources(const Inputs& inputs) {
  const gfx::Texture& color = *inputs.color;
  if (!blur_pass_.Prepare({.color = {color.format()}})) {
    QOR_LOG_ERROR("[prismark] motion blur: no pipeline for the format {}", color.format());
    return false;
  }
  // Taken before the textures are renewed, so that the settings are logged when they are first
  // made and not at each change of size.
  const bool first = !motion_ || !source_;
  gfx::RenewPicture(device_, motion_,
                    {"Prismark motion blur motion", inputs.depth->width(), inputs.depth->height(),
                     kMotionFormat});
  gfx::RenewPicture(device_, source_,
                    {"Prismark motion blur source", color.width(), color.height(), color.format(),
                     gfx::Bind::kShaderResource});
  if (!motion_ || !source_) {
    QOR_LOG_ERROR("[prismark] motion blur: its textures could not be made");
    return false;
  }
  if (first) {
    QOR_LOG_INFO(
        "[prismark] motion blur: the view {}x{} (depth {}x{}), {} taps, strength {:.0f}%, objects' "
        "own motion {}",
        inputs.color_width, inputs.color_height, inputs.depth_width, inputs.depth_height,
        inputs.taps, inputs.strength * 100, inputs.object_motion ? "on" : "off");
  }
  return true;
}

bool MotionBlur::Apply(gfx::Context* context, const Inputs& inputs) {
  if (!usable_ || !IsComplete(inputs)) return false;
  // A failure here is lasting, whereas a failed buffer write or draw below gives up this frame
  // only.
  usable_ = EnsureResources(inputs);
  if (!usable_ || !context->WriteBuffer(constants_, ConstantsFor(inputs)) ||
      !velocity_pass_.Draw(context, motion_->target_view(), {{"depthTex", inputs.depth_view}})) {
    return false;
  }
  if (inputs.object_motion) inputs.object_motion(motion_->target_view());
  // The blur cannot sample the texture it draws into, so it reads this copy and writes over the
  // original.
  context->CopyTexture(inputs.color, source_);
  const bool blurred = blur_pass_.Draw(context, inputs.color->target_view(),
                                       {{"colorTex", source_}, {"motionTex", motion_}});
  context->SetRenderTargets({});
  return blurred;
}

}  // namespace prismark
