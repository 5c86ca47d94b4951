/*
 * Adds indirect light to a scene that is already lit, by a chain of compute passes and one draw
 * over the colour target. Apply turns the inputs and settings into a Frame, makes the images that
 * its size needs and copies the scene's colour. Geometry, gathered light, accumulation and
 * denoising then follow in that order, as each step reads what the earlier ones wrote. The light
 * moves through a pair of images that WriteLight swaps, so the light image holds the newest result
 * between passes. The history links one frame to the next and is dropped when the compute chain
 * fails, the targets are forgotten or the blending is not done here.
 */
#include "prismark/scene/ssgi/ssgi.h"

#include <algorithm>
#include <cmath>

#include "prismark/scene/ssgi/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using namespace screen_space;
using enum gfx::Format;

constexpr uint32_t kLeastSize = 16;
constexpr uint32_t kLeastVotes = 2;
// Compared with the larger of the two render scales. A scale of exactly 1.5 does not exceed it, so
// high quality then still asks for full resolution.
constexpr float kHalfResolutionAboveScale = 1.5f;
constexpr float kPrefilterRadius = 6;          // In near-plane distances.
// A working height of 1080 gives 0.45 x 1080 = 486. ConstantsFor puts a floor of 8 under the
// product for very small areas.
constexpr float kLargestScreenRadius = 0.45f;  // Of the height.
// Multiplied into the intensity setting, so the normal intensity of 1 reaches the shaders as 3.
constexpr float kGain = 3;
constexpr float kNewLightWeight = 0.2f;
constexpr float kFurtherBounces = 1;
constexpr float kLargestDarkening = 0.35f;
// At a limit of 32 m the fade starts at 24 m.
constexpr float kFadeStart = 0.75f;  // Of the distance limit.

// LevelFor indexes this by quality less one, so the order has to stay low, medium, high. The
// flag's help text in ssgi_settings.cc quotes these numbers and has to change with them.
constexpr std::array kQualities{
    Ssgi::Level{.slices = 1, .steps = 5, .blur_passes = 2, .half = true, .radius = 3},
    Ssgi::Level{.slices = 2, .steps = 6, .blur_passes = 2, .half = true, .radius = 5},
    Ssgi::Level{.slices = 4, .steps = 10, .blur_passes = 3, .half = false, .radius = 8},
};

gfx::Texture* ColorTexture(const Ssgi::Inputs& in) {
  return in.color_texture ? in.color_texture : in.color->texture();
}

// Returns null when the inputs can be used, else the reason for refusing them. The null test of
// the colour view has to come first, because ColorTexture dereferences it when no texture is
// given.
const char* CheckInputs(const Ssgi::Inputs& in) {
  if (!in.depth || !in.color) return kNoTargets;
  const gfx::Texture* color = ColorTexture(in);
  if (!color) return "no colour texture";
  if (!in.depth->shader_view()) return kNoDepthView;
  if (color->desc().samples > 1) return "the colour target is multisampled";
  return CheckView(in, *color, kLeastSize);
}

}  // namespace

// What the settings come to for one frame's inputs.
struct Ssgi::Frame {
  // A reference, so a Frame must not outlive the inputs that were handed to Apply.
  const Inputs& in;
  Level level;
  WorkingArea area;
  Accumulation accumulation;
  float radius, thickness;
  HistoryKey key;
};

// As shaders/ssgi_header.glsl declares them.
struct Ssgi::Constants {
  ViewConstants view;
  Vec4 params;
  Vec4 gather_params;
  Vec4 ambient_light;
  // Four single floats fill one 16-byte row, which keeps the vector after them on a row boundary.
  // A fifth would shift what follows.
  float ambient_share, debug_view, radiance_levels, blur_step;
  Vec4 extra_params;
  std::array<float, 16> reprojection;
  Vec4 depth_range;
  Vec4 shape_params;
  Vec4 distance_fade;
  Vec4 sky_test;
};

