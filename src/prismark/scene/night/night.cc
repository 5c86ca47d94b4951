#include "prismark/scene/night/night.h"

#include <algorithm>
#include <cmath>

#include "prismark/scene/night/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

// Shared by the texture and the pipeline that draws into it, which have to agree.
constexpr gfx::Format kEffectLightsFormat = gfx::Format::RGBA32_FLOAT;
constexpr uint32_t kEffectLights = 4;
// The effects' lights are looked for in a level about this wide.
constexpr float kSearchWidth = 48;
// Multiplies the glow setting for the light cast by the effects: a glow of 1 gives 1.1.
constexpr float kEffectLightsGain = 1.1f;

// As shaders/night_header.glsl declares them.
struct NightConstants {
  // The order differs from NightSprite's: the depth follows the colour and fills its fourth float,
  // so that a bulb takes two rows of 16 bytes with no gap.
  struct Bulb {
    std::array<float, 2> center, radius;
    Vec3 color;
    float depth;
  };

  Vec4 night, flags, glowp, to_ndc;
  std::array<Vec4, 3> inv;
  Vec4 inv_t, eye, counts;
  // Stays zero unless the effects' lights are in use; its third number is their switch.
  Vec4 glow2{};
  Vec4 skyp;
  std::array<NightLight, NightFrame::kMostLights> lights{};
  std::array<Bulb, NightFrame::kMostSprites> sprites{};
};
// Twelve vectors of 16 bytes make 192, 24 lights of 48 make 1152 and 24 bulbs of 32 make 768: 2112
// in all. A changed member or limit needs the same change in the shader's declaration.
static_assert(sizeof(NightConstants) == 2112);

Vec4 Extend(const Vec3& v, float w = 0) { return {v[0], v[1], v[2], w}; }

// Also takes pointers, which count as on when they are not null.
float Switch(bool on) { return on ? 1 : 0; }

// The first `count` entries, or all when there are fewer; std::span::first may not be asked for
// more than there are.
template <typename T>
std::span<const T> AtMost(std::span<const T> all, size_t count) {
  return all.first(std::min(all.size(), count));
}

// Each mip level halves the width, so the level is the rounded log2 of the width over 48. At 1920
// that is log2(40) = 5.3, hence level 5, which is 60 wide. A layer narrower than 48 would give a
// negative level and is held at 0.
float SearchLevel(const gfx::TextureView& effects) {
  return std::max(0.f, std::round(std::log2(static_cast<float>(effects.width()) / kSearchWidth)));
}

// A variable may not be empty, even where the shader will not read it.
gfx::TextureView* Or(gfx::TextureView* view, gfx::TextureView* stand_in) {
  return view ? view : stand_in;
}

}  // namespace

// What one apply takes of its frame.
struct Night::Use {
  // `effect_lights` implies `effects`, a camera and a lights pass that was made, so code under it
  // may use the effects view and `effect_lights_` without testing them.
  bool effects, effect_lights;
  std::span<const NightLight> lights;
  std::span<const NightSprite> sprites;
};

void Night::Apply(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* color,
                  gfx::TextureView* color_target, const NightFrame& frame,
                  const NightSettings& settings) {
  if (!device || !context || !color || !color_target) return;
  // PassFor comes first because it also creates the constant buffer, which WriteConstants and the
  // lights pass below rely on.
  if (!PassFor(device, color->format()) || !EnsureCopy(device, *color)) return;
  const bool effects = frame.effects && settings.glow > 0;
  const bool lamps = settings.lamps > 0;
  // The conditions are tested in order, so the lights pass is not made until a frame has both
  // effects and a camera. Lights stand in the world and need the camera; sprites are already in
  // texture coordinates and do without it.
  const Use use{
      .effects = effects,
      .effect_lights = effects && frame.has_camera && LightsPass(device),
      .lights = AtMost(frame.lights, lamps && frame.has_camera ? NightFrame::kMostLights : 0),
      .sprites = AtMost(frame.sprites, lamps ? NightFrame::kMostSprites : 0)};
  if (!WriteConstants(context, *color, frame, settings, use)) return;
  if (use.effect_lights) FindEffectLights(context, frame);

  // A texture cannot be read while it is being drawn to, so the day picture is copied out before
  // the main pass overwrites it.
  context->CopyTexture(color, copy_);
  gfx::TextureView* day = copy_->shader_view();
  const bool drawn = main_pass_.Draw(
      context, color_target,
      {{"colorTex", day},
       {"depthTex", Or(frame.depth, day)},
       {"worldDepthTex", Or(frame.world_depth, day)},
       {"glowTex", use.effects ? frame.effects : day},
       {"effectLightsTex", use.effect_lights ? effect_lights_->shader_view() : day}});
  // Done even when the draw failed, so that the colour target is not left bound for the caller.
  context->SetRenderTargets({});
  if (!drawn) return;
  Count(frame, use);
  LogFirstUses(*color, frame, use);
}

