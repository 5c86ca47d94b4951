/*
 * Emits the shader code that puts a fragment's colour into EDRAM. WriteColorToEdram skips a target
 * whose bits are all kept, then chooses at run time between blending, which reads every covered
 * sample, and replacement, where one packed colour serves all samples. TargetSamples supplies
 * addresses and word access, Blender holds what does not change from sample to sample, and Merge
 * applies the keep mask before a store. The load, blend and store are separate steps, so they must
 * run inside the interlock, after the sample mask and the colour offsets have been set.
 */
#include "qor/graphics/spirv/backend/color_write.h"

#include "qor/graphics/guest/edram_formats.h"
#include "qor/graphics/spirv/backend/blending.h"
#include "qor/graphics/spirv/backend/color_formats.h"
#include "qor/graphics/spirv/backend/edram_addressing.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

Value LoadForTarget(const Context& ctx, SystemConstant member, uint32_t target) {
  return SystemConstantPointer(ctx, member)[target].Load();
}

// The fragment's samples in one render target. Second words are touched in 64-bit formats only.
class TargetSamples {
 public:
  TargetSamples(const Context& ctx, uint32_t target, Value format_flags)
      : ctx_(ctx), is_64bpp_(HasBits(format_flags, xenos::kPSIColorFormatFlag64bpp)) {
    const Value base = LoadForTarget(ctx, SystemConstant::kEdramRtBaseDwordsScaled, target);
    // Both offsets were worked out per pixel without knowing the format, which is a run-time
    // property of each target, so the choice is made here.
    const Value offset = Select(is_64bpp_, ctx.interlock.offset_64bpp, ctx.interlock.offset_32bpp);
    // The sum can run past the end of the EDRAM. Wrapping it once is enough, because the other
    // samples lie in the same tile as sample 0.
    first_address_ = WrapEdramAddress(ctx, base + offset);
  }

  // Calls `visit` with the address of each covered sample.
  template <typename Visit>
  void ForEachCovered(Visit visit) const {
    // This loop runs during translation and emits one conditional block per sample. A value that
    // `visit` creates exists only in its own block and must not be carried over to the next
    // sample.
    for (uint32_t sample = 0; sample < kMaxSamples; ++sample) {
      If(HasBits(ctx_.interlock.sample_mask, CoverageBit(sample)),
         [&] { visit(FSI_AddSampleOffset(ctx_, first_address_, sample, is_64bpp_)); });
    }
  }

  SampleWords Load(Value address) const {
    // In a 32-bit format the word at address + 1 is not part of this sample, so it is left unread
    // and 0 stands in for it.
    return {EdramWord(ctx_, address).Load(),
            IfElse(
                is_64bpp_, [&] { return EdramWord(ctx_, address + 1).Load(); }, 0u)};
  }

  void Store(Value address, const SampleWords& words) const {
    EdramWord(ctx_, address).Store(words[0]);
    If(is_64bpp_, [&] { EdramWord(ctx_, address + 1).Store(words[1]); });
  }

 private:
  // Held by reference, so the context has to outlive this object.
  const Context& ctx_;
  Value is_64bpp_;
  Value first_address_;
};

// A set bit in `keep` preserves the stored bit: keep 0xFF000000 with stored 0x11223344 and packed
// 0xAABBCCDD gives 0x11BBCCDD.
SampleWords Merge(const SampleWords& stored, const SampleWords& packed, const SampleWords& keep) {
  const auto merge = [&](size_t i) { return (stored[i] & keep[i]) | (packed[i] & ~keep[i]); };
  return {merge(0), merge(1)};
}

// Prepares what all samples share, then blends the fragment's colour with each destination.
class Blender {
 public:
  Blender(const Context& ctx, uint32_t target, Value format_flags, Value blend_word, Value color)
      : color_equation_(DecodeEquation(blend_word, 0)),
        alpha_equation_(DecodeEquation(blend_word, 16)) {
    const Value range = LoadForTarget(ctx, SystemConstant::kEdramRtClamp, target);
    // Components 0 and 2 of the range hold the bounds for RGB, 1 and 3 those for alpha. The
    // fixed-point flags are separate too, so colour and alpha can follow different clamping rules.
    color_range_ = {HasBits(format_flags, xenos::kPSIColorFormatFlagFixedPointColor),
                    range.Swizzle({0, 0, 0}), range.Swizzle({2, 2, 2})};
    alpha_range_ = {HasBits(format_flags, xenos::kPSIColorFormatFlagFixedPointAlpha), range[1],
                    range[3]};
    // ClampOperand reads both ranges, so they must be set before the constant and the source pass
    // through it.
    constant_ = ClampOperand(LoadSystemConstant(ctx, SystemConstant::kEdramBlendConstant));
    source_ = ClampOperand(color);
  }

