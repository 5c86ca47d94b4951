/*
 * Computes ambient occlusion from the scene's depth and multiplies it into the scene's colour.
 * Apply drives each frame: Plan turns settings and inputs into a Frame, the images are made to fit
 * it, and then constants, view depth and normals, smoothing, search, denoising and accumulation
 * run in that order before Composite draws. Each step reads what the ones before it left in the
 * shared images. The history of earlier frames is valid only for matching inputs and settings, and
 * is dropped when a computing step fails or the images are replaced.
 */
#include "prismark/scene/gtao/gtao.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "prismark/scene/gtao/shaders.h"
#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using namespace screen_space;
using enum gfx::Format;

constexpr uint32_t kLeastSize = 2;
constexpr uint32_t kLeastVotes = 3;
// Just under 1.5, so that a ratio of 1.5 that comes out slightly low still counts.
constexpr float kHalfResolutionFromScale = 1.49f;
constexpr float kHistoryWeight = 0.8f;

struct SampleLevel {
  std::string_view name, defines;
};
// Each entry is compiled into a search pass of its own. Slices times steps grow from 4 through 9
// to 27. The order is that of LevelIndex.
constexpr std::array kSampleLevels{
    SampleLevel{"low", "#define GTAO_SLICES 2\n#define GTAO_STEPS 2"},
    SampleLevel{"medium", "#define GTAO_SLICES 3\n#define GTAO_STEPS 3"},
    SampleLevel{"high", "#define GTAO_SLICES 9\n#define GTAO_STEPS 3"},
};

constexpr gfx::BlendState kMultiplyColor{.enable = true,
                                         .src_color = gfx::BlendFactor::kZero,
                                         .dst_color = gfx::BlendFactor::kSrcColor,
                                         .src_alpha = gfx::BlendFactor::kZero,
                                         .dst_alpha = gfx::BlendFactor::kOne};

// As shaders/gtao_header.glsl declares them.
struct GtaoConstants {
  ViewConstants view{};
  Vec4 params{};
  Vec4 fade_depth{};
  std::array<float, 16> reprojection{};
  Vec4 depth_range{};
  Vec4 temporal_params{};
  Vec4 smooth_params{};
  Vec4 smooth_sines{};
};
// Six vectors of 16 bytes and a matrix of 64 leave 128 for the view. This catches a changed size
// but not two fields swapped, so the shader's declaration has to be changed along with the struct.
static_assert(sizeof(GtaoConstants) == 288);

// For a setting of 1 to 3.
size_t LevelIndex(int level) { return std::clamp(level, 1, 3) - 1; }

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

// Null when the inputs can be used, else the reason for the refusal. The pointers are tested first
// because the later checks follow them.
const char* CheckInputs(const Gtao::Inputs& in) {
  if (!in.depth || !in.color) return kNoTargets;
  if (!in.depth->shader_view()) return kNoDepthView;
  return CheckView(in, *in.color->texture(), kLeastSize);
}

// Both composites use the same shader; the blend state alone decides whether the occlusion darkens
// the scene or replaces it.
bool MakeComposite(const Workshop& workshop, gfx::FullScreenPass& pass, std::string_view name,
                   const gfx::BlendState& blend) {
  gfx::PassDesc desc = workshop.Describe(name, kGtaoApplyFrag);
  desc.blend = blend;
  desc.on_no_pipeline = [](const gfx::TargetFormats& formats) {
    QOR_LOG_ERROR("[prismark] GTAO apply: no pipeline for target format {}", formats.color[0]);
  };
  desc.retry_pipelines = true;
  return pass.Initialize(workshop.device, desc);
}

}  // namespace

// What the settings come to for one frame's inputs.
struct Gtao::Frame {
  uint32_t picture_groups_x() const { return qor::DivRoundUp(in.width, kGroupSize); }
  uint32_t picture_groups_y() const { return qor::DivRoundUp(in.height, kGroupSize); }

  // A reference to the caller's inputs: a Frame must not outlive the Apply that planned it.
  const Inputs& in;
  WorkingArea area;
  Accumulation accumulation;
  float radius;
  Smoothing smoothing;
  HistoryKey key;
};

