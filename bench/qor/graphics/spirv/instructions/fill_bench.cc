// What translated pixel shaders cost on the driver, against the same work written in GLSL.
#include <fmt/format.h>

#include "bench/support/ratio.h"
#include "tests/support/spirv/shader_runner.h"
#include "tests/support/spirv/texture.h"

namespace {

constexpr const char* kGlslFrame = R"(
    layout(set = 1, binding = 2) CONSTANTS Constants {{ vec4 c0, c1, c2; }};
    layout(set = 3, binding = 0) uniform texture2DArray image;
    layout(set = 3, binding = 2) uniform sampler smooth_sampler;
    layout(location = 0) in vec4 r0;
    layout(location = 0) out vec4 color;
    // The guest's product, in which a zero factor gives 0 even beside infinity or NaN.
    vec4 GuestMul(vec4 a, vec4 b) {{
      precise vec4 product = a * b;
      return mix(product, vec4(0.0), equal(min(abs(a), abs(b)), vec4(0.0)));
    }}
    void main() {{ vec4 r1 = r0, r2; {} color = r1; }})";

// A step written in both languages, and how often a shader repeats it.
struct Workload {
  const char* guest;
  const char* glsl;
  int repetitions;
};

constexpr Workload kArithmetic{
    "mad r2, r1, c0, c1; dp3 r1.x, r2, c2; frc r1.yzw, r2; mul r1, r1, r2;",
    "r2 = r1 * c0 + c1; r1.x = dot(r2.xyz, c2.xyz); r1.yzw = fract(r2.yzw); r1 *= r2;", 16};
// The same arithmetic, with the products and the dot product as the guest computes them.
constexpr Workload kArithmeticWithZeroRule{
    kArithmetic.guest,
    "r2 = GuestMul(r1, c0) + c1; {{ vec4 p = GuestMul(r2, c2); r1.x = p.x + p.y + p.z; }}"
    "r1.yzw = fract(r2.yzw); r1 = GuestMul(r1, r2);",
    16};
constexpr Workload kFetches{
    "tfetch2D r2, r0, tf0; add r1, r1, r2; add r0.xy, r0, c0;",
    "r2 = r0 + c0 * {0}; r1 += textureGrad(sampler2DArray(image, smooth_sampler), r2.xyz,"
    "dFdxCoarse(r2.xy), dFdyCoarse(r2.xy));",
    4};

void Fill(benchmark::State& state, const Workload& workload, bool is_translated) {
  std::string guest = "mov r1, r0;", glsl;
  for (int i = 0; i < workload.repetitions; ++i) {
    guest += workload.guest;
    glsl += fmt::format(fmt::runtime(workload.glsl), i);
  }
  test::ShaderRunner runner;
  test::SpirvModule fragment =
      test::TranslatePixelShader(runner.config, guest + "mov oC0, r1", {.interpolator_mask = 1});
  // The plain shader keeps the translation's bindings, and reads its constants as it does.
  if (!is_translated) {
    fragment.words =
        test::CompileTestGlsl(test::GlslStage::kFragment,
                              runner.ConstantsDefinition() + fmt::format(kGlslFrame, glsl))
            .words;
  }

  const test::Texture texture(runner.device(), {.extent = {256, 256, 1}, .levels = 9},
                              [](const test::Float4& place) { return place; });
  const auto sampler = test::MakeSampler(runner.device(), /*is_linear=*/true);
  runner.image_for = [&](auto) { return texture.view(); };
  runner.sampler_for = [&](auto) { return sampler.get(); };
  runner.fetch_constants[2] = 255 | 255 << 13;
  runner.pixel_constants.fill({0.1f, 0.2f, 0.3f, 0.4f});

  const test::RenderTarget target(runner.device(),
                                  {.extent = {1280, 720}, .colors = {VK_FORMAT_R8G8B8A8_UNORM}});
  const auto pipeline =
      runner.CreatePipeline(target, {.vertex = runner.CoveringQuad(), .fragment = fragment});
  // The driver compiles at the first draw.
  runner.Draw(pipeline, 4);
  for (auto _ : state) runner.Draw(pipeline, 4);
}
BENCHMARK_CAPTURE(Fill, arithmetic, kArithmetic, true)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Fill, plain_arithmetic, kArithmetic, false)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Fill, plain_arithmetic_with_zero_rule, kArithmeticWithZeroRule, false)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Fill, fetches, kFetches, true)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Fill, plain_fetches, kFetches, false)->MeasureProcessCPUTime();

const bench::Ratio kArithmeticRatio("translated arithmetic against GLSL", "Fill/arithmetic",
                                    "Fill/plain_arithmetic", 3);
// Most of the cost over plain GLSL is the guest's multiplication rule, which the translation keeps.
const bench::Ratio kZeroRuleRatio("translated arithmetic against GLSL with the zero rule",
                                  "Fill/arithmetic", "Fill/plain_arithmetic_with_zero_rule", 3);
const bench::Ratio kFetchRatio("translated texture fetches against GLSL", "Fill/fetches",
                               "Fill/plain_fetches", 6);

}  // namespace