// Out-of-range qualities take the nearest entry: 0 gives low and 7 gives high.
Ssgi::Level Ssgi::LevelFor(int quality) { return kQualities[std::clamp(quality, 1, 3) - 1]; }

// The shift doubles the reach with each level: 8 << 1 = 16, 8 << 2 = 32, 8 << 3 = 64. Level 4
// falls outside the test and gets 0, the mark for no limit.
float Ssgi::DistanceMetres(int level) {
  return level >= 1 && level <= 3 ? static_cast<float>(8 << level) : 0;
}

bool Ssgi::Initialize(gfx::RenderDevice* device) {
  // Catches a change of size, but not two fields that changed places. The shader header has to be
  // edited together with the struct.
  static_assert(sizeof(Constants) == 336);
  workshop_ = {device, "Prismark GI", kSsgiHeader,
               device->CreateConstantBuffer("Prismark GI constants", sizeof(Constants))};
  // The chain stops at the first failure. Apply tests ready_ before it touches the buffer or a
  // pass, so a half-made set is not used.
  ready_ = workshop_.constants && geometry_.Initialize(workshop_) && MakePasses();
  if (ready_) {
    QOR_LOG_INFO("[prismark] global illumination: screen space, visibility bitmask, ready");
  } else {
    QOR_LOG_ERROR(
        "[prismark] global illumination (SSGI) could not be set up: no global illumination");
  }
  return ready_;
}

bool Ssgi::MakePasses() {
  gfx::PassDesc composite = workshop_.Describe("composite", kSsgiCompositeFrag);
  // The target's alpha is left as the scene wrote it.
  composite.blend.write_mask = gfx::kWriteRgb;
  composite.on_no_pipeline = [](const gfx::TargetFormats& formats) {
    QOR_LOG_ERROR("[prismark] GI composite: no pipeline for target format {}", formats.color[0]);
  };
  return workshop_.MakePass(passes_.radiance, "radiance", kSsgiRadianceComp) &&
         workshop_.MakePass(passes_.gather, "gather", kSsgiGatherComp, /*defines=*/{},
                            {{"g_srcRadiance", gfx::kLinearClamp}}) &&
         workshop_.MakePass(passes_.temporal, "temporal", kSsgiTemporalComp) &&
         workshop_.MakePass(passes_.denoise, "denoise", kSsgiDenoiseComp) &&
         passes_.composite.Initialize(workshop_.device, composite);
}

// Being switched off or not set up returns false without telling the monitor. Unusable inputs,
// missing images and failed passes go through Refuse with a reason.
bool Ssgi::Apply(gfx::Context* context, const Inputs& inputs) {
  if (!context || !ready_ || settings_.mode <= 0) return false;
  if (const char* fault = CheckInputs(inputs)) return monitor_.Refuse(fault);
  const Frame frame = Plan(inputs);
  if (!EnsureImages(frame.area) || !EnsureCopy(*ColorTexture(inputs))) {
    return monitor_.Refuse(kNoImages);
  }

  // Has to be worked out before Accumulate, which stores this frame in the history. After that,
  // the last frame's projection could no longer be had.
  const Constants constants = ConstantsFor(frame);
  if (settings_.gpu_time) monitor_.TimerBegin(context);
  // The colour target is about to be copied from and the depth read by shaders, which must not
  // happen while they are bound as outputs.
  context->SetRenderTargets({});
  // Composite draws into the scene's colour and needs to read it too, so it reads this copy, as
  // does the radiance pass.
  context->CopyTexture(ColorTexture(inputs), scene_copy_);
  const bool computed = context->WriteBuffer(workshop_.constants, constants) &&
                        geometry_.Build(context, inputs.depth, frame.area) &&
                        Gather(context, frame) && Accumulate(context, frame) &&
                        Denoise(context, frame, constants);
  // Accumulate may have stored this frame before a later step failed. Dropping the history keeps
  // the next frame from blending with the light of a broken one.
  if (!computed) history_.Drop();
  const bool applied = computed && Composite(context, frame);
  // Comes before the failure return, so a timer that was begun is ended on that path too.
  monitor_.TimerEnd(context);
  if (!applied) return monitor_.Refuse(kPassFailed);
  if (monitor_.CountApply()) Log(frame);
  return true;
}