// In multiples of the near plane's distance, so the default radius follows the game's unit of
// length: strength 2 with a near plane of 0.1 gives 0.8.
float Gtao::RadiusInNearPlanes(int strength) {
  return std::array{6.f, 8.f, 12.f}[LevelIndex(strength)];
}

// XeGTAO raises the visibility to this power, so a larger one darkens: 0.5 becomes about 0.33 at
// 1.6 and 0.125 at 3.
float Gtao::FinalPower(int strength) { return std::array{1.6f, 2.2f, 3.f}[LevelIndex(strength)]; }

// Unlike strength and samples, the level is not clamped: anything but 1 and 2, even 3, gives the
// default Smoothing.
Gtao::Smoothing Gtao::SmoothingFor(int level) {
  if (level == 1) return {8, 0.25f, 20, 35};
  if (level == 2) return {16, 0.5f, 35, 60};
  return {};
}

bool Gtao::Initialize(gfx::RenderDevice* device) {
  workshop_ = {device, "Prismark GTAO", kGtaoHeader,
               device->CreateConstantBuffer("Prismark GTAO constants", sizeof(GtaoConstants))};
  // The workshop has to be filled first, since the geometry and the passes are made with its
  // device, header and constants. One failure leaves `ready_` false, and Apply then does nothing.
  ready_ = workshop_.constants && geometry_.Initialize(workshop_) && MakePasses();
  if (ready_) {
    QOR_LOG_INFO("[prismark] ambient occlusion: XeGTAO ready");
  } else {
    QOR_LOG_ERROR("[prismark] ambient occlusion (GTAO) could not be set up: no ambient occlusion");
  }
  return ready_;
}

// The variants differ by their defines alone. All three sample levels are made here, so a change
// of the setting only picks another pass.
bool Gtao::MakePasses() {
  const auto make_main = [this](size_t level) {
    return workshop_.MakePass(passes_.main[level],
                              fmt::format("main {}", kSampleLevels[level].name), kGtaoMainComp,
                              kSampleLevels[level].defines);
  };
  return workshop_.MakePass(passes_.smooth_across, "smooth normals h", kGtaoSmoothComp,
                            "#define GTAO_SMOOTH_DIR ivec2(1, 0)") &&
         workshop_.MakePass(passes_.smooth_down, "smooth normals v", kGtaoSmoothComp,
                            "#define GTAO_SMOOTH_DIR ivec2(0, 1)") &&
         make_main(0) && make_main(1) && make_main(2) &&
         workshop_.MakePass(passes_.denoise, "denoise", kGtaoDenoiseComp,
                            "#define GTAO_DENOISE_FINAL 0") &&
         workshop_.MakePass(passes_.denoise_last, "denoise last", kGtaoDenoiseComp,
                            "#define GTAO_DENOISE_FINAL 1") &&
         workshop_.MakePass(passes_.output, "output", kGtaoOutputComp) &&
         workshop_.MakePass(passes_.temporal, "temporal", kGtaoTemporalComp) &&
         MakeComposite(workshop_, passes_.apply, "apply", kMultiplyColor) &&
         MakeComposite(workshop_, passes_.show, "show", {});
}

// False without a refusal being counted when the effect is off or not ready; unusable inputs and
// failed passes go through the monitor.
bool Gtao::Apply(gfx::Context* context, const Inputs& inputs) {
  if (!context || !ready_ || settings_.mode <= 0) return false;
  if (const char* fault = CheckInputs(inputs)) return monitor_.Refuse(fault);
  const Frame frame = Plan(inputs);
  // The order matters: EnsureImages clears the temporal images when the size changes, and
  // EnsureTemporalImages, which does not look at sizes, then makes them anew.
  if (!EnsureImages(frame) || !EnsureTemporalImages(frame)) return monitor_.Refuse(kNoImages);

  if (settings_.gpu_time) monitor_.TimerBegin(context);
  // The scene's depth is about to be read by shaders, which does not go together with being bound
  // as a target.
  context->SetRenderTargets({});
  const bool computed =
      WriteConstants(context, frame) && geometry_.Build(context, inputs.depth, frame.area) &&
      SmoothNormals(context, frame) && FindOcclusion(context, frame) && Accumulate(context, frame);
  // After a broken chain the stored result no longer belongs to the frame before, so the next one
  // starts afresh.
  if (!computed) history_.Drop();
  const bool applied = computed && Composite(context, frame);
  // Reached after a failure too, so that a timer begun above is ended.
  monitor_.TimerEnd(context);
  if (!applied) return monitor_.Refuse(kPassFailed);
  if (monitor_.CountApply()) Log(frame);
  return true;
}

