// The passes against one full-screen copy, each timed until the GPU has finished it.

#include <cmath>

#include "bench/support/ratio.h"
#include "prismark/post/antialiasing.h"
#include "prismark/post/scaling.h"
#include "prismark/post/taa.h"

namespace prismark {
namespace {

// A device with a 16:9 picture of discs, whose height is the case's argument, and a target.
struct Stage {
  // The multiplication comes before the division, so 720 lines give exactly 1280 columns and 1440
  // give 2560.
  explicit Stage(const benchmark::State& state)
      : whole{0, 0, static_cast<uint32_t>(state.range(0)) * 16 / 9,
              static_cast<uint32_t>(state.range(0))} {
    blitter.Initialize(device);
    std::vector<uint32_t> texels(whole.width * whole.height);
    for (uint32_t i = 0; i < texels.size(); ++i) {
      // Repeats a cell of 80 x 80 texels with a disc of radius 30 at its centre: texel (40, 40)
      // becomes (0, 0) and lies inside, while (0, 0) becomes (-40, -40) and lies outside. The
      // curved edges give the smoothing passes edges at many angles.
      const double x = i % whole.width % 80 - 40.0, y = i / whole.width % 80 - 40.0;
      texels[i] = std::hypot(x, y) < 30 ? 0xFFC0D0E0 : 0xFF402010;
    }
    context->UpdateTexture(picture, {}, gfx::TextureData{gfx::AsBytes(texels)});
  }

  gfx::Ref<gfx::Texture> Make(gfx::Format format = gfx::Format::RGBA8_UNORM) {
    gfx::Ref<gfx::Texture> texture;
    gfx::RenewPicture(device, texture, {"picture", whole.width, whole.height, format});
    return texture;
  }

  // Runs the pass once untimed, so that what it sets up on first use stays out of the figures.
  // Each frame waits for the GPU, which puts the execution as well as the recording into the time.
  void Run(benchmark::State& state, const std::function<void()>& pass) {
    const auto frame = [&] {
      pass();
      context->FinishFrame();
      context->WaitForIdle();
    };
    frame();
    for (auto _ : state) frame();
  }

  // Make reads whole and device while picture and target are being initialised, so those two have
  // to stay declared ahead of them.
  const BlitRect whole;
  const gfx::Ref<gfx::Context> context = gfx::Context::Create(gfx::RenderDevice::Create({}));
  gfx::RenderDevice* const device = context->device();
  const gfx::Ref<gfx::Texture> picture = Make(), target = Make();
  Blitter blitter;
};

void Blit(benchmark::State& state, Blitter::Source kind) {
  Stage stage(state);
  // Both kinds get the ramp, so the plain copy and the gamma case differ in nothing but the kind.
  const auto ramp =
      stage.device->CreateTexture({.width = 256, .height = 4, .format = gfx::Format::R32_UINT});
  stage.Run(state, [&] {
    stage.blitter.Copy(stage.context, stage.picture->shader_view(), kind, stage.whole,
                       stage.target->target_view(), stage.whole, {.ramp = ramp->shader_view()});
  });
}

void Smooth(benchmark::State& state, const char* mode) {
  Stage stage(state);
  Antialiasing antialiasing;
  antialiasing.Initialize(stage.device, Antialiasing::ParseMode(mode));
  stage.Run(state,
            [&] { antialiasing.Apply(stage.context, stage.picture, stage.target->target_view()); });
}

void Temporal(benchmark::State& state) {
  Stage stage(state);
  const auto motion = stage.Make(gfx::Format::RG16_FLOAT);
  Taa taa;
  taa.Load(stage.device);
  stage.Run(state, [&] {
    taa.Dispatch(stage.context, {.color = stage.picture, .motion = motion, .output = stage.target});
  });
}

void Enlarge(benchmark::State& state) {
  Stage stage(state);
  Scaling scaling;
  scaling.Initialize(stage.device, Scaling::Filter::kFsr, -1);
  // The source is two thirds of the picture each way: at 720 lines, 853 x 480 texels are enlarged
  // to 1280 x 720.
  stage.Run(state, [&] {
    scaling.Apply(stage.context, stage.blitter, stage.picture->shader_view(),
                  stage.whole.width * 2 / 3, stage.whole.height * 2 / 3,
                  stage.target->target_view(), stage.whole);
  });
}

// A software driver works on threads of its own, whose time counts.
void At720(benchmark::internal::Benchmark* timed) {
  // The argument ends up in the name, as in Blit/copy/720, which the ratios rely on.
  timed->Arg(720)->Iterations(10)->MeasureProcessCPUTime();
}

BENCHMARK_CAPTURE(Blit, copy, Blitter::Source::kColor)->Apply(At720);
BENCHMARK_CAPTURE(Blit, gamma, Blitter::Source::kGamma)->Apply(At720);
BENCHMARK_CAPTURE(Smooth, fxaa, "fxaa")->Apply(At720);
// Adds a second size to the one from At720, under the same settings, for the ratio between
// Smooth/smaa/1440 and Smooth/smaa/720.
BENCHMARK_CAPTURE(Smooth, smaa, "smaa_high")->Apply(At720)->Arg(1440);
BENCHMARK(Temporal)->Apply(At720);
BENCHMARK(Enlarge)->Apply(At720);

// All but the last compare a pass with the copy at the same size. In the last, 2560 x 1440 is four
// times the pixels of 1280 x 720, so a cost in step with the pixels gives 4 and leaves 0.5 to
// spare.
const bench::Ratio kRatios[]{
    {"gamma against a copy", "Blit/gamma/720", "Blit/copy/720", 3},
    {"FXAA against a copy", "Smooth/fxaa/720", "Blit/copy/720", 8},
    {"TAA against a copy", "Temporal/720", "Blit/copy/720", 15},
    {"EASU with RCAS against a copy", "Enlarge/720", "Blit/copy/720", 25},
    {"SMAA HIGH against a copy", "Smooth/smaa/720", "Blit/copy/720", 25},
    {"SMAA HIGH on four times the pixels", "Smooth/smaa/1440", "Smooth/smaa/720", 4.5},
};

}  // namespace
}  // namespace prismark