void Ssgi::ForgetTargets() {
  ReleaseBindings();
  history_.Drop();
}

void Ssgi::ReleaseBindings() {
  geometry_.ReleaseBindings();
  // The passes are of two types, so they are walked through their common base. A pass that is
  // added has to be listed here, or it would go on holding textures that were replaced.
  for (gfx::Pass* pass :
       std::initializer_list<gfx::Pass*>{&passes_.radiance, &passes_.gather, &passes_.temporal,
                                         &passes_.denoise, &passes_.composite}) {
    pass->ReleaseTextures();
  }
}

Ssgi::Frame Ssgi::Plan(const Inputs& in) const {
  const SsgiSettings& s = settings_;
  const Level level = LevelFor(s.quality);
  // The third argument is what the automatic resolution comes to: half for low and medium quality,
  // or for a large render scale.
  const WorkingArea area(
      in, s.resolution, level.half || std::max(in.scale_x, in.scale_y) > kHalfResolutionAboveScale);
  const float radius = s.radius > 0 ? s.radius : level.radius;
  // A fifth of the radius, kept between 0.25 and 1: radius 3 gives 0.6, radius 8 gives 1.6 and is
  // cut to 1, radius 1 gives 0.2 and is raised to 0.25.
  const float thickness = s.thickness > 0 ? s.thickness : std::clamp(0.2f * radius, 0.25f, 1.f);
  // The key gathers what stored light depends on, so that a change of quality, radius, picture or
  // depth range makes it compare unequal. Intensity, albedo and ambient are not part of it. A new
  // setting that makes old light unusable belongs in it.
  return {.in = in,
          .level = level,
          .area = area,
          .accumulation = {in, s.temporal, s.upscaler_temporal, kLeastVotes},
          .radius = radius,
          .thickness = thickness,
          .key = {s.quality, s.distance, area.step, radius, thickness, s.gamma, s.sunlit,
                  in.picture(), in.depth_min, in.depth_max}};
}

bool Ssgi::EnsureImages(const WorkingArea& area) {
  const uint32_t width = area.padded_width, height = area.padded_height;
  // The history depth is made last and so stands for the whole set: if making the images broke off
  // half-way, it is absent and the next call starts again.
  if (HasSize(images_.history_depth, width, height)) return true;
  // Comes before the images go, since the passes may still hold them and the history describes
  // their pixels.
  ForgetTargets();
  images_ = {};
  return geometry_.MakeImages(workshop_, area) &&
         images_.radiance.Make(workshop_, "radiance", RGBA16_FLOAT, area) &&
         workshop_.MakeImage(images_.light, "term a", RGBA16_FLOAT, width, height) &&
         workshop_.MakeImage(images_.spare, "term b", RGBA16_FLOAT, width, height) &&
         workshop_.MakeImage(images_.history, "history", RGBA16_FLOAT, width, height) &&
         workshop_.MakeImage(images_.history_depth, "history depth", R32_FLOAT, width, height);
}

bool Ssgi::EnsureCopy(const gfx::Texture& color) {
  // Size and format follow the source, as a plain texture copy needs. A new copy calls for fresh
  // bindings but leaves the history alone, which lives in other images.
  if (gfx::RenewPicture(workshop_.device, scene_copy_,
                        {"Prismark GI scene colour", color.width(), color.height(), color.format(),
                         gfx::Bind::kShaderResource})) {
    ReleaseBindings();
  }
  return scene_copy_ != nullptr;
}

