/*
 * Emits the depth and stencil test of each covered sample against the EDRAM word that holds both
 * values. FSI_DepthStencilTest builds a SampleTester from the state that the samples share, passes
 * the sample mask from one sample to the next and leaves the result in ctx.interlock. A test after
 * the guest program stores changed words at once. An early one can instead keep them in
 * deferred_depth_stencil and flag them in the upper bits of the mask, for
 * WriteDeferredDepthStencil to store later. LoadPixelDepth must run beforehand, where derivatives
 * are allowed.
 */
#include "qor/graphics/spirv/backend/depth_stencil.h"

#include <algorithm>

#include "qor/graphics/guest/sample_positions.h"
#include "qor/graphics/spirv/backend/compare_function.h"
#include "qor/graphics/spirv/backend/edram_addressing.h"
#include "qor/graphics/spirv/backend/packed_float.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

constexpr uint32_t kStencilBits = 8;
constexpr uint32_t kStencilMask = (1u << kStencilBits) - 1;
constexpr uint32_t kDepthBits = 24;

// Where the second word of an EdramStencil holds its operations.
constexpr uint32_t kFailOpShift = 3;
constexpr uint32_t kPassOpShift = 6;
constexpr uint32_t kDepthFailOpShift = 9;
constexpr uint32_t kStencilOpBits = 3;

// Loads the values of both faces and selects one, so no branch is needed. It serves the stencil's
// word pairs and the scalar polygon offsets alike.
Value LoadForFace(const Context& ctx, SystemConstant front, SystemConstant back) {
  const Value front_value = LoadSystemConstant(ctx, front);
  const Value back_value = LoadSystemConstant(ctx, back);
  return Select(ctx.fragment.front_facing.Load(), front_value, back_value);
}

// The stencil state of the fragment's face.
class Stencil {
 public:
  explicit Stencil(const Context& ctx)
      : Stencil(LoadForFace(ctx, SystemConstant::kEdramStencilFront,
                            SystemConstant::kEdramStencilBack)) {}

  // Whether the sample passes, and its word with the new stencil value.
  std::array<Value, 2> Test(Value stored, Value passes_depth) const {
    // The reference is the left operand, so kLess passes when the reference is below the stored
    // value. The read mask is 8 bits wide and thereby also strips the depth from the stored word.
    const Value passes = function_.Passes(masked_reference_, stored & read_mask_);
    const Value passing_shift = Select(passes_depth, kPassOpShift, kDepthFailOpShift);
    // A stencil failure takes precedence: the depth result matters only once the stencil has
    // passed. Passing the stencil but failing the depth reads the operation at bit 9.
    const Value op =
        ExtractBits(control_, Select(passes, passing_shift, kFailOpShift), kStencilOpBits);
    const Value written = Apply(op, stored) & write_mask_;
    // The keep mask is the complement of an 8-bit value, so it also preserves the depth in bits
    // 8-31. With write mask 0x0F, replacing with 0xAB turns 0x12345678 into 0x1234567B.
    return {passes, (stored & keep_mask_) | written};
  }

 private:
  explicit Stencil(Value words)
      : reference_(ExtractBits(words[0], 0, kStencilBits)),
        read_mask_(ExtractBits(words[0], kStencilBits, kStencilBits)),
        write_mask_(ExtractBits(words[0], 2 * kStencilBits, kStencilBits)),
        keep_mask_(~write_mask_),
        masked_reference_(reference_ & read_mask_),
        control_(words[1]),
        function_(control_) {}

  // Only the low bits of the result count.
  Value Apply(Value op, Value stored) const {
    using enum xenos::StencilOp;
    Switch<Value> result(op);
    result.Case({kZero}, [&] { return Uint(op.builder(), 0); });
    result.Case({kReplace}, [&] { return reference_; });
    // Limiting before the addition makes 255 stay 255: it becomes 254, then 255 again. The depth
    // bits must be masked off first, or they would decide the minimum.
    result.Case({kIncrementClamp},
                [&] { return Min(stored & kStencilMask, kStencilMask - 1) + 1; });
    // Raising 0 to 1 before the subtraction makes 0 stay 0 instead of wrapping.
    result.Case({kDecrementClamp}, [&] { return Max(stored & kStencilMask, 1) - 1; });
    result.Case({kInvert}, [&] { return ~stored; });
    // A carry out of the stencil only reaches the depth bits, which the write mask removes in
    // Test: 0xFF + 1 leaves 0 in the low byte.
    result.Case({kIncrementWrap}, [&] { return stored + 1; });
    result.Case({kDecrementWrap}, [&] { return stored - 1; });
    // An operation without a case of its own leaves the stored value as it is.
    return result.End(stored);
  }

  // Members are initialised in this order, and keep_mask_, masked_reference_ and function_ are
  // made from members above them.
  Value reference_;
  Value read_mask_;
  Value write_mask_;
  Value keep_mask_;
  Value masked_reference_;
  // Bits 0-2 are the compare function; the three operations follow from bit 3.
  Value control_;
  CompareFunction function_;
};