  Value Blend(Value stored_color) const {
    const BlendOperand destination{stored_color.Swizzle({0, 1, 2}), stored_color[3]};
    // In the alpha equation the alpha also takes the colour's place, so a factor that refers to a
    // colour uses alpha instead.
    const auto alpha_of = [](const BlendOperand& operand) {
      return BlendOperand{operand.alpha, operand.alpha};
    };
    const Value color = FSI_BlendColorOrAlphaWithUnclampedResult(
        color_equation_, {source_, destination, constant_}, color_range_);
    const Value alpha = FSI_BlendColorOrAlphaWithUnclampedResult(
        alpha_equation_, {alpha_of(source_), alpha_of(destination), alpha_of(constant_)},
        alpha_range_);
    return Vector({color, alpha});
  }

 private:
  // One half of RB_BLENDCONTROL.
  static BlendEquation DecodeEquation(Value blend_word, uint32_t shift) {
    // From the low end, a half holds 5 bits of source factor, 3 of operation and 5 of destination
    // factor. With a shift of 16, the alpha fields are bits 16-20, 21-23 and 24-28.
    return {.op = ExtractBits(blend_word, shift + 5, 3),
            .source_factor = ExtractBits(blend_word, shift, 5),
            .destination_factor = ExtractBits(blend_word, shift + 8, 5)};
  }

  BlendOperand ClampOperand(Value color) const {
    return {FSI_FlushNaNClampAndInBlending(color.Swizzle({0, 1, 2}), color_range_),
            FSI_FlushNaNClampAndInBlending(color[3], alpha_range_)};
  }

  BlendEquation color_equation_;
  BlendEquation alpha_equation_;
  BlendRange color_range_;
  BlendRange alpha_range_;
  BlendOperand constant_;
  BlendOperand source_;
};

void WriteBlended(const TargetSamples& samples, const Blender& blender, Value format_flags,
                  const SampleWords& keep) {
  samples.ForEachCovered([&](Value address) {
    const SampleWords stored = samples.Load(address);
    const Value blended = blender.Blend(FSI_UnpackColor(stored, format_flags));
    samples.Store(address, Merge(stored, FSI_ClampAndPackColor(blended, format_flags), keep));
  });
}

// Reads the samples only when some of their bits are kept.
void WriteUnblended(const TargetSamples& samples, const SampleWords& packed,
                    const SampleWords& keep) {
  const auto merge = [&](Value address) {
    samples.Store(address, Merge(samples.Load(address), packed, keep));
  };
  const auto replace = [&](Value address) { samples.Store(address, packed); };
  IfElse((keep[0] | keep[1]) != 0, [&] { samples.ForEachCovered(merge); },
         [&] { samples.ForEachCovered(replace); });
}

}  // namespace

void WriteColorToEdram(const Context& ctx, uint32_t target, Value color) {
  // Each target has two consecutive words in the mask array, so target 1 uses words 2 and 3.
  const SampleWords keep{
      LoadSystemConstantWord(ctx, SystemConstant::kEdramRtKeepMask, 2 * target),
      LoadSystemConstantWord(ctx, SystemConstant::kEdramRtKeepMask, 2 * target + 1)};
  // The AND of the two words is all ones only if both are, which means that no bit of the target
  // may change.
  If((keep[0] & keep[1]) != UINT32_MAX, [&] {
    const Value flags = LoadForTarget(ctx, SystemConstant::kEdramRtFormatFlags, target);
    const Value blend_word = LoadForTarget(ctx, SystemConstant::kEdramRtBlendFactorsOps, target);
    const TargetSamples samples(ctx, target, flags);
    // The Blender is built inside its branch, so its setup code runs only when blending is on.
    // Without blending, the colour is packed once, before the loop over the samples.
    IfElse(
        blend_word != kBlendWordDisabled,
        [&] { WriteBlended(samples, Blender(ctx, target, flags, blend_word, color), flags, keep); },
        [&] { WriteUnblended(samples, FSI_ClampAndPackColor(color, flags), keep); });
  });
}

}  // namespace qor::graphics::spirv