// Asked by ConstantsFor and again by Accumulate in the same frame. Both have to ask before the
// history stores that frame, or they would disagree.
const GtaoProjection* Ssgi::HistoryFor(const Frame& frame) const {
  return frame.accumulation.reprojects ? history_.Before(frame.in, frame.key) : nullptr;
}

Ssgi::Constants Ssgi::ConstantsFor(const Frame& frame) const {
  const SsgiSettings& s = settings_;
  const Inputs& in = frame.in;
  const int32_t noise_index = frame.accumulation.noise_index;
  const GtaoProjection* last = HistoryFor(frame);
  // Without a last frame this frame's own projection stands in, so the numbers stay well formed.
  // The third of extra_params then tells the shader that there is no history.
  const Vec2 last_unpack = DepthUnpack(in, last ? *last : in.projection);
  const Vec2 sky = SkyTest(in);
  const float limit = DistanceMetres(s.distance);
  // Radius and thickness are kept above zero. The albedo is taken to linear light: 0.75 at gamma
  // 2.2 gives about 0.53. The ambient share is 0 when ambient occlusion has run, so the ambient
  // light is not darkened twice. Mode 2 shows debug view 1 unless another view was chosen. The
  // reprojection matrix is dereferenced only when there is a last frame. A distance limit of 0
  // makes both fade values 0.
  return {
      .view = ViewConstantsFor(in, frame.area, kPrefilterRadius * in.NearestDepth(), noise_index),
      .params = {static_cast<float>(frame.area.step), 0, std::max(frame.radius, 0.001f),
                 std::max(frame.thickness, 0.0001f)},
      .gather_params = {static_cast<float>(frame.level.slices),
                        static_cast<float>(frame.level.steps),
                        std::max(kLargestScreenRadius * static_cast<float>(frame.area.height), 8.f),
                        s.intensity * kGain},
      .ambient_light = {s.ambient, s.ambient, s.ambient,
                        std::pow(std::clamp(s.albedo, 0.05f, 1.f), s.gamma)},
      .ambient_share = in.occlusion_on ? 0 : std::clamp(s.occlusion, 0.f, 1.f),
      .debug_view = static_cast<float>(s.debug == 0 && s.mode == 2 ? 1 : s.debug),
      .radiance_levels = kLevels,
      .blur_step = 1,
      .extra_params = {0, static_cast<float>(noise_index), last ? 1.f : 0.f, kNewLightWeight},
      .reprojection = ReprojectionRows(last ? *in.reprojection : Mat4d{}),
      .depth_range = {in.range(), in.depth_min, last_unpack[0], last_unpack[1]},
      .shape_params = {kFurtherBounces, kLargestDarkening, s.gamma, s.sunlit},
      .distance_fade = {limit, kFadeStart * limit},
      .sky_test = {sky[0], sky[1]}};
}

bool Ssgi::Gather(gfx::Context* context, const Frame& frame) {
  const Pyramid& radiance = images_.radiance;
  // The radiance pass fills five levels from the scene copy, with half as many groups each way as
  // the light passes use. The gather pass then reads them, so it runs second.
  return passes_.radiance.Dispatch(context,
                                   {{"g_srcSceneColor", scene_copy_},
                                    {"g_srcSourceDepth", frame.in.depth},
                                    {"g_outRadianceMIP0", radiance.levels[0]},
                                    {"g_outRadianceMIP1", radiance.levels[1]},
                                    {"g_outRadianceMIP2", radiance.levels[2]},
                                    {"g_outRadianceMIP3", radiance.levels[3]},
                                    {"g_outRadianceMIP4", radiance.levels[4]}},
                                   frame.area.groups_x() / 2, frame.area.groups_y() / 2) &&
         WriteLight(context, frame, passes_.gather,
                    {{"g_srcViewDepth", geometry_.view_depth()},
                     {"g_srcNormalmap", geometry_.normals()},
                     {"g_srcRadiance", radiance.image}});
}

