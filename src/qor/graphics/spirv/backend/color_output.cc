/*
 * Emits the steps between a pixel shader's colours and the render targets: the alpha test, the
 * alpha-to-coverage mask, and the scaling and clamping of a target's colour. Settings come from
 * system constants at run time, and the first two steps each have a query for whether they are on.
 * These functions only compute values; discarding samples and writing colours is up to the caller.
 */
#include "qor/graphics/spirv/backend/color_output.h"

#include "qor/graphics/spirv/backend/compare_function.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// This is target 0's alpha before the scaling in LoadBiasedColor, which leaves the variable
// unchanged.
Value LoadAlpha(const Context& ctx) { return ctx.fragment.colors[0][3].Load(); }

// 0 to 3, by the pixel's place in its quad.
Value LoadDither(const Context& ctx) {
  const Value place = ToUint(ctx.fragment.fragment_coordinates.Load().Swizzle({0, 1})) & 1;
  // Bit 0 is the parity of x and bit 1 that of y. Pixel (5, 2) gives field 1, which the extraction
  // below reads from bits 2 and 3.
  const Value field = InsertBits(place[0], place[1], 1, 1);
  const Value offsets = LoadSystemConstant(ctx, SystemConstant::kAlphaToMask);
  return ToFloat(ExtractBits(offsets, field << 1, 2));
}

}  // namespace

// Always passes every alpha, NaN included, so it counts as off.
Value IsAlphaTestOn(const Context& ctx) {
  return LoadAlphaTestFunction(ctx) != xenos::CompareFunction::kAlways;
}

Value PassesAlphaTest(const Context& ctx) {
  const Value function = LoadAlphaTestFunction(ctx);
  const Value alpha = LoadAlpha(ctx);
  const Value reference = LoadSystemConstant(ctx, SystemConstant::kAlphaTestReference);
  // "Not equal" passes NaN, which "less or greater" does not.
  return IfElse(
      function == xenos::CompareFunction::kNotEqual, [&] { return alpha != reference; },
      [&] { return CompareFunction(function).Passes(alpha, reference); }, kUnlikely);
}

Value IsAlphaToCoverageOn(const Context& ctx) {
  // LoadDither reads only the low eight bits of this constant, so a mode with all offsets 0 needs
  // a higher bit set to count as on.
  return LoadSystemConstant(ctx, SystemConstant::kAlphaToMask) != 0;
}

Value GetAlphaCoverage(const Context& ctx, const SampleBits& sample_bits) {
  const Value alpha = LoadAlpha(ctx);
  const Value dither = LoadDither(ctx);
  const auto cover = [&](std::initializer_list<float> thresholds) {
    const auto count = static_cast<uint32_t>(thresholds.size());
    // The four dither values divide the distance between two thresholds.
    const Value lowering = dither * (0.25f / static_cast<float>(count));
    Value mask = Uint(alpha.builder(), 0);
    uint32_t sample = 0;
    for (const float threshold : thresholds) {
      // With 4X, dither 2 lowers the thresholds by 0.125 to 0.625, 0.125, 0.375 and 0.875, so an
      // alpha of 0.65 covers samples 0, 1 and 2.
      mask = mask | Select(alpha >= threshold - lowering, sample_bits(count, sample++), 0u);
    }
    return mask;
  };
  Switch<Value> samples(LoadMsaaSamplesFromFlags(ctx));
  samples.Case({xenos::MsaaSamples::k2X}, [&] { return cover({0.5f, 1.0f}); });
  samples.Case({xenos::MsaaSamples::k4X}, [&] { return cover({0.75f, 0.25f, 0.5f, 1.0f}); });
  return samples.Default([&] { return cover({1.0f}); });
}

Value LoadBiasedColor(const Context& ctx, uint32_t target) {
  const Value bias = SystemConstantPointer(ctx, SystemConstant::kColorExpBias)[target].Load();
  // The bias is a factor whose sign is a separate flag, so only its magnitude scales: -2 doubles
  // the colour and asks for the clamp below.
  const Value color = ctx.fragment.colors[target].Load() * Abs(bias);
  const Value range = SystemConstantPointer(ctx, SystemConstant::kEdramRtClamp)[target].Load();
  // The limits are packed as lowest colour, lowest alpha, highest colour, highest alpha.
  const Value lowest = range.Swizzle({0, 0, 0, 1});
  const Value highest = range.Swizzle({2, 2, 2, 3});
  const Value clamped = Clamp(FlushNan(color), lowest, highest);
  // With a positive bias the scaled colour passes through unchanged, NaN and values outside the
  // limits included.
  return Select(bias < 0.0f, clamped, color);
}

}  // namespace qor::graphics::spirv
