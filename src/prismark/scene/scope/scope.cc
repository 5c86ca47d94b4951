/*
 * Draws a scoped view as a picture in picture with two full-screen passes. Remember renders the
 * unzoomed picture into around_ and, once that draw has succeeded, stores its camera in
 * remembered_. Apply copies the scoped picture into input_ and redraws it from both textures, or
 * from input_ alone while nothing is remembered. A set remembered_ also means that around_ has
 * usable contents, so the two must change together. Passes and textures are made on demand, and a
 * failure there ends the call before its draw.
 */
#include "prismark/scene/scope/scope.h"

#include <algorithm>
#include <cmath>

#include "prismark/scene/scope/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using Vec4 = std::array<float, 4>;
using Axes = std::array<Vec4, 3>;

constexpr gfx::Format kAroundFormat = gfx::Format::RGBA16_FLOAT;
constexpr float kRimWidth = 0.018f;  // In screen heights.
constexpr float kDarkening = 0.45f;
// Floor for the tangent of half the vertical field of view, about 1.1 degrees from top to bottom.
// It keeps a zero tangent out of the shader.
constexpr float kNarrowestView = 0.01f;
// The surroundings are blurred to about this many lines.
constexpr float kAroundLines = 270;

// The shader receives the enumerator's number as a float (0, 1 or 2), so the order here is part of
// the agreement with it.
enum class Mode { kNothingRemembered, kRemembered, kDebug };

struct RememberConstants {
  Vec4 mask;
};

struct ScopeConstants {
  Vec4 lens;
  Axes now, then;
  Vec4 fov;
};
// One vector, two sets of three and one more: 32 floats of 4 bytes. The shader's block must follow
// the same layout.
static_assert(sizeof(ScopeConstants) == 128);

// Each axis fills the first three floats of a four-float vector and the fourth stays 0, so that
// every axis starts on a 16-byte boundary as constant blocks want it.
Axes AxesOf(const ScopeCamera& camera) {
  Axes axes{};
  std::ranges::copy(camera.right, axes[0].begin());
  std::ranges::copy(camera.up, axes[1].begin());
  std::ranges::copy(camera.back, axes[2].begin());
  return axes;
}

}  // namespace

struct Scope::LazyPass::Desc {
  std::string_view name, source;
  uint32_t constant_bytes;
  // Of the objects beside the pipeline.
  std::string_view constants, vertex_shader, pixel_shader;
  // For the log.
  std::string_view no_shaders, pipeline;
};

bool Scope::LazyPass::ReadyFor(gfx::RenderDevice* device, const Desc& desc, gfx::Format format) {
  // The flag is set before the attempt, so a failed creation is neither repeated nor logged again
  // on later frames.
  if (!std::exchange(tried, true)) {
    constants = device->CreateConstantBuffer(desc.constants, desc.constant_bytes);
    // The view is captured by value, so the callback does not need `desc` to stay alive. The text
    // behind it must still last, as the string literals in the two descriptions do.
    const auto no_pipeline = [what = desc.pipeline](const gfx::TargetFormats& formats) {
      QOR_LOG_ERROR("[prismark] scope: no {} for format {}", what, formats.color[0]);
    };
    if (constants &&
        !pass.Initialize(device, {.name = std::string(desc.name),
                                  .source = {desc.source},
                                  .constants = constants,
                                  .samplers = {{"aroundTex", gfx::kLinearClamp}},
                                  .on_no_pipeline = no_pipeline,
                                  .vertex_shader_name = std::string(desc.vertex_shader),
                                  .pixel_shader_name = std::string(desc.pixel_shader)})) {
      QOR_LOG_ERROR("[prismark] scope: {}", desc.no_shaders);
    }
  }
  // Asked on every call, because the target's format can change after the pass was made.
  return pass.Prepare({.color = {format}});
}

struct Scope::Picture::Desc {
  std::string_view name;
  std::string_view role;  // For the log.
  uint32_t mip_levels;
  gfx::Bind bind;
};

bool Scope::Picture::Fits(const gfx::Texture& color, gfx::Format format) const {
  return texture && texture->width() == color.width() && texture->height() == color.height() &&
         texture->format() == format;
}

bool Scope::Picture::EnsureTexture(gfx::RenderDevice* device, const Desc& desc,
                                   const gfx::Texture& color, gfx::Format format) {
  if (Fits(color, format)) return true;
  // The result is stored even when it is null. The old texture is then let go, Fits stays false
  // and the next call tries again.
  texture = device->CreateTexture({.name = std::string(desc.name),
                                   .width = color.width(),
                                   .height = color.height(),
                                   .mip_levels = desc.mip_levels,
                                   .format = format,
                                   .bind = desc.bind});
  if (texture) return true;
  const std::array failure{color.width(), color.height(), static_cast<uint32_t>(format)};
  // Logs once for each run of the same failure: 1920x1080 failing every frame gives one line, and
  // a change to 2560x1440 gives another.
  if (std::exchange(logged_failure, failure) != failure) {
    QOR_LOG_ERROR("[prismark] scope: its {} texture could not be made ({}x{} format {})", desc.role,
                  color.width(), color.height(), format);
  }
  return false;
}