bool Ssgi::Accumulate(gfx::Context* context, const Frame& frame) {
  // Smoothing is off or left to others. The history is dropped so that light from before the pause
  // is not blended in when it resumes.
  if (!frame.accumulation.local) {
    history_.Drop();
    return true;
  }
  if (!WriteLight(
          context, frame, passes_.temporal,
          {{"g_srcHistory", images_.history}, {"g_srcHistoryDepth", images_.history_depth}})) {
    return false;
  }
  // Taken before Denoise, so the history holds unblurred light and the blur does not build up from
  // frame to frame.
  context->CopyTexture(images_.light, images_.history);
  context->CopyTexture(geometry_.view_depth(), images_.history_depth);
  // Has to stand before Store, which replaces the entry that HistoryFor looks up.
  if (HistoryFor(frame)) ++history_frames_;
  history_.Store(frame.in, frame.key);
  return true;
}

// The constants come by value, so doubling the step here does not reach the caller. Round 0 uses
// the buffer that Apply wrote with step 1; three rounds use steps 1, 2 and 4. The buffer keeps the
// last step afterwards.
bool Ssgi::Denoise(gfx::Context* context, const Frame& frame, Constants constants) {
  for (int32_t round = 0; round < frame.level.blur_passes; ++round) {
    if (round > 0) {
      constants.blur_step *= 2;
      if (!context->WriteBuffer(workshop_.constants, constants)) return false;
    }
    if (!WriteLight(context, frame, passes_.denoise,
                    {{"g_srcDenoiseDepth", geometry_.finest_view_depth()},
                     {"g_srcDenoiseNormals", geometry_.normals()}})) {
      return false;
    }
  }
  return true;
}

bool Ssgi::WriteLight(gfx::Context* context, const Frame& frame, gfx::ComputePass& pass,
                      gfx::PassInputs inputs) {
  // A pass cannot read the texture it writes. After the swap the newest light lies in spare and is
  // the input, while light is the output, so callers find the result in light again.
  std::swap(images_.light, images_.spare);
  return pass.Set(inputs) && pass.Dispatch(context,
                                           {{"g_srcGi", images_.spare},
                                            {"g_srcRawDepth", geometry_.stored_depth()},
                                            {"g_outGi", images_.light}},
                                           frame.area.groups_x(), frame.area.groups_y());
}

bool Ssgi::Composite(gfx::Context* context, const Frame& frame) {
  const bool drawn = passes_.composite.Draw(context, frame.in.color,
                                            {{"g_srcSceneCopy", scene_copy_},
                                             {"g_srcGiResult", images_.light},
                                             {"g_srcWorkDepth", geometry_.finest_view_depth()},
                                             {"g_srcSceneDepth", frame.in.depth}},
                                            frame.in.picture());
  // The result was kept first, so the target is unbound after a failed draw too.
  context->SetRenderTargets({});
  return drawn;
}

void Ssgi::Log(const Frame& frame) const {
  const SsgiSettings& s = settings_;
  // The log prints 0 as "full", in keeping with DistanceMetres.
  const float limit = DistanceMetres(s.distance);
  QOR_LOG_INFO(
      "[prismark] global illumination: {}x{} at {},{} ({} resolution, quality {}: {} slices x {} "
      "steps, {} blur passes); radius {:.2f}, thickness {:.2f} world units, distance {}; intensity "
      "{:.2f}, ambient {:.3f} {:.3f} {:.3f}{}; {}; {} frames used history",
      frame.in.width, frame.in.height, frame.in.x, frame.in.y, frame.area.name(), s.quality,
      frame.level.slices, frame.level.steps, frame.level.blur_passes, frame.radius, frame.thickness,
      limit > 0 ? fmt::format("{:.0f} m", limit) : "full", s.intensity, s.ambient, s.ambient,
      s.ambient, " (native_gi_ambient)", frame.accumulation.name, history_frames_);
}

}  // namespace prismark