void Gtao::ForgetTargets() {
  ReleaseBindings();
  history_.Drop();
}

// Covers the same passes that MakePasses makes. A pass added there belongs here as well, or it
// would not be told to let go of textures that are being replaced.
void Gtao::ReleaseBindings() {
  geometry_.ReleaseBindings();
  for (gfx::Pass& pass : passes_.main) pass.ReleaseTextures();
  for (gfx::Pass* pass : std::initializer_list<gfx::Pass*>{
           &passes_.smooth_across, &passes_.smooth_down, &passes_.denoise, &passes_.denoise_last,
           &passes_.output, &passes_.temporal, &passes_.apply, &passes_.show}) {
    pass->ReleaseTextures();
  }
}

Gtao::Frame Gtao::Plan(const Inputs& in) const {
  const GtaoSettings& s = settings_;
  const WorkingArea area(in, s.quality,
                         std::max(in.scale_x, in.scale_y) >= kHalfResolutionFromScale);
  // The floor of 0.01 keeps the radius above zero when the scale is set to 0 or less. A radius set
  // directly takes precedence over this product.
  const float near_planes = std::max(0.01f, s.radius_scale) * RadiusInNearPlanes(s.strength);
  // The key gathers what shapes the result, with `area.step` for the resolution. A new setting
  // that alters the occlusion belongs in it, or history made under the old value would be blended
  // in.
  return {.in = in,
          .area = area,
          .accumulation = {in, s.temporal, s.upscaler_temporal, kLeastVotes},
          .radius = s.radius > 0 ? s.radius : near_planes * in.projection.near_plane(),
          .smoothing = SmoothingFor(s.normal_smoothing),
          .key = {s.mode, s.strength, s.samples, s.normal_smoothing, area.step, s.radius,
                  s.radius_scale, s.falloff, s.power, s.fade, in.picture(), in.depth_min,
                  in.depth_max}};
}

bool Gtao::EnsureImages(const Frame& frame) {
  const uint32_t width = frame.area.padded_width, height = frame.area.padded_height;
  // Two sizes are compared because they change separately: a switch to half resolution alters the
  // working area but not the picture. The occlusion image is made last, so its presence shows that
  // the ones before it were made; after a failure it is missing and the next frame tries again.
  if (HasSize(images_.occlusion, frame.in.width, frame.in.height) &&
      HasSize(images_.edges, width, height)) {
    return true;
  }
  ForgetTargets();
  images_ = {};
  temporal_ = {};
  return geometry_.MakeImages(workshop_, frame.area) &&
         workshop_.MakeImage(images_.term_a, "term a", R32_UINT, width, height) &&
         workshop_.MakeImage(images_.term_b, "term b", R32_UINT, width, height) &&
         workshop_.MakeImage(images_.edges, "edges", R32_FLOAT, width, height) &&
         workshop_.MakeImage(images_.occlusion, "occlusion", R32_FLOAT, frame.in.width,
                             frame.in.height);
}