PixelDepth AddPolygonOffset(const Context& ctx, PixelDepth depth) {
  // A depth written by the shader has no slopes and gets no polygon offset.
  if (!depth.slope_x.exists()) return depth;
  const Value scale = LoadForFace(ctx, SystemConstant::kEdramPolyOffsetFrontScale,
                                  SystemConstant::kEdramPolyOffsetBackScale);
  const Value offset = LoadForFace(ctx, SystemConstant::kEdramPolyOffsetFrontOffset,
                                   SystemConstant::kEdramPolyOffsetBackOffset);
  // The steeper axis counts: slopes 0.01 and -0.03 with scale 2 and offset 0.001 add 2 * 0.03 +
  // 0.001 = 0.061.
  depth.z = depth.z + (scale * Max(Abs(depth.slope_x), Abs(depth.slope_y)) + offset);
  return depth;
}

// Decodes what all samples share, then tests them one by one.
class SampleTester {
 public:
  SampleTester(const Context& ctx, Value msaa_samples, const PixelDepth& depth)
      : ctx_(ctx),
        has_2_samples_(msaa_samples >= xenos::MsaaSamples::k2X),
        has_4_samples_(msaa_samples >= xenos::MsaaSamples::k4X),
        is_float24_(HasFlag(ctx, SystemFlags{.depth_float24 = 1})),
        writes_depth_(HasFlag(ctx, SystemFlags{.fsi_depth_write = 1})),
        tests_stencil_(HasFlag(ctx, SystemFlags{.fsi_stencil = 1})),
        depth_function_(LoadDepthFunction(ctx)),
        stencil_(ctx),
        depth_(AddPolygonOffset(ctx, depth)) {}

  // The new sample mask, and the sample's new word.
  std::array<Value, 2> Test(uint32_t sample, Value mask) const {
    const Pointer word =
        EdramWord(ctx_, FSI_AddSampleOffset(ctx_, ctx_.interlock.depth_address, sample));
    const Value stored = word.Load();
    const Value depth = Encode(GetSampleDepth(sample));
    // Both encodings grow with the depth.
    const Value passes_depth = depth_function_.Passes(depth, stored >> kStencilBits);
    // With the stencil test off, the sample passes and its word goes on unchanged.
    const auto [passes_stencil, with_stencil] = IfElse(
        tests_stencil_, [&] { return stencil_.Test(stored, passes_depth); },
        std::array{Bool(mask.builder(), true), stored});

    const Value passes = passes_depth && passes_stencil;
    mask = Select(passes, mask, mask & ~CoverageBit(sample));
    const Value with_depth = InsertBits(with_stencil, depth, kStencilBits, kDepthBits);
    // A failing sample still gets with_stencil, because the fail and depth-fail operations apply
    // to exactly such samples. The new depth needs both tests passed and depth writes enabled.
    const Value updated = Select(passes && writes_depth_, with_depth, with_stencil);
    return {StoreOrDefer(sample, mask, word, updated, updated != stored), updated};
  }

 private:
  // From the pixel's centre, in pixels.
  Value GetSampleOffset(uint32_t sample) const {
    const auto offset = [&](const auto& sixteenths) {
      return Vector(depth_.z.builder(), {sixteenths[0] / 16.0f, sixteenths[1] / 16.0f});
    };
    // Guest sample 1 lies below sample 0 but host sample 1 lies to its right, so 1 and 2 change
    // places.
    constexpr std::array<uint32_t, kMaxSamples> kHostSampleOfFour{0, 2, 1, 3};
    const auto& four = draw_util::kD3D10StandardSamplePositions4x;
    const Value of_four = offset(four[kHostSampleOfFour[sample]]);
    // Samples 2 and 3 are covered only with 4 samples, so they need no run-time choice.
    if (sample >= 2) return of_four;

    // This has to name the same host samples as FSI_LoadSampleMask: the native pair in reverse
    // order, or else samples 0 and 3 of four.
    const Value of_two = ctx_.config.native_2x_msaa_no_attachments
                             ? offset(draw_util::kD3D10StandardSamplePositions2x[1 - sample])
                             : offset(four[sample == 0 ? 0 : 3]);
    const Value multisampled = Select(has_4_samples_, of_four, of_two);
    // Sample 0 is also the only sample of a pixel without multisampling, and then lies at the
    // centre.
    return sample == 0 ? Select(has_2_samples_, multisampled, 0.0f) : multisampled;
  }

  Value GetSampleDepth(uint32_t sample) const {
    if (!depth_.slope_x.exists()) return Saturate(depth_.z);
    const Value offset = GetSampleOffset(sample);
    // Extends the depth plane from the centre to the sample. The clamp comes last because the
    // extension can leave the range 0 to 1.
    return Saturate(depth_.z + (offset[0] * depth_.slope_x + offset[1] * depth_.slope_y));
  }