// The buffer is made before the pass, which takes it in its description.
bool Night::MakeMainPass(gfx::RenderDevice* device) {
  constants_ = device->CreateConstantBuffer("Prismark night constants", sizeof(NightConstants));
  if (!constants_) return false;
  const auto no_pipeline = [](const gfx::TargetFormats& formats) {
    QOR_LOG_ERROR("[prismark] night: no pipeline for format {}", formats.color[0]);
  };
  if (main_pass_.Initialize(device, {.name = "Prismark night",
                                     .source = {kNightFrag},
                                     .constants = constants_,
                                     .samplers = {{"glowTex", gfx::kLinearClamp}},
                                     .on_no_pipeline = no_pipeline,
                                     .vertex_shader_name = "Prismark night VS",
                                     .pixel_shader_name = "Prismark night PS"})) {
    return true;
  }
  QOR_LOG_ERROR("[prismark] night: its shaders did not compile: the scene is drawn as day");
  return false;
}

// An empty `main_pass_made_` means not tried yet; false is remembered, so a failed compile is not
// repeated each frame. Prepare is asked on each call because the colour format may differ from the
// last one.
bool Night::PassFor(gfx::RenderDevice* device, gfx::Format format) {
  if (!main_pass_made_) main_pass_made_ = MakeMainPass(device);
  return *main_pass_made_ && main_pass_.Prepare({.color = {format}});
}

// The copy follows the target's size and format, which copying a whole texture requires.
bool Night::EnsureCopy(gfx::RenderDevice* device, const gfx::Texture& color) {
  gfx::RenewPicture(device, copy_,
                    {"Prismark night input", color.width(), color.height(), color.format(),
                     gfx::Bind::kShaderResource});
  return copy_ != nullptr;
}

// Needs `constants_`, and so must run after MakeMainPass has succeeded. The texture is 4 by 2
// whatever the screen's size, and its format is fixed, so the pipeline is prepared once here and
// not per frame.
bool Night::MakeLightsPass(gfx::RenderDevice* device) {
  constexpr const char* kName = "Prismark night effects' lights";
  gfx::RenewPicture(device, effect_lights_, {kName, kEffectLights, 2, kEffectLightsFormat});
  if (!effect_lights_ ||
      !lights_pass_.Initialize(device, {.name = kName,
                                        .source = {kNightLightsFrag},
                                        .constants = constants_,
                                        .vertex_shader_name = "Prismark night lights VS",
                                        .pixel_shader_name = "Prismark night lights PS"})) {
    QOR_LOG_ERROR(
        "[prismark] night: the effects' lights' pass could not be made: no light from the effects");
    return false;
  }
  if (lights_pass_.Prepare({.color = {kEffectLightsFormat}})) return true;
  QOR_LOG_ERROR("[prismark] night: no pipeline for the effects' lights");
  return false;
}

bool Night::LightsPass(gfx::RenderDevice* device) {
  if (!lights_pass_made_) lights_pass_made_ = MakeLightsPass(device);
  return *lights_pass_made_;
}

