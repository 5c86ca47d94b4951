/*
 * Does the guest render backend's work in the shader, under the interlock that orders overlapping
 * pixels' access to EDRAM. StartInterlockBackend and CompleteInterlockBackend enclose the guest
 * program and belong together. For an early test the first begins the interlock, tests, and opens
 * a branch around the program that the second closes; otherwise the second does everything after
 * the program. Either way, discards reduce interlock.sample_mask before depth, stencil and colour
 * writes that depend on it.
 */
#include "qor/graphics/spirv/backend/interlock.h"

#include "qor/base/bits.h"
#include "qor/graphics/spirv/backend/color_output.h"
#include "qor/graphics/spirv/backend/color_write.h"
#include "qor/graphics/spirv/backend/depth_stencil.h"
#include "qor/graphics/spirv/backend/edram_addressing.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/fragment.h"

namespace qor::graphics::spirv {
namespace {

void DeclareExportVariables(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  if (ctx.shader.writes_depth()) {
    ctx.fragment.depth = MakeLocal(Float(builder, 0.0f), "yu_var_fragment_depth");
  }
  DeclareColorVariables(ctx, ctx.shader.writes_color_targets());
  if (ctx.shader.writes_color_targets() != 0) {
    // Bit n stands for target n. The alpha tests and the colour writes skip a target whose bit is
    // 0.
    ctx.interlock.color_written = MakeLocal(Uint(builder, 0), "yu_var_fsi_color_written");
  }
}

// Whether `condition` holds in any pixel of the quad: where it differs, its derivative is not 0.
Value HoldsInQuad(Value condition) {
  for (const spv::Op derivative : {spv::OpDPdxFine, spv::OpDPdyCoarse}) {
    // If only the lower right pixel holds, the x step makes both lower pixels hold, and the y step
    // then reaches the upper row. The x step must be fine, since a coarse derivative may look at
    // one row only. After it the pixels of a row agree, so coarse is enough for y.
    const Value change = Derivative(derivative, Select(condition, 1.0f, 0.0f));
    condition = condition || Compare(spv::OpFOrdNotEqual, change, 0.0f);
  }
  return condition;
}

// Returns the depth to test, whose slopes must be taken while the whole quad runs together.
PixelDepth BeginInterlock(Context& ctx, Value msaa_samples) {
  FSI_LoadEdramOffsets(ctx, msaa_samples);
  const PixelDepth depth = LoadPixelDepth(ctx);
  ctx.builder.createNoResultOp(spv::OpBeginInvocationInterlockEXT);
  return depth;
}

Value ApplyAlphaTest(Context& ctx, Value mask) {
  if (!ctx.features.demote_to_helper_invocation) {
    // Without demotion the pixel is discarded by emptying its mask, deferral bits included.
    return IfElse(
        IsAlphaTestOn(ctx), [&] { return Select(PassesAlphaTest(ctx), mask, 0); }, mask);
  }
  EnableDemote(ctx);
  const auto demote = [&] { ctx.builder.createNoResultOp(spv::OpDemoteToHelperInvocationEXT); };
  If(IsAlphaTestOn(ctx), [&] { If(!PassesAlphaTest(ctx), demote); });
  // The mask is returned unchanged, because ApplyDiscards clears it afterwards for a demoted
  // pixel.
  return mask;
}

// A sample that loses its coverage loses its deferred depth and stencil write too.
Value ApplyAlphaToCoverage(const Context& ctx, Value mask) {
  const auto bits = [](uint32_t, uint32_t sample) {
    return CoverageBit(sample) | DeferredWriteBit(sample);
  };
  return IfElse(
      IsAlphaToCoverageOn(ctx), [&] { return mask & GetAlphaCoverage(ctx, bits); }, mask);
}

bool MayDiscard(const Context& ctx) { return ctx.shader.kills() || TestsColor0(ctx); }

// Removes from the sample mask what the kill instructions and the alpha tests discard.
void ApplyDiscards(Context& ctx) {
  Value& mask = ctx.interlock.sample_mask;
  if (ctx.fragment.kill_pixel.exists()) mask = Select(ctx.fragment.kill_pixel.Load(), 0, mask);
  if (TestsColor0(ctx)) {
    const auto test = [&] { return ApplyAlphaToCoverage(ctx, ApplyAlphaTest(ctx, mask)); };
    // The alpha tests need an alpha that the program has really exported, so they depend on the
    // bit of target 0.
    mask = IfElse(HasBits(ctx.interlock.color_written.Load(), 1), test, mask, kLikely);
  }
  if (ctx.features.demote_to_helper_invocation) {
    const spv::Id is_demoted = ctx.builder.createOp(
        spv::OpIsHelperInvocationEXT, ctx.builder.makeBoolType(), std::vector<spv::Id>());
    // A demoted invocation goes on running as a helper, so its mask has to be emptied for the
    // later steps to skip it.
    mask = Select(Value(ctx.builder, is_demoted), 0, mask);
  }
}

void WriteColors(const Context& ctx) {
  if (ctx.shader.writes_color_targets() == 0) return;
  // The mask can be non-zero through deferral bits alone, so only the coverage bits are tested.
  If(HasBits(ctx.interlock.sample_mask, kCoverageBits), [&] {
    const Value written = ctx.interlock.color_written.Load();
    for (const uint32_t target : SetBits(ctx.shader.writes_color_targets())) {
      const auto write = [&] { WriteColorToEdram(ctx, target, LoadBiasedColor(ctx, target)); };
      If(HasBits(written, 1u << target), write, kLikely);
    }
  });
}

}  // namespace

void StartInterlockBackend(Context& ctx) {
  DeclareExportVariables(ctx);
  if (!IsDepthStencilTestEarly(ctx)) return;
  const Value msaa_samples = LoadMsaaSamplesFromFlags(ctx);
  FSI_LoadSampleMask(ctx, msaa_samples);
  FSI_DepthStencilTest(ctx, msaa_samples, BeginInterlock(ctx, msaa_samples));
  // A pixel that failed still runs the program when its neighbours need it for their derivatives.
  ctx.interlock.quad_selection.emplace(BeginIf(HoldsInQuad(ctx.interlock.sample_mask != 0)));
}

void CompleteInterlockBackend(Context& ctx) {
  const bool is_early = IsDepthStencilTestEarly(ctx);
  Value msaa_samples;
  if (!is_early) {
    msaa_samples = LoadMsaaSamplesFromFlags(ctx);
    FSI_LoadSampleMask(ctx, msaa_samples);
  }
  if (MayDiscard(ctx)) ApplyDiscards(ctx);
  // Slopes are taken here, ahead of the branch on the sample mask, because pixels of one quad may
  // differ in that branch.
  const PixelDepth depth = is_early ? PixelDepth() : BeginInterlock(ctx, msaa_samples);

  const auto write_samples = [&] {
    if (is_early) {
      WriteDeferredDepthStencil(ctx);
    } else {
      FSI_DepthStencilTest(ctx, msaa_samples, depth);
    }
    WriteColors(ctx);
  };
  // Only a discard can empty the mask at this point in a way worth a branch; otherwise the
  // per-sample tests suffice.
  if (MayDiscard(ctx)) {
    If(ctx.interlock.sample_mask != 0, write_samples);
  } else {
    write_samples();
  }

  // The interlock began before this branch, so it has to end after it, also for pixels that
  // skipped the program.
  if (is_early) ctx.interlock.quad_selection->makeEndIf();
  ctx.builder.createNoResultOp(spv::OpEndInvocationInterlockEXT);
}

}  // namespace qor::graphics::spirv
