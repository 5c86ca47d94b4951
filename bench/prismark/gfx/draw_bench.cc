// The cost of recording draws with changed constants, against the same commands in bare Vulkan.

#include "bench/prismark/support/bare_draws.h"
#include "bench/support/ratio.h"
#include "prismark/device/blitter.h"
#include "prismark/gfx/pass.h"

namespace prismark::gfx {
namespace {

constexpr uint32_t kDraws = 10'000;
using Constants = std::array<uint32_t, 64>;

void LayerDraws(benchmark::State& state) {
  const Ref<Context> context = Context::Create(RenderDevice::Create({}));
  RenderDevice* device = context->device();
  const auto constants = device->CreateConstantBuffer("constants", sizeof(Constants));
  const auto target = device->CreateTexture(
      {.width = 1, .height = 1, .format = Format::RGBA8_UNORM, .bind = Bind::kRenderTarget});
  const auto pipeline = device->CreateGraphicsPipeline(
      {.vertex_shader =
           CompileShader(device, "VS", ShaderStage::kVertex, {kDegenerateVertexGlsl})});
  pipeline->statics().Set("Constants", constants);
  const auto binding = pipeline->CreateBinding();
  context->SetRenderTarget(target->target_view());
  context->SetPipelineState(pipeline);
  context->CommitShaderResources(binding);

  // As in the bare case, each draw copies ready bytes to fresh memory, rather than making them.
  const Constants values{1, 2, 3};
  for (auto _ : state) {
    for (uint32_t i = 0; i < kDraws; ++i) {
      context->WriteBuffer(constants, values);
      context->Draw(3);
    }
    state.PauseTiming();
    context->FinishFrame();
    context->WaitForIdle();
    state.ResumeTiming();
  }
}

void Blits(benchmark::State& state) {
  const Ref<Context> context = Context::Create(RenderDevice::Create({}));
  Blitter blitter;
  blitter.Initialize(context->device());
  Ref<Texture> source, target;
  RenewPicture(context->device(), source, {"source", 8, 8, Format::RGBA8_UNORM});
  RenewPicture(context->device(), target, {"target", 8, 8, Format::RGBA8_UNORM});
  for (auto _ : state) {
    for (uint32_t i = 0; i < kDraws; ++i) {
      blitter.Copy(context, source->shader_view(), Blitter::Source::kColor,
                   {static_cast<int32_t>(i % 4), 0, 4, 4}, target->target_view(), {0, 0, 4, 4});
    }
    state.PauseTiming();
    context->FinishFrame();
    context->WaitForIdle();
    state.ResumeTiming();
  }
}

void BareDraws(benchmark::State& state) { TimeBareDraws(state, kDraws, sizeof(Constants)); }

// Both sides spend most of their time in the same driver calls, whose cost swings with the load.
const bench::Turns kDrawTurns(9, {{"LayerDraws", LayerDraws, 20}, {"BareDraws", BareDraws, 20}});
BENCHMARK(Blits)->Iterations(5);
const bench::Ratio kDrawRatio("10,000 draws with changed constants against bare Vulkan",
                              "LayerDraws", "BareDraws", 1.5);
const bench::Ratio kBlitRatio("10,000 small blits against bare Vulkan", "Blits", "BareDraws", 2.5);

}  // namespace
}  // namespace prismark::gfx
