// Preparing stored pipelines on several threads, and finding a pipeline among many.
#include <fmt/format.h>

#include <chrono>

#include "bench/support/ratio.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vulkan_backend/scene.h"

namespace qor::graphics {
namespace {

using test::Scene;
using test::VulkanBackend;

constexpr uint32_t kTitleId = 1;

// The draw is degenerate, so that the driver has nothing to fill.
void DrawWithPipeline(Scene& scene, uint32_t number) {
  // Each digit takes three bits of the number, so every number below 512 gives its own triple of
  // stencil operations and thus its own pipeline. Number 10, binary 001 010, gives operation 2 for
  // fail, 1 for pass and 0 for depth fail.
  const auto op = [number](uint32_t digit) { return xenos::StencilOp{number >> (3 * digit) & 7}; };
  scene.Set(reg::RB_DEPTHCONTROL{
      .stencil_enable = 1, .stencilfail = op(0), .stencilzpass = op(1), .stencilzfail = op(2)});
  scene.packets().Draw(xenos::PrimitiveType::kTriangleList, 1);
}

void DrawPipelines(Scene& scene, uint32_t count) {
  std::string pixel_shader;
  // Each instruction reads the r1 of the one before, so the forty form one chain up to the output
  // and none of them is dead.
  for (uint32_t i = 0; i < 40; ++i) pixel_shader += fmt::format("mad r1, r1, r0, c{}\n", i);
  scene.PixelShader(pixel_shader + "alloc colors; mov oC0, r1").BindVertices({{}});
  for (uint32_t number = 0; number < count; ++number) DrawWithPipeline(scene, number);
  scene.Show();
}

void PrepareStored(benchmark::State& state) {
  const test::TempDir cache;
  {
    // The scope ends this backend before the loop opens the same folder, so the timed ones find
    // the 48 pipelines already stored.
    VulkanBackend backend({.with_validation = false});
    backend.graphics().InitializeShaderStorage(cache.path(), kTitleId, /*blocking=*/true);
    Scene scene(backend);
    DrawPipelines(scene, 48);
  }
  for (auto _ : state) {
    VulkanBackend backend(
        {.flags = {{"vulkan_pipeline_creation_threads", std::to_string(state.range(0))}},
         .with_validation = false});
    // An empty scene runs ahead of the clock, which leaves only the storage to be timed.
    Scene(backend).Run();
    const auto start = std::chrono::steady_clock::now();
    // Blocking, so that the clock stops after the preparation and not while threads still work on
    // it.
    backend.graphics().InitializeShaderStorage(cache.path(), kTitleId, /*blocking=*/true);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(PrepareStored)->Arg(1)->Arg(6)->Iterations(1)->UseManualTime();

// Two pipelines take turns, so that every draw looks its own up.
void FindPipeline(benchmark::State& state) {
  VulkanBackend backend({.with_validation = false});
  Scene scene(backend);
  // Draws all 2 or 64 pipelines ahead of the timing. The loop then uses only numbers 0 and 1, so
  // the two arguments differ just in how many other pipelines exist.
  DrawPipelines(scene, state.range(0));
  for (auto _ : state) {
    for (uint32_t draw = 0; draw < 200; ++draw) DrawWithPipeline(scene, draw % 2);
    scene.Show();
  }
}
BENCHMARK(FindPipeline)->Arg(2)->Arg(64)->Iterations(10)->MeasureProcessCPUTime();

const bench::Ratio kThreads("stored pipelines on six threads against one", "PrepareStored/6",
                            "PrepareStored/1", 0.5);
const bench::Ratio kLookup("draws among 64 pipelines against among 2", "FindPipeline/64",
                           "FindPipeline/2", 1.25);

}  // namespace
}  // namespace qor::graphics