  Value Encode(Value depth) const {
    const auto as_float24 = [&] {
      return PreClampedDepthTo20e4(depth, /*round_to_nearest_even=*/true,
                                   /*remap_from_0_to_0_5=*/false);
    };
    const auto as_unorm = [&] {
      // A depth of 1 gives 0xFFFFFF. A depth of 0.5 gives 8388607.5, a tie that goes to the even
      // 8388608.
      return ToUint(RoundEven(depth * static_cast<float>((1u << kDepthBits) - 1)));
    };
    return IfElse(is_float24_, as_float24, as_unorm);
  }

  // Returns the sample mask, with the sample's deferral bit if its write has to wait.
  Value StoreOrDefer(uint32_t sample, Value mask, const Pointer& word, Value updated,
                     Value changed) const {
    const auto store = [&] { word.Store(updated); };
    // After the guest program nothing is left that could cancel the write, so it is not deferred.
    if (!IsDepthStencilTestEarly(ctx_)) {
      If(changed, store);
      return mask;
    }
    Value deferred = changed;
    if (ctx_.shader.allows_implicit_early_write()) {
      // This is decided per draw at run time: with the flag set, a changed word is stored now,
      // otherwise it is deferred. Shaders that do not allow implicit early writes defer every
      // changed word.
      const Value is_final = HasFlag(ctx_, SystemFlags{.fsi_depth_stencil_early = 1});
      If(changed && is_final, store);
      deferred = changed && !is_final;
    }
    // The deferral bit does not depend on the coverage bit. A sample that failed can still have a
    // new stencil value waiting, and this bit keeps the mask from becoming 0.
    return Select(deferred, mask | DeferredWriteBit(sample), mask);
  }

  const Context& ctx_;
  Value has_2_samples_;
  Value has_4_samples_;
  Value is_float24_;
  Value writes_depth_;
  Value tests_stencil_;
  CompareFunction depth_function_;
  Stencil stencil_;
  PixelDepth depth_;
};

}  // namespace

// Depends only on what is known at translation, so the code before and after the guest program
// gets the same answer. An early test can skip the program, which would lose its memory exports,
// and a depth that the program writes is not known before it has run.
bool IsDepthStencilTestEarly(const Context& ctx) {
  return !ctx.depth_only_fragment_shader && !ctx.shader.writes_depth() &&
         ctx.shader.memexport_data_written() == 0;
}

PixelDepth LoadPixelDepth(const Context& ctx) {
  if (ctx.shader.writes_depth()) return {ctx.fragment.depth.Load(), {}, {}};
  const Value z = ctx.fragment.fragment_coordinates[2].Load();
  return {z, Derivative(spv::OpDPdxCoarse, z), Derivative(spv::OpDPdyCoarse, z)};
}

void FSI_DepthStencilTest(Context& ctx, Value msaa_samples, const PixelDepth& depth) {
  // The words of the samples, then the sample mask.
  using Outcome = std::array<Value, kMaxSamples + 1>;
  Outcome untested;
  untested.fill(Uint(ctx.builder, 0));
  // This is also the result when the depth and stencil test is off: the mask passes through and no
  // deferral bit is set.
  untested.back() = ctx.interlock.sample_mask;

  const auto test_samples = [&] {
    const SampleTester tester(ctx, msaa_samples, depth);
    Outcome outcome = untested;
    // Refers to the last element of `outcome`, so each sample's changes to the mask reach the next
    // sample and the result.
    Value& mask = outcome.back();
    for (uint32_t sample = 0; sample < kMaxSamples; ++sample) {
      const auto [new_mask, word] = IfElse(
          HasBits(mask, CoverageBit(sample)), [&] { return tester.Test(sample, mask); },
          std::array{mask, outcome[sample]});
      mask = new_mask;
      // Only an early test needs the words later; a late one has already stored them.
      if (IsDepthStencilTestEarly(ctx)) outcome[sample] = word;
    }
    return outcome;
  };
  const Outcome outcome =
      IfElse(HasFlag(ctx, SystemFlags{.fsi_depth_stencil = 1}), test_samples, untested);
  std::copy_n(outcome.begin(), kMaxSamples, ctx.interlock.deferred_depth_stencil.begin());
  ctx.interlock.sample_mask = outcome.back();
}

void WriteDeferredDepthStencil(const Context& ctx) {
  const Interlock& interlock = ctx.interlock;
  for (uint32_t sample = 0; sample < kMaxSamples; ++sample) {
    // Looks at the deferral bit, not at coverage, so the stencil values of failed samples are
    // written too. Discards in between must clear this bit to cancel a write.
    If(HasBits(interlock.sample_mask, DeferredWriteBit(sample)), [&] {
      EdramWord(ctx, FSI_AddSampleOffset(ctx, interlock.depth_address, sample))
          .Store(interlock.deferred_depth_stencil[sample]);
    });
  }
}

}  // namespace qor::graphics::spirv