bool Night::WriteConstants(gfx::Context* context, const gfx::Texture& color,
                           const NightFrame& frame, const NightSettings& settings, const Use& use) {
  const auto& rows = frame.world_from_clip;
  // Spare fourth components carry unrelated values: `inv_t` the camera's switch and `eye` the
  // lamps' strength. `counts` tells the shader how many lights and sprites are filled in, the rest
  // being zero, then the aspect ratio, such as 1920 / 1080 = 1.78. Haze is kept at 1 or more, so
  // zero or a negative distance never reaches the shader.
  NightConstants constants{
      .night = {settings.brightness, std::max(1.f, settings.haze), frame.depth_share[0],
                frame.depth_share[1]},
      .flags = {Switch(frame.depth), Switch(frame.world_depth), frame.world_share[0],
                frame.world_share[1]},
      .glowp = {Switch(use.effects), settings.glow, frame.effects_share[0], frame.effects_share[1]},
      .to_ndc = frame.to_ndc,
      .inv = {Extend(rows[0]), Extend(rows[1]), Extend(rows[2])},
      .inv_t = Extend(frame.clip_origin, Switch(frame.has_camera)),
      .eye = Extend(frame.eye, settings.lamps),
      .counts = {static_cast<float>(use.lights.size()), static_cast<float>(use.sprites.size()),
                 static_cast<float>(color.width()) / static_cast<float>(color.height()),
                 static_cast<float>(settings.debug)},
      .skyp = {settings.sky}};
  // With a layer 1920 wide and a glow of 1 this is {5, 1.1, 1, 0}.
  if (use.effect_lights) {
    constants.glow2 = {SearchLevel(*frame.effects), settings.glow * kEffectLightsGain, 1};
  }
  // Neither copy checks the room in its array: AtMost has already cut both spans to the arrays'
  // sizes. Lights are copied as they are, so NightLight's own layout is part of what the shader
  // expects.
  std::ranges::copy(use.lights, constants.lights.begin());
  std::ranges::transform(use.sprites, constants.sprites.begin(), [](const NightSprite& sprite) {
    return NightConstants::Bulb{sprite.center, sprite.radius, sprite.color, sprite.depth};
  });
  return context->WriteBuffer(constants_, constants);
}

// The effects layer stands in for a missing depth here, since `copy_` has not yet been filled for
// this frame. The count rises only when the draw succeeds.
void Night::FindEffectLights(gfx::Context* context, const NightFrame& frame) {
  stats_.effect_light_passes +=
      lights_pass_.Draw(context, effect_lights_->target_view(),
                        {{"glowTex", frame.effects},
                         {"depthTex", Or(frame.depth, frame.effects)},
                         {"worldDepthTex", Or(frame.world_depth, frame.effects)}});
}

// Called after a successful main draw, so failed frames are not counted. The comparisons and flags
// add 0 or 1.
void Night::Count(const NightFrame& frame, const Use& use) {
  ++stats_.applies;
  stats_.with_world_depth += frame.world_depth != nullptr;
  stats_.with_effects += use.effects;
  stats_.lights += use.lights.size();
  stats_.sprites += use.sprites.size();
}

// Each message appears once per Night object. std::exchange sits behind the condition, so a flag
// is not used up by a frame that lacks the feature, and TakeStats does not reset it.
void Night::LogFirstUses(const gfx::Texture& color, const NightFrame& frame, const Use& use) {
  if (!std::exchange(logged_.apply, true)) {
    QOR_LOG_INFO("[prismark] night: on the finished scene, {}x{} format {}, {}{} (D162)",
                 color.width(), color.height(), color.format(),
                 frame.depth ? "with the view's depth (haze and sky)" : "without the view's depth",
                 frame.world_depth ? ", and the world's from before the weapon" : "");
  }
  if (frame.world_depth && !std::exchange(logged_.world_depth, true)) {
    QOR_LOG_INFO(
        "[prismark] night: the world's depth from before the first person weapon in use (D162)");
  }
  if (use.effects && !std::exchange(logged_.effects, true)) {
    QOR_LOG_INFO("[prismark] night: the effects' own light in use (D163)");
  }
  if (!use.lights.empty() && !std::exchange(logged_.lights, true)) {
    QOR_LOG_INFO("[prismark] night: lights in use, {} in this frame, {} glows (D163)",
                 use.lights.size(), use.sprites.size());
  }
}

}  // namespace prismark