void Scope::Remember(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* color,
                     const ScopeCamera& camera, gfx::TextureView* depth, const float* mask) {
  static constexpr Picture::Desc kAround{"Prismark scope world around", "remembered view's",
                                         /*mip_levels=*/0,
                                         gfx::Bind::kShaderResource | gfx::Bind::kRenderTarget};
  static const LazyPass::Desc kPass{.name = "Prismark scope remember",
                                    .source = kScopeRememberFrag,
                                    .constant_bytes = sizeof(RememberConstants),
                                    .constants = "Prismark scope remember constants",
                                    .vertex_shader = "Prismark scope remember VS",
                                    .pixel_shader = "Prismark scope remember PS",
                                    .no_shaders = "the remembered view's shaders did not compile",
                                    .pipeline = "remembered view pipeline"};
  if (!device || !context || !color) return;
  // Must come before EnsureTexture, which replaces a texture that does not fit. A camera kept past
  // that point would vouch for a new texture with nothing drawn in it, or for none at all.
  if (!around_.Fits(*color, kAroundFormat)) remembered_.reset();
  gfx::TextureView* picture = color->shader_view();
  if (!around_.EnsureTexture(device, kAround, *color, kAroundFormat) ||
      !remember_pass_.ReadyFor(device, kPass, kAroundFormat) || !picture) {
    return;
  }
  if (!std::exchange(logged_remember_, true)) {
    QOR_LOG_INFO(
        "[prismark] scope: the view before the scope remembered from the composite, {}x{} format "
        "{}, {} (D168)",
        color->width(), color->height(), color->format(),
        depth ? "the first person weapon left out by the view's depth"
              : "without the view's depth");
  }

  // The third component tells the shader whether there is a depth to test. `mask` is read only in
  // that case, so it may be null when `depth` is. Without depth the picture itself fills the depth
  // slot below, and the zero flag marks it as no depth.
  const RememberConstants constants{depth ? Vec4{mask[0], mask[1], 1} : Vec4{}};
  const bool drawn =
      context->WriteBuffer(remember_pass_.constants, constants) &&
      remember_pass_.pass.Draw(context, around_.texture->target_view(),
                               {{"colorTex", picture}, {"depthTex", depth ? depth : picture}});
  // Done even after a failed draw. Apply reads this texture as a shader input, which it cannot be
  // while still bound as a target.
  context->SetRenderTargets({});
  if (!drawn) return;
  // Reached only after a successful draw, so camera and picture belong to the same frame.
  remembered_ = camera;
  mips_pending_ = true;
}

void Scope::Apply(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* color,
                  gfx::TextureView* target, const ScopeCamera& camera) {
  static constexpr Picture::Desc kInput{"Prismark scope input", "input", /*mip_levels=*/1,
                                        gfx::Bind::kShaderResource};
  static const LazyPass::Desc kPass{
      .name = "Prismark scope",
      .source = kScopeFrag,
      .constant_bytes = sizeof(ScopeConstants),
      .constants = "Prismark scope constants",
      .vertex_shader = "Prismark scope VS",
      .pixel_shader = "Prismark scope PS",
      .no_shaders = "its shaders did not compile: the game's own scope is drawn",
      .pipeline = "pipeline"};
  if (!device || !context || !color || !target) return;
  // The input takes the picture's own format because it is filled by a plain copy, while the
  // remembered picture is rendered and has a fixed one.
  if (!input_.EnsureTexture(device, kInput, *color, color->format())) return;
  // A view is remembered every frame and seldom used, so its mips wait until now.
  if (remembered_ && std::exchange(mips_pending_, false)) context->GenerateMips(around_.texture);
  if (!scope_pass_.ReadyFor(device, kPass, color->format()) ||
      !WriteConstants(context, *color, camera)) {
    return;
  }

  // `target` is a view of `color`, and a texture cannot be read while it is drawn to, so the
  // shader reads this copy.
  context->CopyTexture(color, input_.texture);
  // The choice of the second texture must match the mode that WriteConstants sends, and both
  // follow remembered_.
  const bool drawn = scope_pass_.pass.Draw(
      context, target,
      {{"zoomTex", input_.texture}, {"aroundTex", remembered_ ? around_.texture : input_.texture}});
  context->SetRenderTargets({});
  if (!drawn) return;
  ++pictures_;
  if (!std::exchange(logged_picture_, true)) {
    QOR_LOG_INFO(
        "[prismark] scope: picture in picture after the game's scope mask, {}x{} format {}, {} "
        "(D168)",
        color->width(), color->height(), color->format(),
        remembered_ ? "the world around from the view before the scope" : "nothing remembered yet");
  }
}

// Packs the lens, both cameras and the blur for the shader. Debug outranks the other modes. With
// nothing remembered the old axes are all zero and the old tangent is the floor of 0.01. The blur
// is the mip level with about kAroundLines lines: a height of 1080 gives log2(1080 / 270) = 2, and
// 270 lines or fewer give 0.
bool Scope::WriteConstants(gfx::Context* context, const gfx::Texture& color,
                           const ScopeCamera& camera) {
  const auto height = static_cast<float>(color.height());
  const Mode mode = debug_        ? Mode::kDebug
                    : remembered_ ? Mode::kRemembered
                                  : Mode::kNothingRemembered;
  return context->WriteBuffer(
      scope_pass_.constants,
      ScopeConstants{.lens = {kLensRadius, static_cast<float>(color.width()) / height, kRimWidth,
                              static_cast<float>(mode)},
                     .now = AxesOf(camera),
                     .then = remembered_ ? AxesOf(*remembered_) : Axes{},
                     .fov = {std::max(camera.tan_half_fov, kNarrowestView),
                             std::max(remembered_ ? remembered_->tan_half_fov : 0, kNarrowestView),
                             std::max(std::log2(height / kAroundLines), 0.f), kDarkening}});
}

}  // namespace prismark