bool Gtao::EnsureTemporalImages(const Frame& frame) {
  // The history depth is made last and so stands for all four images.
  const bool complete = temporal_.history_depth != nullptr;
  if (frame.accumulation.local == complete) return true;
  ForgetTargets();
  temporal_ = {};
  // Without accumulation of its own the effect gives the images back, and having none is a
  // success.
  if (!frame.accumulation.local) return true;
  const auto make = [&](gfx::Ref<gfx::Texture>& image, std::string_view name) {
    return workshop_.MakeImage(image, name, R32_FLOAT, frame.in.width, frame.in.height);
  };
  return make(temporal_.spatial, "spatial result") && make(temporal_.depth, "temporal depth") &&
         make(temporal_.history, "history") && make(temporal_.history_depth, "history depth");
}

bool Gtao::WriteConstants(gfx::Context* context, const Frame& frame) {
  const Inputs& in = frame.in;
  const auto step = static_cast<float>(frame.area.step);
  const Vec2 sky = SkyTest(in);
  GtaoConstants constants{
      .view = ViewConstantsFor(in, frame.area, frame.radius, frame.accumulation.noise_index),
      .params = {step, sky[0], sky[1], static_cast<float>(settings_.mode)},
      .fade_depth = {std::max(settings_.fade, 0.f) * in.projection.near_plane()},
      .depth_range = {in.range(), in.depth_min}};
  // Only a positive setting replaces the view's own value, and at most by 1.
  if (settings_.falloff > 0) constants.view.effect_falloff_range = std::min(1.f, settings_.falloff);
  constants.view.final_value_power =
      settings_.power > 0 ? settings_.power : FinalPower(settings_.strength);

  if (const Smoothing& smoothing = frame.smoothing; smoothing.pixels > 0) {
    // The width is meant for a picture 1080 high: 8 pixels at a height of 2160 and a step of 2
    // come to 2160 * 8 / 1080 / 2 = 8 working pixels. It does not go below 1.
    constants.smooth_params = {
        std::max(1.f, static_cast<float>(in.height) * smoothing.pixels / 1080 / step),
        smoothing.radius_share * frame.radius, std::cos(Radians(smoothing.full_degrees)),
        std::cos(Radians(smoothing.none_degrees))};
    // Capped apart from the cosines: smoothing level 2, with 35 and 60 degrees, uses the sines of
    // 20 and 40.
    constants.smooth_sines = {std::sin(Radians(std::min(smoothing.full_degrees, 20.f))),
                              std::sin(Radians(std::min(smoothing.none_degrees, 40.f)))};
  }
  // Without a matching frame before, the reprojection and the history weight stay 0, so nothing
  // old is blended in.
  const GtaoProjection* last = history_.Before(in, frame.key);
  if (last && frame.accumulation.reprojects) {
    const Vec2 unpack = DepthUnpack(in, *last);
    constants.reprojection = ReprojectionRows(*in.reprojection);
    constants.temporal_params = {kHistoryWeight, unpack[0], unpack[1]};
    ++history_frames_;
  }
  return context->WriteBuffer(workshop_.constants, constants);
}

// Smooths in two passes, across and then down, which costs far less than a full square. `term_b`
// is free to hold the half-done normals, as the denoiser overwrites it later. The result ends in
// the geometry's own normals, where the search reads them.
bool Gtao::SmoothNormals(gfx::Context* context, const Frame& frame) {
  if (frame.smoothing.pixels <= 0) return true;
  const auto smooth = [&](gfx::ComputePass& pass, gfx::Texture* from, gfx::Texture* to) {
    return pass.Dispatch(context,
                         {{"g_srcSmoothNormals", from},
                          {"g_srcSmoothDepth", geometry_.finest_view_depth()},
                          {"g_outSmoothNormals", to}},
                         frame.area.groups_x(), frame.area.groups_y());
  };
  return smooth(passes_.smooth_across, geometry_.normals(), images_.term_b) &&
         smooth(passes_.smooth_down, images_.term_b, geometry_.normals());
}

