// Fixed-point arithmetic, logic, rotates and shifts. Results fill the whole register; carries and
// record steps look at the low word.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"

namespace recompiler {
namespace {

// With rA as register 0 the operand is the value zero, which makes this a load of a constant;
// reading r0 would give a wrong sum.
void AddImmediate(FunctionEmitter& out, const Instruction& in) {
  out.Line(in.a == 0 ? "$rD = $simm;" : "$rD = $rA + $simm;");
}

// Follows the same rule for register 0. The shifted immediate is sign-extended to 64 bits, so an
// immediate of -1 adds -65536 to the whole register.
void AddImmediateShifted(FunctionEmitter& out, const Instruction& in) {
  out.Line(in.a == 0 ? "$rD = $simmHigh;" : "$rD = $rA + $simmHigh;");
}

// Both sources being the same register is the usual way to write a register move, so a plain copy
// is enough.
void Or(FunctionEmitter& out, const Instruction& in) {
  out.Line(in.d == in.b ? "$rA = $rS;" : "$rA = $rS | $rB;");
}

// `mask` selects the bits taken from the rotated value. An insert keeps the other bits of rA: with
// mask 0xFF00, everything outside bits 8 to 15 survives. Otherwise they become zero, the upper
// word included when the mask lies in the low word.
void EmitMasked(FunctionEmitter& out, std::string_view rotated, uint64_t mask, bool inserts) {
  if (inserts) {
    out.LineFormat("$rA = ({} & 0x{:X}ull) | ($rA & 0x{:X}ull);", rotated, mask, ~mask);
  } else {
    out.LineFormat("$rA = {} & 0x{:X}ull;", rotated, mask);
  }
}

// Most word rotates are shifts in disguise, which the host compiler does not see through.
std::string RotatedWord(const Instruction& in) {
  const uint64_t mask = in.word_mask();
  const std::string_view amount = in.Is("rlwnm") ? "$rB & 31" : "$wordShift";
  // A mask that reaches into the upper word needs the rotated word there too, so a plain 32-bit
  // value would not do.
  if (mask > UINT32_MAX) return fmt::format("RotateWordIntoBothHalves($rS, {})", amount);
  if (!in.Is("rlwnm")) {
    // These are the low bits that a left rotate fills from the top of the word. For a shift of 8
    // they are 0xFF: mask 0xFFFFFF00 avoids them and gives a left shift, mask 0xFF lies within
    // them and gives a right shift by 24, and mask 0xFFFF needs both parts and stays a rotate. A
    // shift of 0 has no such bits and always takes the first case, so a right shift by 32 is never
    // written.
    const uint64_t wrapped_bits = (uint64_t{1} << in.word_shift()) - 1;
    if ((mask & wrapped_bits) == 0) return "(u32($rS) << $wordShift)";
    if ((mask & ~wrapped_bits) == 0) return fmt::format("(u32($rS) >> {})", 32 - in.word_shift());
  }
  return fmt::format("std::rotl(u32($rS), {})", amount);
}

void RotateWord(FunctionEmitter& out, const Instruction& in) {
  EmitMasked(out, RotatedWord(in), in.word_mask(), in.Is("rlwimi"));
}

void RotateDoubleword(FunctionEmitter& out, const Instruction& in) {
  // The six-bit shift and mask edge are each stored in two pieces, with the top bit apart from the
  // other five. In the register forms the shift bits mean something else, but there neither the
  // mask nor the rotate uses `shift`.
  const uint32_t shift = in.Field(1, 1) << 5 | in.Field(11, 5);
  const uint32_t edge = in.Field(5, 1) << 5 | in.Field(6, 5);
  // Mask bits count from the most significant end, so rldicl with edge 32 keeps the low word. The
  // left-clearing forms run from the edge to bit 63, the right-clearing ones from bit 0 to the
  // edge, and rldic and rldimi stop where the rotated-in bits begin.
  const uint64_t mask = in.Is("rldicl") || in.Is("rldcl")   ? RotateMask(edge, 63)
                        : in.Is("rldicr") || in.Is("rldcr") ? RotateMask(0, edge)
                                                            : RotateMask(edge, 63 - shift);
  const bool by_register = in.Is("rldcl") || in.Is("rldcr");
  EmitMasked(out, by_register ? "std::rotl($rS, $rB & 63)" : "std::rotl($rS, $shift)", mask,
             in.Is("rldimi"));
}

// The 64-bit product of the sign-extended words, unless only its low word can matter.
void MultiplyWords(FunctionEmitter& out, const Instruction& in) {
  // The low word of a product is the same for signed and unsigned factors, so the narrow multiply
  // is exact wherever the upper word goes unobserved.
  out.Line(out.IsUpperWordUnobserved(in.d) ? "$rD = u32(u32($rA) * u32($rB));"
                                           : "$rD = s64(s32($rA)) * s32($rB);");
}

// Runs after the form, so the register already holds the result. Arithmetic leaves it in rD, logic
// and shifts in rA; its low word is compared with zero as a signed number into field 0.
void Record(FunctionEmitter& out, const Instruction& in) {
  out.Compare(0, "s32", in.Has(kWritesD) ? "$rD" : "$rA", "0");
}

// Subtraction is an addition of the complement: subfc with rA 3 and rB 5 adds ~3, 5 and 1, which
// gives 2 with a carry out. The extended forms put the stored carry in place of that 1. Shifts by
// the full width and division by zero are undefined for the plain C++ operators, hence the
// helpers.
constexpr Form kForms[] = {
    {"addi", AddImmediate},
    {"addis", AddImmediateShifted},
    {"add", "$rD = $rA + $rB;"},
    {"subf", "$rD = $rB - $rA;"},
    {"neg", "$rD = -$rA;"},

    {"addic addic.", "$rD = AddCarrying(ctx.xer, $rA, $simm, 0);"},
    {"addc", "$rD = AddCarrying(ctx.xer, $rA, $rB, 0);"},
    {"adde", "$rD = AddCarrying(ctx.xer, $rA, $rB, ctx.xer.ca);"},
    {"addze", "$rD = AddCarrying(ctx.xer, $rA, 0, ctx.xer.ca);"},
    {"addme", "$rD = AddCarrying(ctx.xer, $rA, -1, ctx.xer.ca);"},
    {"subfic", "$rD = AddCarrying(ctx.xer, ~$rA, $simm, 1);"},
    {"subfc", "$rD = AddCarrying(ctx.xer, ~$rA, $rB, 1);"},
    {"subfe", "$rD = AddCarrying(ctx.xer, ~$rA, $rB, ctx.xer.ca);"},
    {"subfze", "$rD = AddCarrying(ctx.xer, ~$rA, 0, ctx.xer.ca);"},
    {"subfme", "$rD = AddCarrying(ctx.xer, ~$rA, -1, ctx.xer.ca);"},

    {"mulli", "$rD = $rA * $simm;"},
    {"mullw", MultiplyWords},
    {"mulhw", "$rD = s64(s32($rA)) * s32($rB) >> 32;"},
    {"mulhwu", "$rD = u64(u32($rA)) * u32($rB) >> 32;"},
    {"mulld", "$rD = $rA * $rB;"},
    {"mulhd", "$rD = __int128_t(s64($rA)) * s64($rB) >> 64;"},
    {"mulhdu", "$rD = __uint128_t($rA) * $rB >> 64;"},
    {"divw", "$rD = Divide<s32>($rA, $rB);"},
    {"divwu", "$rD = Divide<u32>($rA, $rB);"},
    {"divd", "$rD = Divide<s64>($rA, $rB);"},
    {"divdu", "$rD = Divide<u64>($rA, $rB);"},

    {"extsb", "$rA = s8($rS);"},
    {"extsh", "$rA = s16($rS);"},
    {"extsw", "$rA = s32($rS);"},
    {"cntlzw", "$rA = std::countl_zero(u32($rS));"},
    {"cntlzd", "$rA = std::countl_zero($rS);"},

    {"and", "$rA = $rS & $rB;"},
    {"andc", "$rA = $rS & ~$rB;"},
    {"or", Or},
    {"orc", "$rA = $rS | ~$rB;"},
    {"xor", "$rA = $rS ^ $rB;"},
    {"nand", "$rA = ~($rS & $rB);"},
    {"nor", "$rA = ~($rS | $rB);"},
    {"eqv", "$rA = ~($rS ^ $rB);"},
    {"andi.", "$rA = $rS & $uimm;"},
    {"andis.", "$rA = $rS & $uimmHigh;"},
    {"ori", "$rA = $rS | $uimm;"},
    {"oris", "$rA = $rS | $uimmHigh;"},
    {"xori", "$rA = $rS ^ $uimm;"},
    {"xoris", "$rA = $rS ^ $uimmHigh;"},

    {"rlwinm rlwnm rlwimi", RotateWord},
    {"rldicl rldicr rldic rldimi rldcl rldcr", RotateDoubleword},
    {"slw", "$rA = ShiftLeft<u32>($rS, $rB);"},
    {"srw", "$rA = ShiftRight<u32>($rS, $rB);"},
    {"sraw", "$rA = ShiftRightAlgebraic<s32>(ctx.xer, $rS, $rB);"},
    {"srawi", "$rA = ShiftRightAlgebraic<s32>(ctx.xer, $rS, $wordShift);"},
    {"sld", "$rA = ShiftLeft<u64>($rS, $rB);"},
    {"srd", "$rA = ShiftRight<u64>($rS, $rB);"},
    {"srad", "$rA = ShiftRightAlgebraic<s64>(ctx.xer, $rS, $rB);"},
    {"sradi", "$rA = ShiftRightAlgebraic<s64>(ctx.xer, $rS, $shift);"},
};

}  // namespace

// The mode stays kIndeterminate, so integer code between float or vector instructions causes no
// switch.
const FormGroup kIntegerForms{.forms = kForms, .record = Record};

}  // namespace recompiler
