// Vector floating point. Each host operation rounds once and treats NaNs as the host does.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"

namespace recompiler {
namespace {

// The conversions scale by two to the power of their immediate, on the floating-point side.
std::string Scaled(std::string_view floats, int exponent) {
  // A zero exponent yields the operand text alone, so an unscaled conversion emits no
  // multiplication.
  if (exponent == 0) return std::string(floats);
  // The factor becomes a hexadecimal float literal, which is exact for a power of two: exponent -3
  // gives 0x1p-3f, or 0.125.
  return fmt::format("simde_mm_mul_ps({}, simde_mm_set1_ps(0x1p{}f))", floats, exponent);
}

// Five bits give 0 to 31. The result must be signed because the conversions from integers negate
// it.
int ScaleExponent(const Instruction& in) { return static_cast<int>(in.Field(16, 5)); }

void ConvertFromSigned(FunctionEmitter& out, const Instruction& in) {
  // The integer is converted first and scaled down afterwards: 24 with an immediate of 4 becomes
  // 24.0 * 2^-4 = 1.5.
  out.LineFormat("$vD.set({});", Scaled("simde_mm_cvtepi32_ps($vB.si())", -ScaleExponent(in)));
}

void ConvertFromUnsigned(FunctionEmitter& out, const Instruction& in) {
  out.LineFormat("$vD.set({});", Scaled("simde_mm_cvtepu32_ps_($vB.si())", -ScaleExponent(in)));
}

void ConvertToSigned(FunctionEmitter& out, const Instruction& in) {
  // Scaling has to come before the conversion, or the fraction would be lost: 1.5 with an
  // immediate of 4 becomes 24.
  out.LineFormat("$vD.set(simde_mm_vctsxs({}));", Scaled("$vB.ps()", ScaleExponent(in)));
}

void ConvertToUnsigned(FunctionEmitter& out, const Instruction& in) {
  out.LineFormat("$vD.set(simde_mm_vctuxs({}));", Scaled("$vB.ps()", ScaleExponent(in)));
}

// The bounds compare reports only whether every lane is within its bounds.
void Record(FunctionEmitter& out, const Instruction& in) {
  // Both texts read $vD, so they must run after the compare has written it. For the bounds compare
  // a register of all zeros means that no lane is out of bounds.
  out.Line(in.info->mnemonic.starts_with("vcmpbfp")
               ? "ctx.cr6.setFromBits(ToQuadword($vD) == 0 ? 0b0010 : 0);"
               : "ctx.cr6.setFromMask($vD.ps());");
}

// A key may list several mnemonics that share one form. The multiply-add forms use two host
// operations and so round twice. In the dot products the upper half of the mask picks the lanes to
// multiply and the lower half the lanes that receive the sum: 0xEF leaves out host lane 0, which
// holds the guest's last word, and writes the sum to all four lanes.
constexpr Form kForms[] = {
    {"vaddfp", "$vD.set(simde_mm_add_ps($vA.ps(), $vB.ps()));"},
    {"vsubfp", "$vD.set(simde_mm_sub_ps($vA.ps(), $vB.ps()));"},
    {"vmulfp128", "$vD.set(simde_mm_mul_ps($vA.ps(), $vB.ps()));"},
    {"vmaddfp vmaddcfp128",
     "$vD.set(simde_mm_add_ps(simde_mm_mul_ps($vA.ps(), $vC.ps()), $vB.ps()));"},
    {"vnmsubfp",
     "$vD.set(Negate(simde_mm_sub_ps(simde_mm_mul_ps($vA.ps(), $vC.ps()), $vB.ps())));"},
    {"vmsum3fp128", "$vD.set(simde_mm_dp_ps($vA.ps(), $vB.ps(), 0xEF));"},
    {"vmsum4fp128", "$vD.set(simde_mm_dp_ps($vA.ps(), $vB.ps(), 0xFF));"},
    {"vmaxfp", "$vD.set(simde_mm_max_ps($vA.ps(), $vB.ps()));"},
    {"vminfp", "$vD.set(simde_mm_min_ps($vA.ps(), $vB.ps()));"},

    {"vrefp", "$vD.set(simde_mm_div_ps(simde_mm_set1_ps(1), $vB.ps()));"},
    {"vrsqrtefp", "$vD.set(simde_mm_div_ps(simde_mm_set1_ps(1), simde_mm_sqrt_ps($vB.ps())));"},
    {"vexptefp", "$vD.set(EstimateExp2($vB.ps()));"},
    {"vlogefp", "$vD.set(EstimateLog2($vB));"},

    {"vrfin", "$vD.set(RoundToIntegral<Direction::kNearest>($vB.ps()));"},
    {"vrfim", "$vD.set(RoundToIntegral<Direction::kDown>($vB.ps()));"},
    {"vrfip", "$vD.set(RoundToIntegral<Direction::kUp>($vB.ps()));"},
    {"vrfiz", "$vD.set(RoundToIntegral<Direction::kTowardZero>($vB.ps()));"},

    {"vcfsx vcsxwfp128", ConvertFromSigned},
    {"vcfux vcuxwfp128", ConvertFromUnsigned},
    {"vctsxs vcfpsxws128", ConvertToSigned},
    {"vctuxs vcfpuxws128", ConvertToUnsigned},

    {"vcmpeqfp", "$vD.set(simde_mm_cmpeq_ps($vA.ps(), $vB.ps()));"},
    {"vcmpgefp", "$vD.set(simde_mm_cmpge_ps($vA.ps(), $vB.ps()));"},
    {"vcmpgtfp", "$vD.set(simde_mm_cmpgt_ps($vA.ps(), $vB.ps()));"},
    {"vcmpbfp", "$vD.set(CompareBounds($vA.ps(), $vB.ps()));"},
};

}  // namespace

const FormGroup kVectorFloatForms{kForms, FlushMode::kVector, Record};

}  // namespace recompiler