bool Gtao::FindOcclusion(gfx::Context* context, const Frame& frame) {
  const auto denoise = [&](gfx::ComputePass& pass, gfx::Texture* from, gfx::Texture* to) {
    // As in XeGTAO, one invocation handles two pixels side by side, hence half the groups across;
    // `groups_x()` has to be even for that.
    return pass.Dispatch(context,
                         {{"g_srcWorkingAOTerm", from},
                          {"g_srcWorkingEdges", images_.edges},
                          {"g_outFinalAOTerm", to}},
                         frame.area.groups_x() / 2, frame.area.groups_y());
  };
  gfx::ComputePass& search = passes_.main[LevelIndex(settings_.samples)];
  // With local accumulation the result is only an input to Accumulate, which then fills
  // `occlusion`; otherwise it goes there directly.
  gfx::Texture* result = frame.accumulation.local ? temporal_.spatial : images_.occlusion;
  // The two term images are used in turn, because a pass cannot read the one it writes: the search
  // fills a, the denoisers go from a to b and back to a. The output pass then brings the working
  // area to the picture's size, with the scene's depth at hand.
  return search.Dispatch(context,
                         {{"g_srcWorkingDepth", geometry_.view_depth()},
                          {"g_srcNormalmap", geometry_.normals()},
                          {"g_outWorkingAOTerm", images_.term_a},
                          {"g_outWorkingEdges", images_.edges}},
                         frame.area.groups_x(), frame.area.groups_y()) &&
         denoise(passes_.denoise, images_.term_a, images_.term_b) &&
         denoise(passes_.denoise_last, images_.term_b, images_.term_a) &&
         passes_.output.Dispatch(context,
                                 {{"g_srcFinalAOTerm", images_.term_a},
                                  {"g_srcOutputDepth", frame.in.depth},
                                  {"g_srcViewDepth", geometry_.finest_view_depth()},
                                  {"g_outOcclusion", result}},
                                 frame.picture_groups_x(), frame.picture_groups_y());
}

// Blends this frame's occlusion with the history into `occlusion`, the image that Composite reads
// either way.
bool Gtao::Accumulate(gfx::Context* context, const Frame& frame) {
  if (!frame.accumulation.local) return true;
  if (!passes_.temporal.Dispatch(context,
                                 {{"g_srcSpatialAO", temporal_.spatial},
                                  {"g_srcTemporalSceneDepth", frame.in.depth},
                                  {"g_srcHistoryAO", temporal_.history},
                                  {"g_srcHistoryDepth", temporal_.history_depth},
                                  {"g_outTemporalAO", images_.occlusion},
                                  {"g_outTemporalDepth", temporal_.depth}},
                                 frame.picture_groups_x(), frame.picture_groups_y())) {
    return false;
  }
  // Copied only after the dispatch, which still reads the old history. Depth goes along with it,
  // and Store then records the inputs and key that the next frame has to match.
  context->CopyTexture(images_.occlusion, temporal_.history);
  context->CopyTexture(temporal_.depth, temporal_.history_depth);
  history_.Store(frame.in, frame.key);
  return true;
}

bool Gtao::Composite(gfx::Context* context, const Frame& frame) {
  gfx::FullScreenPass& pass = settings_.mode >= 2 ? passes_.show : passes_.apply;
  const bool drawn = pass.Draw(context, frame.in.color, {{"g_srcOcclusion", images_.occlusion}},
                               frame.in.picture());
  // Leaves no target bound, so the caller has to set its own before drawing on.
  context->SetRenderTargets({});
  return drawn;
}

// Names the sample level through LevelIndex, so a setting out of range shows the level that was
// really used.
void Gtao::Log(const Frame& frame) const {
  const Inputs& in = frame.in;
  QOR_LOG_INFO(
      "[prismark] ambient occlusion: {}x{} at {},{} ({} resolution, {} samples, smoothing {}, {}); "
      "near {:.4f}, far {:.1f}, px {:.3f}, py {:.3f}; radius {:.4f} world units (strength {}); {} "
      "frames used history",
      in.width, in.height, in.x, in.y, frame.area.name(),
      kSampleLevels[LevelIndex(settings_.samples)].name, settings_.normal_smoothing,
      frame.accumulation.name, in.projection.near_plane(), in.projection.far_plane(),
      in.projection.px, in.projection.py, frame.radius, settings_.strength, history_frames_);
}

}  // namespace prismark
