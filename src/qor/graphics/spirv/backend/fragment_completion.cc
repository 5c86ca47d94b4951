/*
 * Finishes a pixel shader's exports at the end of main. With the interlock, all of it is left to
 * CompleteInterlockBackend. On host render targets the kill comes first, then the alpha tests,
 * then the colours and finally the float24 depth. The tests precede OutputColor because they look
 * at the alpha before its exponent bias, while OutputColor stores the biased colour.
 */
#include "qor/graphics/spirv/backend/fragment_completion.h"

#include "qor/base/bits.h"
#include "qor/graphics/spirv/backend/color_output.h"
#include "qor/graphics/spirv/backend/interlock.h"
#include "qor/graphics/spirv/backend/packed_float.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/gamma.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/fragment.h"

namespace qor::graphics::spirv {
namespace {

void KillIf(Value condition) {
  If(condition, [&] { condition.builder().createNoResultOp(spv::OpKill); });
}

// The host's bit for a guest sample.
uint32_t GetHostSampleBit(const Context& ctx, uint32_t sample_count, uint32_t guest_sample) {
  if (sample_count != 2) return std::array{0b0001u, 0b0100u, 0b0010u, 0b1000u}[guest_sample];
  // The native pair is numbered opposite to the guest's. Without native support, samples 0 and 3
  // of a 4-sample target stand for the two.
  if (ctx.config.native_2x_msaa_with_attachments) return guest_sample == 0 ? 0b10 : 0b01;
  return guest_sample == 0 ? 0b0001 : 0b1000;
}

void TestColor0(Context& ctx) {
  If(IsAlphaTestOn(ctx), [&] { KillIf(!PassesAlphaTest(ctx)); });
  // Alpha to coverage works through the mask output, so without one only the alpha test applies.
  if (!ctx.fragment.sample_mask_out.exists()) return;

  const Pointer host_mask = ctx.fragment.sample_mask_out[0];
  // All bits set leaves the host's coverage alone when alpha to coverage is off.
  host_mask.Store(-1);
  If(IsAlphaToCoverageOn(ctx), [&] {
    const Value covered = GetAlphaCoverage(ctx, [&](uint32_t sample_count, uint32_t sample) {
      return GetHostSampleBit(ctx, sample_count, sample);
    });
    KillIf(covered == 0);
    host_mask.Store(AsInt(covered));
  });
}

void OutputColor(const Context& ctx, uint32_t target) {
  const Value color = LoadBiasedColor(ctx, target);
  const auto to_gamma = [&] {
    // Only RGB is converted; the alpha stays linear.
    return Vector({LinearToPWLGamma(color.Swizzle({0, 1, 2}), /*is_clamped=*/false), color[3]});
  };
  const Value is_gamma = HasFlag(ctx, SystemFlags{.color_gamma = 1u << target});
  ctx.fragment.colors[target].Store(IfElse(is_gamma, to_gamma, color));
}

// The host's depth range holds the guest's depth halved.
Value LoadRasterizedGuestDepth(const Context& ctx) {
  // Using the sample index makes the shader run for each sample, with that sample's depth.
  ctx.fragment.sample_id.Load();
  // A host depth of 0.25 is a guest depth of 0.5.
  return Saturate(ctx.fragment.fragment_coordinates[2].Load() * 2.0f);
}

void OutputFloat24Depth(const Context& ctx) {
  const Value depth =
      ctx.shader.writes_depth() ? ctx.fragment.depth.Load() : LoadRasterizedGuestDepth(ctx);
  const bool rounds = ctx.key.pixel.depth_stencil_mode == DepthStencilMode::kFloat24Rounding;
  const Value code = PreClampedDepthTo20e4(depth, rounds, /*remap_from_0_to_0_5=*/false);
  // Converting to the 20e4 code and back reduces the depth to the values that the guest format can
  // hold, and the remapping halves it again for the host's range.
  ctx.fragment.depth.Store(
      Depth20e4To32(code, 0, /*remap_to_0_to_0_5=*/true, /*result_as_uint=*/false));
}

}  // namespace

void CompleteFragmentShaderInMain(Context& ctx) {
  if (ctx.config.edram_fragment_shader_interlock) return CompleteInterlockBackend(ctx);

  if (ctx.fragment.kill_pixel.exists()) KillIf(ctx.fragment.kill_pixel.Load());
  if (TestsColor0(ctx)) TestColor0(ctx);
  for (const uint32_t target : SetBits(GetColorOutputs(ctx))) OutputColor(ctx, target);
  if (ConvertsDepth(ctx)) OutputFloat24Depth(ctx);
}

}  // namespace qor::graphics::spirv
